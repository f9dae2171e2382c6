// A real window on SDL's offscreen video driver for the window, input and UI suites: one per test
// program, opened on first use; each test steps whole frames through it and pushes SDL events.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/sdl/Frontend.h"

namespace qd::test {

/// A screenshot read back: RGBA rows from the top.
struct Image {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, free};
    std::array<int, 3> At(int x, int y) const {
        const unsigned char* p = pixels.get() + (static_cast<size_t>(y) * width + x) * 4;
        return {p[0], p[1], p[2]};
    }
};

/// The PNG file as RGBA pixels; no pixels when it cannot be read.
inline Image ReadPng(const std::string& path) {
    Image img;
    int channels = 0;
    img.pixels.reset(stbi_load(path.c_str(), &img.width, &img.height, &channels, 4));
    return img;
}

// Events as SDL would deliver them, positions in window pixels from the top left.
inline void PushMouseMove(int x, int y, int dx = 0, int dy = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
}
inline void PushMouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}
inline void PushKey(bool down, SDL_Scancode code) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
}

/// A finger event at a point in window pixels from the top left, on the screen's present size.
inline void PushFinger(Uint32 type, SDL_FingerID id, SDL_Point p) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = static_cast<float>(p.x) / static_cast<float>(Screen::Width());
    e.tfinger.y = static_cast<float>(p.y) / static_cast<float>(Screen::Height());
    e.tfinger.pressure = 1.0f;
    SDL_PushEvent(&e);
}

/// What an open window last told the screen.
struct ShownScreen {
    int width = 0, height = 0;
    float uiScale = 1.0f;
    bool fullScreen = false;
};

class OffscreenTest : public WorldTest {
  protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;

    static Frontend& Window(bool touch = false) {
        if (!frontend || touch != touchMode) {
            frontend.reset();
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            FrontendOptions o;
            o.width = kWidth;
            o.height = kHeight;
            o.offscreen = true;
            o.touch = touch;
            std::string error;
            frontend = OpenFrontend(o, &error);
            if (!frontend) ADD_FAILURE() << "offscreen window: " << error;
            touchMode = touch;
        }
        return *frontend;
    }
    static void TearDownTestSuite() { frontend.reset(); }
    void TearDown() override {
        shown = {Screen::Width(), Screen::Height(), Screen::UiScale() / Screen::UiZoom(),
                 Screen::FullScreen()};
        WorldTest::TearDown();
    }

    void SetUp() override {
        WorldTest::SetUp();
        // The window stays open from test to test: what it told the screen outlives the reset.
        if (frontend) {
            Screen::SetSize(shown.width, shown.height);
            Screen::SetUiScale(shown.uiScale);
            Screen::SetFullScreenFlag(shown.fullScreen);
        }
        Window();
        if (Screen::Width() != kWidth || Screen::Height() != kHeight) {
            Screen::SetResolution(kWidth, kHeight, false);
            Window().PumpEvents();
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Frame();  // a clean frame: hit boxes and edges of earlier tests are gone
    }

    /// One whole frame as the application runs it.
    void Frame(float dt = 1.0f / 60.0f) {
        Input::BeginFrame();
        Window(touchMode).PumpEvents();
        World::Get().Step(dt);
        Window(touchMode).Render();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    // Events as SDL would deliver them, positions in window pixels from the top left.
    static void PushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x / kWidth;
        e.tfinger.y = y / kHeight;
        e.tfinger.pressure = 1.0f;
        SDL_PushEvent(&e);
    }
    /// A click: move there, press, release (the press and release land in the same frame).
    void Click(int x, int y) {
        PushMouseMove(x, y);
        Frame();
        PushMouseButton(true, x, y);
        PushMouseButton(false, x, y);
        Frames(3);
    }
    static inline ShownScreen shown;
    static inline std::unique_ptr<Frontend> frontend;
    static inline bool touchMode = false;
};

}  // namespace qd::test
