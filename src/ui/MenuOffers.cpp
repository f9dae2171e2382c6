/*
 * Adds a row of offers below the main menu: a training flight and, when one is available, a battle
 * to resume. BuildMenuOffers makes the nodes and puts the component on the root instead of on the
 * strip that it hides and shows. Each Update calls Show, which works out the strip's visibility
 * from the main and cheat panels and compares the offer and the training flag with what was shown
 * last, so texts change only when needed. The buttons ask ReplayControl to resume or load the
 * training scene.
 */
#include "ui/MenuOffers.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayControl.h"
#include "platform/storage/Storage.h"
#include "sound/Sounds.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

const Vec4 kTrainingColor{0.40f, 0.30f, 0.08f, 0.95f};
const Vec4 kResumeColor{0.16f, 0.42f, 0.34f, 0.95f};
const Vec4 kDimText{0.72f, 0.80f, 0.90f, 1.0f};
// The same values as HudPalette::kReadout, but a separate copy: changing one leaves the other as
// it is.
const Vec4 kNewText{1.0f, 0.86f, 0.45f, 1.0f};

GameObject* At(const char* name, GameObject* parent, Vec2 centre, Vec2 size) {
    return UiNode(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, centre, size);
}

UiLabel& Label(GameObject* o, float fontSize, UiLabel::Align align, Vec4 color) {
    auto& l = o->AddComponent<UiLabel>();
    l.fontSize = fontSize;
    l.align = align;
    l.color = color;
    return l;
}

UiButton& Button(GameObject* parent, const char* name, const char* label, Vec2 centre, Vec2 size, Vec4 color,
                 Ref<MenuOffers> offers, void (MenuOffers::*handler)()) {
    auto& b = At(name, parent, centre, size)->AddComponent<UiButton>();
    b.label = label;
    b.fontSize = 28.0f;
    b.color = color;
    // The click holds a Ref, not a plain pointer, and looks the component up each time; if there
    // is none, only the sound plays.
    b.onClick = [offers, handler] {
        Sounds::Play(Sounds::Sound::Click, 0.6f);
        if (MenuOffers* m = offers.Get()) (m->*handler)();
    };
    return b;
}

void SetText(Ref<UiLabel>& label, std::string text) {
    if (UiLabel* l = label.Get()) l->text = std::move(text);
}

}  // namespace

// For 95.8 seconds and a score of 160, the second line reads "1:35 · score 160".
std::string MenuOffers::ResumeLine(const std::string& scene, double seconds, int32_t score) {
    const std::string place = scene == Scenes::MainGame          ? "Asteroid Field"
                              : scene == Scenes::OrbitalPlatform ? "Orbital Platform"
                                                                 : scene;
    const int whole = std::max(0, static_cast<int>(seconds));
    char clock[16];
    std::snprintf(clock, sizeof clock, "%d:%02d", whole / 60, whole % 60);
    return place + "\n" + clock + " \u00b7 score " + std::to_string(score);
}

void MenuOffers::Show() {
    GameObject* s = strip.Get();
    if (!s) return;
    const GameObject* main = mainPanel.Get();
    const GameObject* cheats = cheatPanel.Get();
    // A missing main panel keeps the strip hidden, while a missing cheat panel does not.
    const bool shown = main && main->ActiveSelf() && !(cheats && cheats->ActiveSelf());
    if (s->ActiveSelf() != shown) s->SetActive(shown);

    const ReplayControl::ResumeOffer& offer = ReplayControl::CurrentResumeOffer();
    if (offer.available != shownOffer_) {
        shownOffer_ = offer.available;
        if (GameObject* g = resumeGroup.Get()) g->SetActive(offer.available);
    }
    // When the offer goes away the old line stays in the hidden group, still matching shownLine_.
    if (offer.available) {
        std::string line = ResumeLine(offer.scene, offer.duration, offer.score);
        if (line != shownLine_) {
            shownLine_ = line;
            SetText(resumeText, std::move(line));
        }
    }
    // Anything but a stored 1 counts as not done.
    const int done = Settings::GetInt(Keys::TrainingDone, 0) == 1 ? 1 : 0;
    if (done != shownTraining_) {
        shownTraining_ = done;
        SetText(trainingText, done ? "Done \u00b7 fly it again any time" : "New pilot? Start here");
        if (UiLabel* l = trainingText.Get()) l->color = done ? kDimText : kNewText;
    }
}

void MenuOffers::Update() {
    Show();
}

void MenuOffers::ResumeClick() {
    // Asked again at the click, because the button's visibility dates from the last Show.
    if (!ReplayControl::CurrentResumeOffer().available) return;
    ReplayControl::RequestResume();
}

void MenuOffers::TrainingClick() {
    if (GameObject* s = strip.Get()) s->SetActive(false);
    World& world = World::Get();
    world.SetTimeScale(1.0f);
    world.LoadScene(Scenes::Training, /*afterNextFrame=*/true);
}

void BuildMenuOffers(GameObject* root, ObjectRef mainPanel, ObjectRef cheatPanel) {
    // Under the menu's shared frame (centred 50 above the middle, 540 tall): the strip's row.
    // By touch a thumb's height (44 CSS px and more on a phone), as the main panel's buttons are.
    const float tall = Input::MousePresent() ? 64.0f : 84.0f;
    // The frame ends 220 below the middle. At 64 tall the strip's top is at -258, at 84 it is at
    // -248, leaving a gap of 38 or 28.
    GameObject* strip = UiNode("MenuOffers", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -290}, {1040, tall});
    auto& offers = root->AddComponent<MenuOffers>();  // on the root, which stays active
    Ref<MenuOffers> ref(&offers);
    offers.strip = strip;
    offers.mainPanel = mainPanel;
    offers.cheatPanel = cheatPanel;

    // Spans -520 to -320, and its text starts at -310 and ends at -70, just short of the resume
    // button's left edge at -55.
    offers.trainingButton = &Button(strip, "TrainingButton", "Training", {-420, 0}, {200, tall},
                                    kTrainingColor, ref, &MenuOffers::TrainingClick);
    offers.trainingText =
        &Label(At("TrainingText", strip, {-190, 0}, {240, tall}), 20.0f, UiLabel::Align::Left, kNewText);

    // Centred on the strip, so its children's offsets count from the same middle, and one switch
    // hides them together.
    GameObject* group = At("ResumeOffer", strip, {0, 0}, {1040, tall});
    offers.resumeGroup = group;
    Button(group, "ResumeBattleButton", "Resume the battle", {90, 0}, {290, tall}, kResumeColor, ref,
           &MenuOffers::ResumeClick);
    offers.resumeText =
        &Label(At("ResumeText", group, {400, 0}, {300, tall}), 20.0f, UiLabel::Align::Left, kDimText);
    group->SetActive(false);
    offers.Show();
}

}  // namespace qd
