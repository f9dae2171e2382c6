/*
 * Draws the training steps on a card and stands between the match and the HUD as the match's view.
 * BuildTrainingCard makes the card and a separate finish panel, fills in the references and puts
 * the card in match.view. From then on the match's score and pause calls land here and are passed
 * to the MatchView on the hud object, while the end opens the finish panel. Button clicks travel
 * the other way, through the card to the match. Each reference is looked up at the time of use,
 * and one that yields nothing is skipped.
 */
#include "ui/TrainingCard.h"

#include <string>

#include "sound/Sounds.h"

namespace qd {
namespace {

const Vec4 kStepColor{0.62f, 0.86f, 1.0f, 1.0f};
const Vec4 kLineColor{1.0f, 1.0f, 1.0f, 1.0f};
const Vec4 kPraiseColor{0.45f, 1.0f, 0.62f, 1.0f};
const Vec4 kSkipColor{0.22f, 0.26f, 0.34f, 0.95f};
const Vec4 kAgainColor{0.16f, 0.42f, 0.34f, 0.95f};
const Vec4 kMenuColor{0.42f, 0.16f, 0.16f, 0.95f};
const std::string kEmpty;

}  // namespace

// The index counts from 0 and the text from 1: index 2 of 8 reads "STEP 3 OF 8".
void TrainingCard::ShowStep(int index, int count, std::string_view line) {
    if (UiLabel* s = stepText.Get())
        s->text = "TRAINING \u00b7 STEP " + std::to_string(index + 1) + " OF " + std::to_string(count);
    if (UiLabel* l = lineText.Get()) {
        l->text.assign(line);
        // Needed because ShowPraise leaves the line green.
        l->color = kLineColor;
    }
}

void TrainingCard::ShowPraise() {
    if (UiLabel* l = lineText.Get()) {
        l->text = "Well done!";
        l->color = kPraiseColor;
    }
}

// Changes the card's text only; the finish panel waits for ShowEnd.
void TrainingCard::ShowFinished() {
    if (UiLabel* s = stepText.Get()) s->text = "TRAINING COMPLETE";
    if (UiLabel* l = lineText.Get()) {
        l->text = "Well done! You are ready for battle.";
        l->color = kPraiseColor;
    }
}

namespace {

// Gives nullptr both when the object is gone and when it has no MatchView; callers then draw
// nothing.
MatchView* HudView(const ObjectRef& hud) {
    GameObject* o = hud.Get();
    return o ? o->GetComponent<MatchView>() : nullptr;
}

}  // namespace

void TrainingCard::ShowScore(int32_t score, int record) {
    if (MatchView* v = HudView(hud)) v->ShowScore(score, record);
}

void TrainingCard::ShowPause(int32_t score, int record) {
    if (MatchView* v = HudView(hud)) v->ShowPause(score, record);
    Object().SetActive(false);  // the pause panel's place
}

// Undoes ShowPause: the card, its Skip button included, comes back once the HUD has been told to
// drop the pause.
void TrainingCard::HidePause() {
    if (MatchView* v = HudView(hud)) v->HidePause();
    Object().SetActive(true);
}

// The result, score and record are ignored, so a win and a loss end on the same panel. That panel
// is no child of the card, so it can show while the card is inactive.
void TrainingCard::ShowEnd(bool playerWon, int32_t score, int record) {
    Object().SetActive(false);
    if (GameObject* f = finishPanel.Get()) f->SetActive(true);
}

void TrainingCard::SkipClick() {
    if (Match* m = match.Get()) m->ExitButtonClick();
}

void TrainingCard::AgainClick() {
    if (Match* m = match.Get()) m->ResumeButtonClick();  // once ended: the same scene anew
}

const std::string& TrainingCard::Line() const {
    const UiLabel* l = lineText.Get();
    // A reference is returned, so the fallback must outlive the call; a temporary string would
    // dangle.
    return l ? l->text : kEmpty;
}

namespace {

// The anchor serves as the pivot too, so an offset is measured from the parent's edge to the same
// edge of the button.
UiButton& CardButton(GameObject* parent, const char* name, const char* label, Vec2 anchor, Vec2 offset,
                     Vec2 size, Vec4 color, Ref<TrainingCard> card, void (TrainingCard::*handler)()) {
    auto& b = UiNode(name, parent, anchor, anchor, offset, size)->AddComponent<UiButton>();
    b.label = label;
    b.fontSize = 28.0f;
    b.color = color;
    // The closure holds a Ref, not a pointer, so a click that finds no card plays its sound and
    // does nothing more.
    b.onClick = [card, handler] {
        Sounds::Play(Sounds::Sound::Click, 0.6f);
        if (TrainingCard* t = card.Get()) (t->*handler)();
    };
    return b;
}

UiLabel& CardLabel(GameObject* parent, const char* name, Vec2 anchor, Vec2 offset, Vec2 size, float fontSize,
                   Vec4 color, UiLabel::Align align) {
    auto& l = UiNode(name, parent, anchor, anchor, offset, size)->AddComponent<UiLabel>();
    l.fontSize = fontSize;
    l.color = color;
    l.align = align;
    return l;
}

}  // namespace

GameObject* BuildTrainingCard(Match& match, GameObject* hud) {
    // Near the top of the view, under the target read-out, between the scanner and the kill feed.
    GameObject* card = UiNode("TrainingCard", nullptr, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -132}, {700, 96});
    auto& panel = card->AddComponent<UiPanel>();
    panel.color = {0.04f, 0.06f, 0.10f, 0.72f};
    auto& c = card->AddComponent<TrainingCard>();
    const Ref<TrainingCard> ref(&c);
    c.match = Ref<Match>(&match);
    // Must be the former view and not this card: the score and pause calls are forwarded to it,
    // and a card forwarding to itself would never return.
    c.hud = hud;
    match.view = card;  // the score and the pause go on to the HUD; the end is the card's

