/*
 * A hud component that introduces a battle with a text card and takes it away again. Build makes
 * the nodes and hands them over inactive, Start fills them by the active scene's name and notes
 * the time, and Update checks each frame whether the card must go. The card node's own active flag
 * is the only record of whether it is up, and Showing, Update and Bounds all read it. Nothing in
 * this class turns the card on after Start, so a hidden card stays hidden for the rest of the
 * scene.
 */
#include "ui/Briefing.h"
#include "ui/HudPalette.h"

#include <cmath>
#include <string>

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayControl.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr Vec4 kTitle{0.55f, 0.85f, 1.0f, 1.0f};
constexpr Vec4 kBody{0.92f, 0.96f, 1.0f, 1.0f};
constexpr float kStickMoved = 0.35f;  // a gamepad axis beyond this is the player's
constexpr float kMouseMoved = 0.5f;   // mouse motion beyond this, in the input's units, is too

bool ReplayOnScreen() {
    return ReplayControl::State().active;
}

}  // namespace

// The views returned point at string literals, so they stay valid however long a caller keeps
// them. A scene name must match exactly to get its own text.
Briefing::Text Briefing::For(std::string_view scene) {
    if (scene == Scenes::MainGame)
        return {"Asteroid Field",
                "Win: capture the other sides' factories (wear one down with your shots and it turns Blue) "
                "until only Blue is left.\nLose: your ship is destroyed, or another side is the last one "
                "standing."};
    if (scene == Scenes::OrbitalPlatform)
        return {"Orbital Platform",
                "Win: capture the factories round the station and bring down each side's Bastion carrier, "
                "until only Blue is left.\nLose: your ship is destroyed, or another side is the last one "
                "standing."};
    return {"Battle",
            "Win: capture the other sides' factories until only Blue is left.\nLose: your ship is "
            "destroyed, or another side is the last one standing."};
}

Briefing& Briefing::Build(GameObject* hud) {
    // Over the upper middle of the view, under the read-out's line and clear of the crosshair.
    GameObject* card = UiNode("BriefingCard", hud, {0.5f, 1}, {0.5f, 1}, {0, -136}, {760, 132});
    auto& image = card->AddComponent<UiImage>();
    image.color = Vec4(0.03f, 0.05f, 0.09f, 0.78f);
    image.rounding = 10.0f;
    auto& title =
        UiNode("BriefingTitle", card, {0.5f, 1}, {0.5f, 1}, {0, -8}, {720, 34})->AddComponent<UiLabel>();
    title.fontSize = 28.0f;
    title.align = UiLabel::Align::Center;
    title.color = kTitle;
    HudPalette::Rim(title);
    // The title covers 8 to 42 below the card's top, so these lines begin at 44 and end at 126,
    // inside the card's 132. Longer text or a larger font needs all three sizes changed together.
    auto& body =
        UiNode("BriefingLines", card, {0.5f, 1}, {0.5f, 1}, {0, -44}, {720, 82})->AddComponent<UiLabel>();
    body.fontSize = 21.0f;
    body.align = UiLabel::Align::Center;
    body.valign = UiLabel::VAlign::Top;
    body.color = kBody;
    HudPalette::Rim(body);
    card->SetActive(false);
    auto& briefing = hud->AddComponent<Briefing>();
    briefing.card = card;
    briefing.titleText = &title;
    briefing.bodyText = &body;
    return briefing;
}

void Briefing::Start() {
    const World& world = World::Get();
    const Text text = For(world.ActiveScene());
    if (UiLabel* t = titleText.Get()) t->SetText(std::string(text.title));
    if (UiLabel* b = bodyText.Get()) b->SetText(std::string(text.lines));
    // Must be the same clock that Update subtracts from. It is set even when a replay keeps the
    // card hidden, which does no harm because Update returns early then.
    shownAt_ = world.TimeExact();
    if (GameObject* c = card.Get()) c->SetActive(!ReplayOnScreen());
}

void Briefing::Update() {
    if (!Showing()) return;
    // A card shown at 0.5 goes at 7.5 if nothing ends it sooner.
    if (ReplayOnScreen() || AnyPlayerInput() || World::Get().TimeExact() - shownAt_ >= kShown) Hide();
}

bool Briefing::Showing() const {
    const GameObject* c = card.Get();
    return c && c->ActiveSelf();
}

void Briefing::Hide() {
    if (GameObject* c = card.Get()) c->SetActive(false);
}

// A missing node, a hidden card and a node without a rectangle all give the same default box, so
// callers need no check of their own.
UiRect::Box Briefing::Bounds() const {
    const GameObject* c = card.Get();
    const UiRect* rect = c && c->ActiveSelf() ? c->GetComponent<UiRect>() : nullptr;
    return rect ? rect->ScreenBox() : UiRect::Box{};
}

bool AnyPlayerInput() {
    const Input::State& s = Input::Virtual();
    if (s.fire1 || s.fireBtn || s.escapeDown || s.rightMouseDown || s.nextTargetDown || !s.touches.empty())
        return true;
    // These two axes have no dead zone: the smallest value other than zero counts.
    if (std::fabs(s.horizontal) > 0.0f || std::fabs(s.vertical) > 0.0f) return true;
    // Each mouse axis is tested alone, so a move of 0.4 on both does not count, while 0.6 on one
    // does.
    if (std::fabs(s.mouseX) > kMouseMoved || std::fabs(s.mouseY) > kMouseMoved) return true;
    for (bool down : s.joystickButtonsDown) {
        if (down) return true;
    }
    for (float axis : s.joystickAxes) {
        if (std::fabs(axis) > kStickMoved) return true;
    }
    return false;
}

}  // namespace qd
