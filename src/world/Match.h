// The match of a battle scene: the player's score and the stored high score, the win check that
// ends the match when only one team has objects left, the player's pause, the end of the match and
// the way out (a new match or the main menu). It owns the time scale and the pointer while the
// battle runs; what the player sees of it goes through MatchView, which the HUD implements.
//
// It sits on the HUD's object; the scene builders hand it to everyone who scores, ends or pauses
// the match.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "world/Damage.h"
#include "world/Vocabulary.h"

namespace qd {

/// What the match shows: the HUD implements it. Each call only draws; none may call back into the
/// match.
class MatchView {
  public:
    virtual ~MatchView() = default;
    /// The score changed (or the match began): this match's score and the record.
    virtual void ShowScore(int32_t score, int record) = 0;
    /// The player paused: the panel with the score lines.
    virtual void ShowPause(int32_t score, int record) = 0;
    /// The match ended: the end screen.
    virtual void ShowEnd(bool playerWon, int32_t score, int record) = 0;
    /// Play resumed: the panel hidden.
    virtual void HidePause() = 0;
};

/// Where a battle keeps a best score of its own instead of the stored "HighScore" (a skirmish, the
/// day's battle). `read` gives the record; `store` writes a new one into the stored settings (the
/// match saves). Neither may touch the match.
struct RecordRule {
    int (*read)();
    void (*store)(int score);
};

class Match : public Component, public ScoreKeeper {
  public:
    // --- set by the scene ---------------------------------------------------------------------------
    ObjectRef view;  // the object whose MatchView shows the match (the HUD's own)
    ObjectRef ship;  // the player's ship, for what follows it (the replay's orbiting camera)
    const RecordRule* recordRule = nullptr;  // none: the rules' high score, with how it was made

    // --- match state ----------------------------------------------------------------------------------
    int32_t playerScore = 0;          // this match's score
    bool userPause = false;           // paused by the player (resume, not new game)
    bool checksForWinner = true;      // false: the scene ends the match itself (the training flight)
    TeamAssociation teamAssociation;  // "Team1".."Team4" in the order the win check walks them

    Match();

    /// Before the first frame: shows score 0 and schedules the win check every 5 s from 5 s. Must
    /// not rely on other objects' creation steps.
    void Start() override;
    /// Every frame: pauses when the window loses focus during play. Must not hold pointers across
    /// frames.
    void Update() override;

    /// Adds points; stores and saves the high score the moment the score passes it.
    void UpdateScore(int inScore) override;
    /// Ends the match when exactly one side still has active objects (a team, or the player's team
    /// with its skirmish allies).
    void WinCheck();
    /// Ends the match in victory or defeat and stops time.
    void EndGame(bool playerWon);
    /// The player's pause: frees the pointer, shows the score lines, stops time.
    void PauseButtonClick();
    /// Resumes a paused match, or starts a new one in the same scene once the match has ended.
    void ResumeButtonClick();
    /// Back to the main menu at normal speed.
    void ExitButtonClick();
    /// Resumes a pause on a back key (Escape, the pad's B): the same press does not pause the match
    /// again in this frame, though the ship reads Escape after it.
    void ResumeFromBackKey();
    /// The battle again from its start (a new match in the same scene), at normal speed.
    void RestartButtonClick();
    /// The match has ended (the end screen is up), and how.
    bool Ended() const { return ended_; }
    bool Won() const { return ended_ && !lost_; }
    /// The frame count when the player last paused (the press that paused must not also resume).
    uint64_t PausedInFrame() const { return pauseFrame_; }

  private:
    MatchView* View() const;
    void FreePointer();
    void LockPointer();
    void ReportScore();
    int ReadRecord() const;

    bool leaving_ = false;  // a new match or the main menu is loading: time must stay running
    bool lost_ = false;     // the match has ended in defeat; it stays lost
    bool ended_ = false;    // the end screen has been shown
    uint64_t backResumeFrame_ = UINT64_MAX;  // the frame a back key resumed in
    uint64_t pauseFrame_ = UINT64_MAX;       // the frame the player last paused in
};

}  // namespace qd
