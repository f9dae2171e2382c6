/*
 * Keeps one process-wide set of replay state that the menu, the replay's controls and the
 * application share. Requests go into a single slot that a later one overwrites and that
 * TakeRequest empties, so a reader polls it instead of being called back. Builders and the view
 * hook are stored as callables and run only if set. Nothing here takes a lock, so callers have to
 * stay on one thread.
 */
#include "platform/replay/ReplayControl.h"

namespace qd::ReplayControl {
namespace {
Playback playback;
Request pending;
std::string message;
std::function<void()> viewHook;
std::function<void()> overlayBuilder;
bool showReplays = false;
ResumeOffer resumeOffer;
std::function<void()> resumeCardBuilder;
}  // namespace

Playback& State() {
    return playback;
}

void RequestWatch(std::string path) {
    pending = Request{RequestKind::Watch, std::move(path)};
}
void RequestWatchLast() {
    pending = Request{RequestKind::WatchLast, {}};
}
void RequestRestart() {
    pending = Request{RequestKind::Restart, {}};
}
void RequestLeave() {
    pending = Request{RequestKind::Leave, {}};
    // Clears what an earlier RequestLeaveToReplays set, so that a plain leave does not open the
    // Replays panel.
    showReplays = false;
}
void RequestLeaveToReplays() {
    pending = Request{RequestKind::Leave, {}};
    showReplays = true;
}
bool TakeShowReplays() {
    const bool shown = showReplays;
    showReplays = false;
    return shown;
}
void RequestResume() {
    pending = Request{RequestKind::Resume, {}};
}
Request TakeRequest() {
    Request r = std::move(pending);
    // Moving out of a Request leaves its kind as it was, so without this the same request would
    // come back on the next call.
    pending = Request{};
    return r;
}

void SetMessage(std::string m) {
    message = std::move(m);
}
const std::string& Message() {
    return message;
}

void SetViewHook(std::function<void()> hook) {
    viewHook = std::move(hook);
}
void RunViewHook() {
    if (viewHook) viewHook();
}

void SetOverlayBuilder(std::function<void()> builder) {
    overlayBuilder = std::move(builder);
}
void BuildOverlay() {
    if (overlayBuilder) overlayBuilder();
}

void SetResumeOffer(ResumeOffer offer) {
    resumeOffer = std::move(offer);
}
const ResumeOffer& CurrentResumeOffer() {
    return resumeOffer;
}

void SetResumeCardBuilder(std::function<void()> builder) {
    resumeCardBuilder = std::move(builder);
}
void BuildResumeCard() {
    if (resumeCardBuilder) resumeCardBuilder();
}

void Reset() {
    playback = Playback{};
    pending = Request{};
    message.clear();
    viewHook = nullptr;
    overlayBuilder = nullptr;
    showReplays = false;
    resumeOffer = ResumeOffer{};
    resumeCardBuilder = nullptr;
}

// Speed and camera are compared with a fresh Playback, so a changed default needs no edit here.
// State added above belongs in Reset as well.
bool AtStart() {
    const Playback rest;
    return !playback.active && !playback.paused && !playback.finished && playback.speed == rest.speed &&
           playback.camera == rest.camera && playback.frame == 0 && playback.frames == 0 &&
           playback.time == 0.0 && playback.duration == 0.0 && !playback.resuming &&
           pending.kind == RequestKind::None && pending.path.empty() && message.empty() && !viewHook &&
           !overlayBuilder && !showReplays && !resumeOffer.available && resumeOffer.scene.empty() &&
           !resumeCardBuilder;
}

}  // namespace qd::ReplayControl
