/*
 * Holds the view's size, scales and mode as plain values. Nothing here touches a window:
 * SetResolution only records a request, to be picked up through LastRequest, and Width and Height
 * change only through SetSize or Reset.
 */
#include "platform/core/Screen.h"

namespace qd::Screen {
namespace {
constexpr int kStartWidth = 1280, kStartHeight = 720;
int width = kStartWidth;
int height = kStartHeight;
float uiScale = 1.0f;
float uiZoom = 1.0f;
bool fullScreen = false;
bool sizeFromCommandLine = false;
ResolutionRequest request;
}  // namespace

int Width() {
    return width;
}
int Height() {
    return height;
}
float UiScale() {
    return uiScale * uiZoom;
}
void SetUiZoom(float zoom) {
    // Zero, a negative zoom and NaN all fail this comparison and become 1, so they never reach the
    // product in UiScale.
    uiZoom = zoom > 0.0f ? zoom : 1.0f;
}
float UiZoom() {
    return uiZoom;
}
bool FullScreen() {
    return fullScreen;
}
void SetResolution(int w, int h, bool fs) {
    // Replaces an earlier request even if that one is still pending.
    request = {w, h, fs, true};
}
bool IsPhone() {
#ifdef __ANDROID__
    return true;
#else
    return false;
#endif
}

bool FixedWindow() {
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
    return true;
#else
    return false;
#endif
}
bool SizeFromCommandLine() {
    return sizeFromCommandLine;
}
void SetSizeFromCommandLine(bool given) {
    sizeFromCommandLine = given;
}
void SetSize(int w, int h) {
    width = w;
    height = h;
}
void SetUiScale(float s) {
    uiScale = s;
}
void SetFullScreenFlag(bool fs) {
    fullScreen = fs;
}
ResolutionRequest& LastRequest() {
    return request;
}

void Reset() {
    width = kStartWidth;
    height = kStartHeight;
    uiScale = uiZoom = 1.0f;
    fullScreen = sizeFromCommandLine = false;
    request = ResolutionRequest{};
}

// Checks the same variables that Reset puts back; one added to the state above needs a line in
// both.
bool AtStart() {
    const ResolutionRequest none;
    return width == kStartWidth && height == kStartHeight && uiScale == 1.0f && uiZoom == 1.0f &&
           !fullScreen && !sizeFromCommandLine && request.width == none.width &&
           request.height == none.height && request.fullScreen == none.fullScreen &&
           request.pending == none.pending;
}

}  // namespace qd::Screen
