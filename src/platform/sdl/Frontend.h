// The window side of the application: an SDL window with a GL ES 3 context, input events, the 3D view,
// the GUI pass and screenshots. The headless run has none.
#pragma once

#include <memory>
#include <string>

namespace qd {

struct FrontendOptions {
    int width = 1280;
    int height = 720;
    bool offscreen = false;  // SDL's offscreen video driver (EGL, no display needed)
    bool touch = false;      // behave as a phone: no mouse, the mouse drives touches
    bool fullScreen = false;
    bool showFrameTime = false;
};

class Frontend {
  public:
    virtual ~Frontend() = default;
    /// Shows the frame drawn last, then reads this frame's events into the input state (and runs
    /// the clicks of buttons tapped by touch). Returns false when the window was closed.
    virtual bool PumpEvents() = 0;
    /// Draws the 3D view from the main camera, then runs the World's GUI pass and the UI controls
    /// (handlers of controls operated this frame run at its end). The frame stays in the back buffer
    /// until the next PumpEvents, so Screenshot sees it.
    virtual void Render() = 0;
    /// Writes the last rendered frame as a PNG. False (with a message) on failure.
    virtual bool Screenshot(const std::string& path, std::string* error) = 0;
    /// Seconds of the last Render call.
    virtual double LastRenderSeconds() const = 0;
};

/// Why OpenFrontend failed: no window at all (no display, no GL ES 3), or a size larger than the GL
/// context can draw (a bad value of the caller's).
enum class OpenFailure { NoWindow, SizeTooLarge };

/// Opens the window. On failure returns nullptr, a one-line reason and, when asked, its kind. Nothing
/// of the requested size is allocated before the size has been checked against the GL context.
std::unique_ptr<Frontend> OpenFrontend(const FrontendOptions& options, std::string* error,
                                       OpenFailure* failure = nullptr);

/// SDL's per-user preference folder for the game ("" when SDL cannot tell).
std::string DefaultDataPath();

}  // namespace qd
