/*
 * Keeps the replay state shared by the screens and the application in file-local variables.
 * Callers put a request in a single slot, and the application polls and empties it. Nothing here
 * locks, so all calls belong on one thread.
 */
#include "platform/replay/ReplayControl.h"

namespace qd::ReplayControl {
namespace {
Playback playback;
Request pending;
std::string message;
std::function<void()> viewHook;
std::function<void()> overlayBuilder;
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
}
Request TakeRequest() {
    Request r = std::move(pending);
    // Moving leaves the kind unchanged, so without this reset the same request would be taken
    // again.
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

}  // namespace qd::ReplayControl
