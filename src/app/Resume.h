// The resume file: the match being played, as a replay of every frame so far, kept in the data
// folder ("resume.qdr") while the match runs, so that a match cut off by a killed app or a closed
// window can be played on at the next start. It is written at each pause, when the app loses focus
// or goes to the background, every 30 s of play and when the run ends mid-match, always whole (a
// unique temporary renamed over it under the data folder's lock), and removed when the match ends
// or the player leaves it. One that this build cannot play on (another build's, damaged, a match
// already over) is never resumed: it joins the kept replays instead.
#pragma once

#include <string>
#include <string_view>

namespace qd::Resume {

/// Seconds of game time between two writes while the match runs.
inline constexpr double kSavePeriod = 30.0;

/// The file's path in the data folder.
std::string Path();

/// Start-up: offers the match of a resume file that this build can play on (the menu's "Resume the
/// battle"); moves any other one to the kept replays and returns why it could not be played on ("" when
/// there was none, or it is offered). Never resumes anything by itself.
std::string CheckAtStart();

/// Writes the match so far (atomically). False with the reason in `*error`.
bool Save(std::string_view bytes, std::string* error);
/// Removes the file: the match ended or was left. The offer goes with it.
void Remove();
/// The file's bytes, checked whole: false with a one-line reason when there is none or it cannot
/// be played on (another build, damaged, a match already over).
bool Load(std::string* bytes, std::string* error);
/// A resume file of another match (one the player did not play on): kept among the replays (over
/// the same battle's copy there, if any), then removed.
void KeepAsReplay();

}  // namespace qd::Resume
