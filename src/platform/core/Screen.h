// The game view's size and mode. Headless runs report the size given on the command line.
#pragma once

namespace qd::Screen {

int Width();
int Height();
/// UI scale for the display's density: 1 on a typical desktop, larger on dense phone screens; times
/// the game's own zoom.
float UiScale();
/// The game's own factor on the UI scale (the player's HUD scale in a battle); 1 until set.
void SetUiZoom(float zoom);
float UiZoom();
bool FullScreen();
/// Asks the window for a size and mode; takes effect at once on the desktop, ignored on phones.
void SetResolution(int width, int height, bool fullScreen);
/// True on Android.
bool IsPhone();
/// True where the game's window is the whole screen or page and its size is not the player's to
/// choose: on Android and in a browser (resolution and window mode do not apply there).
bool FixedWindow();
/// True when the command line gave the window's size for this run: the stored resolution is then
/// shown but not applied at start; a resolution chosen during the run still applies.
bool SizeFromCommandLine();

// Platform side.
void SetSize(int width, int height);
void SetUiScale(float scale);
void SetFullScreenFlag(bool fullScreen);
void SetSizeFromCommandLine(bool given);
struct ResolutionRequest {
    int width = 0, height = 0;
    bool fullScreen = false;
    bool pending = false;
};
/// The last request (the window applies and clears `pending`; tests read it).
ResolutionRequest& LastRequest();
/// Start-of-process state: 1280 × 720 windowed at UI scale and zoom 1, nothing asked. Tests, between
/// cases (a test's open window sets its own size again).
void Reset();
bool AtStart();

}  // namespace qd::Screen
