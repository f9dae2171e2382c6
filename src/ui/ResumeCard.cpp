/*
 * Builds a full-screen card with a bar and a clock, then keeps both in step with ReplayControl's
 * playback state. BuildResumeCard makes the nodes, hands the bar's fill and the counter to the
 * component and calls Show once; after that Update and OnGui both go through Show, which reads the
 * playback afresh.
 */
#include "ui/ResumeCard.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/replay/ReplayControl.h"

namespace qd {
namespace {

const Vec4 kTitle{0.62f, 0.86f, 1.0f, 1.0f};
const Vec4 kDim{0.72f, 0.80f, 0.90f, 1.0f};
const Vec4 kTrack{0.12f, 0.16f, 0.24f, 1.0f};
const Vec4 kFill{0.30f, 0.72f, 0.55f, 1.0f};
constexpr float kBarWidth = 640.0f;

// Cuts to whole seconds and counts a negative time as 0: 220.7 gives "3:40". Minutes are not split
// into hours, so 3700 gives "61:40".
std::string Clock(double seconds) {
    const int whole = std::max(0, static_cast<int>(seconds));
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

}  // namespace

void ResumeCard::Show() {
    const ReplayControl::Playback& p = ReplayControl::State();
    if (!p.resuming) {
        // Show can run again before the card is gone, so leaving_ lets Destroy be asked for once
        // only.
        if (!leaving_) World::Get().Destroy(&Object());
        leaving_ = true;
        return;
    }
    // 150 of 600 frames gives 0.25; a playback without frames counts as done, which also avoids
    // dividing by zero.
    const float done = p.frames > 0 ? std::clamp(static_cast<float>(p.frame) / p.frames, 0.0f, 1.0f) : 1.0f;
    if (UiRect* r = fill.Get()) r->scale.x = done;
    if (UiLabel* l = counter.Get()) l->text = Clock(p.time) + " of " + Clock(p.duration);
}

void ResumeCard::Update() {
    Show();
}

void ResumeCard::OnGui() {
    Show();
}

void BuildResumeCard() {
    // Over everything the battle has built: the whole screen, whatever its shape.
    const float scale = std::max(Screen::UiScale(), 0.01f);
    // Pixels over scale give UI units: 1920 at scale 1.5 is 1280, plus 4 to reach past both edges.
    const Vec2 screen{Screen::Width() / scale + 4.0f, Screen::Height() / scale + 4.0f};
    GameObject* card = UiNode("ResumeCard", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, screen);
    auto& back = card->AddComponent<UiPanel>();
    back.color = {0.02f, 0.03f, 0.06f, 1.0f};
    back.rounding = 0.0f;
    back.borderColor = {0, 0, 0, 0};
    auto& c = card->AddComponent<ResumeCard>();

    auto& title =
        UiNode("ResumeTitle", card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 70}, {900, 70})->AddComponent<UiLabel>();
    title.text = "Resuming the battle";
    title.fontSize = 48.0f;
    title.align = UiLabel::Align::Center;
    title.color = kTitle;

    GameObject* track = UiNode("ResumeBar", card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {kBarWidth, 28});
    auto& t = track->AddComponent<UiImage>();
    t.color = kTrack;
    t.rounding = 6.0f;
    GameObject* fill = UiNode("ResumeFill", track, {0.0f, 0.5f}, {0.0f, 0.5f}, {0, 0}, {kBarWidth, 28});
    auto& f = fill->AddComponent<UiImage>();
    f.color = kFill;
    f.rounding = 6.0f;
    c.fill = fill->GetComponent<UiRect>();

    auto& counter = UiNode("ResumeCounter", card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -50}, {600, 40})
                        ->AddComponent<UiLabel>();
    counter.fontSize = 26.0f;
    counter.align = UiLabel::Align::Center;
    counter.color = kDim;
    c.counter = &counter;
    // Over the battle's HUD, also its marks that first show up while the match is caught up on.
    for (GameObject* o : {card, &title.Object(), track, fill, &counter.Object()})
        o->GetComponent<UiRect>()->BringToFront();
    c.Show();
}

}  // namespace qd
