// What the game's screens and the application say to each other about replays: the menu and the
// end screen ask for one to be watched; the replay's own controls set its pause, speed and camera;
// the application plays it and tells them how far it has got. State only: nothing here steps the
// battle.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qd::ReplayControl {

enum class Camera : uint8_t { Chase, Orbit };

/// The speeds a replay plays at, slowest first.
inline constexpr float kSpeeds[] = {0.5f, 1.0f, 2.0f, 4.0f};
inline constexpr int kNormalSpeed = 1;

struct Playback {
    bool active = false;       // a replay is on screen (playing, paused or finished)
    bool paused = false;       // the viewer's pause: no frame is played
    bool finished = false;     // every frame has been played
    int speed = kNormalSpeed;  // index into kSpeeds
    Camera camera = Camera::Chase;
    uint32_t frame = 0, frames = 0;     // frames played, of all
    double time = 0.0, duration = 0.0;  // game time into the battle, of all
    bool resuming = false;              // a killed match played to its last frame, to be played on
};
Playback& State();

enum class RequestKind : uint8_t { None, Watch, WatchLast, Restart, Leave, Resume };
struct Request {
    RequestKind kind = RequestKind::None;
    std::string path;  // Watch: the file
};
/// The menu's Replays panel: play this file (from the next frame).
void RequestWatch(std::string path);
/// The end screen's "Watch replay": play the battle just recorded.
void RequestWatchLast();
/// The replay's controls: from the start again, or back to the main menu.
void RequestRestart();
void RequestLeave();
/// Escape over a replay: leave it for the menu's Replays panel.
void RequestLeaveToReplays();
/// The menu's side: whether the replay just left asked for the Replays panel (asked once).
bool TakeShowReplays();
/// The main menu's "Resume the battle": the match the data folder's resume file holds.
void RequestResume();
/// The application's side: the request made since the last call (the latest wins).
Request TakeRequest();

/// Why the last replay asked for could not be played ("" when none was refused); the menu shows it.
void SetMessage(std::string message);
const std::string& Message();

/// Set by the replay's camera control: called once per displayed frame of a replay, after the
/// battle has stepped and before the view is drawn. May move only the camera's own object.
void SetViewHook(std::function<void()> hook);
void RunViewHook();

/// Set by the game at start-up: builds the replay's own controls over a battle scene that is
/// being played back (called right after the scene is built).
void SetOverlayBuilder(std::function<void()> builder);
void BuildOverlay();
/// The name of the overlay's root object: only controls under it answer the viewer during a replay.
inline constexpr const char* kOverlayName = "ReplayControls";

/// A match that was cut off (the app killed, the window closed) and can be played on: set by the
/// application at start-up and when the file goes; the menu offers it.
struct ResumeOffer {
    bool available = false;
    std::string scene;  // the battle's scene name
    double duration = 0.0;
    int32_t score = 0;
};
void SetResumeOffer(ResumeOffer offer);
const ResumeOffer& CurrentResumeOffer();

/// Set by the game at start-up: builds the card with the progress bar shown while a resumed match
/// is played to its last frame (called right after the scene is built).
void SetResumeCardBuilder(std::function<void()> builder);
void BuildResumeCard();

/// Start-of-process state: no replay on screen, no request, no message, no view hook or overlay
/// builder, no resume offer or card builder. Tests, between cases.
void Reset();
bool AtStart();

}  // namespace qd::ReplayControl
