#include "ui/TrainingCard.h"

#include <string>

#include "sound/Sounds.h"

namespace qd {
namespace {

const Vec4 kStepColor{0.62f, 0.86f, 1.0f, 1.0f};
const Vec4 kLineColor{1.0f, 1.0f, 1.0f, 1.0f};
const Vec4 kPraiseColor{0.45f, 1.0f, 0.62f, 1.0f};
const Vec4 kSkipColor{0.22f, 0.26f, 0.34f, 0.95f};
const std::string kEmpty;

}  // namespace

void TrainingCard::ShowStep(int index, int count, std::string_view line) {
    if (UiLabel* s = stepText.Get())
        s->text = "TRAINING \u00b7 STEP " + std::to_string(index + 1) + " OF " + std::to_string(count);
    if (UiLabel* l = lineText.Get()) {
        l->text.assign(line);
        l->color = kLineColor;
    }
}

void TrainingCard::ShowPraise() {
    if (UiLabel* l = lineText.Get()) {
        l->text = "Well done!";
        l->color = kPraiseColor;
    }
}

void TrainingCard::ShowFinished() {
    if (UiLabel* s = stepText.Get()) s->text = "TRAINING COMPLETE";
    if (UiLabel* l = lineText.Get()) {
        l->text = "Well done! You are ready for battle.";
        l->color = kPraiseColor;
    }
}

void TrainingCard::SkipClick() {
    if (Match* m = match.Get()) m->ExitButtonClick();
}

const std::string& TrainingCard::Line() const {
    const UiLabel* l = lineText.Get();
    return l ? l->text : kEmpty;
}

GameObject* BuildTrainingCard(const Ref<Match>& match) {
    // Near the top of the view, under the target read-out, between the scanner and the kill feed.
    GameObject* card = UiNode("TrainingCard", nullptr, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -132}, {700, 96});
    auto& panel = card->AddComponent<UiPanel>();
    panel.color = {0.04f, 0.06f, 0.10f, 0.72f};
    auto& c = card->AddComponent<TrainingCard>();
    c.match = match;

    auto& step = UiNode("TrainingStep", card, {0.0f, 1.0f}, {0.0f, 1.0f}, {18, -6}, {540, 30})
                     ->AddComponent<UiLabel>();
    step.fontSize = 20.0f;
    step.color = kStepColor;
    c.stepText = &step;
    auto& line =
        UiNode("TrainingLine", card, {0.0f, 0.0f}, {0.0f, 0.0f}, {18, 8}, {540, 56})->AddComponent<UiLabel>();
    line.fontSize = 26.0f;
    line.color = kLineColor;
    c.lineText = &line;

    auto& skip =
        UiNode("SkipButton", card, {1.0f, 0.5f}, {1.0f, 0.5f}, {-12, 0}, {120, 64})->AddComponent<UiButton>();
    skip.label = "Skip";
    skip.fontSize = 26.0f;
    skip.color = kSkipColor;
    Ref<TrainingCard> ref(&c);
    skip.onClick = [ref] {
        Sounds::Play(Sounds::Sound::Click, 0.6f);
        if (TrainingCard* t = ref.Get()) t->SkipClick();
    };
    return card;
}

}  // namespace qd
