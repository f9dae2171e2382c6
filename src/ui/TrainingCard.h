// The training flight's card: along the top of the view, the step's number, its one line (or "Well
// done!" when it has just been done) and "Skip", always there, which leaves the training for the main
// menu. It only draws what the coach tells it (TrainingView) and never touches the flight. It is also
// the training match's view: the score and the pause go on to the HUD (the card steps aside while the
// pause panel is up), and the end is its own "Training complete" panel, with no score or record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"
#include "world/Match.h"

namespace qd {

/// The input the player is using, which the lines speak of.
enum class InputMode : uint8_t { Keys, Pad, Touch };

/// What the training card shows of the coach's steps. Each call only draws.
class TrainingView {
  public:
    virtual ~TrainingView() = default;
    /// A step begins (index from 0 of `count`), with its line.
    virtual void ShowStep(int index, int count, std::string_view line) = 0;
    /// The step just finished: "Well done!" until the next one.
    virtual void ShowPraise() = 0;
    /// Every step done.
    virtual void ShowFinished() = 0;
};

class TrainingCard : public Component, public TrainingView, public MatchView {
  public:
    // --- set by the builder ----------------------------------------------------------------------------
    Ref<UiLabel> stepText;  // "TRAINING · STEP 3 OF 8"
    Ref<UiLabel> lineText;  // the step's line, or the praise
    Ref<Match> match;       // Skip leaves it
    ObjectRef hud;          // the HUD, whose MatchView shows the score and the pause
    ObjectRef finishPanel;  // "Training complete", shown at the end

    void ShowStep(int index, int count, std::string_view line) override;
    void ShowPraise() override;
    void ShowFinished() override;

    void ShowScore(int32_t score, int record) override;
    void ShowPause(int32_t score, int record) override;
    void ShowEnd(bool playerWon, int32_t score, int record) override;
    void HidePause() override;

    /// "Skip" and the finish panel's "Main Menu": back to the main menu.
    void SkipClick();
    /// The finish panel's "Fly it again": the training from its first step.
    void AgainClick();

    const std::string& Line() const;
};

/// Builds the card over the training scene's HUD (`hud`, the object the match's view was) and makes
/// it the view of `match`; returns its object.
GameObject* BuildTrainingCard(Match& match, GameObject* hud);

}  // namespace qd