    // Both labels end at 18 + 540 = 558, and Skip begins at 700 - 12 - 120 = 568, which leaves 10
    // between them.
    c.stepText = &CardLabel(card, "TrainingStep", {0.0f, 1.0f}, {18, -6}, {540, 30}, 20.0f, kStepColor,
                            UiLabel::Align::Left);
    c.lineText = &CardLabel(card, "TrainingLine", {0.0f, 0.0f}, {18, 8}, {540, 56}, 26.0f, kLineColor,
                            UiLabel::Align::Left);
    CardButton(card, "SkipButton", "Skip", {1.0f, 0.5f}, {-12, 0}, {120, 64}, kSkipColor, ref,
               &TrainingCard::SkipClick);

    // The end: no score, no record, the training done.
    GameObject* finish = UiNode("TrainingFinish", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {620, 330});
    finish->AddComponent<UiPanel>();
    c.finishPanel = finish;
    CardLabel(finish, "FinishTitle", {0.5f, 1.0f}, {0, -50}, {560, 64}, 48.0f, kStepColor,
              UiLabel::Align::Center)
        .text = "Training complete";
    CardLabel(finish, "FinishLine", {0.5f, 1.0f}, {0, -118}, {560, 40}, 26.0f, kPraiseColor,
              UiLabel::Align::Center)
        .text = "Well done! You are ready for battle.";
    // Centred 140 either side of the middle and 250 wide, the two buttons keep a gap of 30.
    CardButton(finish, "AgainButton", "Fly it again", {0.5f, 0.0f}, {-140, 60}, {250, 72}, kAgainColor, ref,
               &TrainingCard::AgainClick);
    CardButton(finish, "MenuButton", "Main Menu", {0.5f, 0.0f}, {140, 60}, {250, 72}, kMenuColor, ref,
               &TrainingCard::SkipClick);
    finish->SetActive(false);
    return card;
}

}  // namespace qd
