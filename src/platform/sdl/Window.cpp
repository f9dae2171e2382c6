// The desktop and Android window: SDL2 with an OpenGL ES 3.0 context, Dear ImGui for the GUI pass and
// the UI controls, the frame-time read-out and screenshots.
//
// Frame: PumpEvents presents the previous frame, then reads events into the input state; Render draws
// the 3D view, the GUI pass, the UI controls and the overlay, and leaves the frame in the back buffer
// (so a screenshot taken after Render sees exactly what will be shown).
//
// Sections: the GL driver | UI scale and display messages | the SDL frontend: open |
// the frame | screenshots | close, size and resolution | cursor and frame time | opening and the data
// folder
#include <GLES3/gl3.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/GuiBackend.h"
#include "platform/gui/PageKeyboard.h"
#include "platform/input/Input.h"
#include "platform/render/RenderScale.h"
#include "platform/render/Renderer.h"
#include "platform/sdl/Frontend.h"

// --- the GL driver ----------------------------------------------------------------

namespace qd {
namespace {

#if defined(__linux__) && !defined(__ANDROID__)
// Mesa loads its driver with the first GL context and unloads it with the last; keeping it loaded
// for the life of the process makes a reopened window cheap and keeps the driver's own leak frames
// nameable for the sanitizers.
int PinDriver(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name &&
        (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") || std::strstr(name, "libEGL_mesa")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}
void PinGlDriver() {
    dl_iterate_phdr(PinDriver, nullptr);
}
#else
void PinGlDriver() {}
#endif

// --- UI scale and display messages ---------------------------------------------------------------

// The reference layout of the UI is 1280 × 720; the scale fits it into the window, and is capped by
// the display's density so a large desktop window does not blow the controls up past their design.
// A phone (and touch mode, which plays one) always fills its screen.
float ComputeUiScale(SDL_Window* window, int width, int height, bool phone) {
    const float fit = std::min(width / 1280.0f, height / 720.0f);
    if (phone) return std::clamp(fit, 0.25f, 4.0f);
    float ddpi = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || !(ddpi > 0.0f))
        ddpi = 96.0f;
    const float density = std::max(1.0f, ddpi / 96.0f);
    return std::clamp(std::min(fit, density), 0.25f, 4.0f);
}

// Why no window can open: the display that was named and could not be reached, with SDL's reason,
// or that no display is named at all.
std::string NoDisplayReason(const std::string& sdlReason) {
    std::string named;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        if (!named.empty()) named += " and ";
        named += std::string(variable) + "='" + Log::Escaped(value) + "'";
    }
    if (named.empty()) return "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    return "the display " + named + " could not be reached (SDL: " + sdlReason + ")";
}

// SDL quietly passes over a named display that does not answer and starts a driver without a
// screen; asking for the named display's own driver again gives SDL's reason for passing it over.
std::string NamedDisplayFailure() {
    std::string reason;
    for (const auto& [variable, driver] :
         {std::pair{"WAYLAND_DISPLAY", "wayland"}, std::pair{"DISPLAY", "x11"}}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        if (SDL_VideoInit(driver) == 0) {
            SDL_VideoQuit();
            continue;
        }
        if (!reason.empty()) reason += "; ";
        reason += SDL_GetError();
    }
    return reason.empty() ? "no video driver could use it" : reason;
}

// --- the SDL frontend: open ----------------------------------------------------------------------

#ifdef __EMSCRIPTEN__
// The canvas fills the page (its style says so); its drawing buffer is that size in device pixels,
// so a phone's screen is drawn at its full density.
struct PageSize {
    int width = 0, height = 0;
};
PageSize MeasurePage() {
    double cssWidth = 0.0, cssHeight = 0.0;
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    const double ratio = emscripten_get_device_pixel_ratio();
    return {std::max(160, static_cast<int>(std::lround(cssWidth * ratio))),
            std::max(160, static_cast<int>(std::lround(cssHeight * ratio)))};
}
// A page on a touch screen whose main pointer is not a fine one (a phone or tablet) plays by touch,
// as the phone build does; any other plays with the mouse.
bool PageHasMouse() {
    return EM_ASM_INT({
               return navigator.maxTouchPoints > 0 && !window.matchMedia('(pointer: fine)').matches ? 0 : 1;
           }) != 0;
}
#endif

// The offscreen driver allocates a window's drawing surface with the window, at its full size; the
// window first opens this small, and grows once the GL context has said it can draw the size.
[[maybe_unused]] constexpr int kProbeSize = 160;  // not in the browser, whose page sets the size

class SdlFrontend final : public Frontend {
  public:
    ~SdlFrontend() override { Close(); }

    bool Open(const FrontendOptions& o, std::string* error) {
        options_ = o;
        showFrameTime_ = o.showFrameTime;
        if (o.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // Touches reach the UI through our own routing (several thumbs at once), so SDL must not turn
        // them into mouse events, nor the mouse into touches.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");  // phones play sideways
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");                 // back pauses, as Escape
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            *error = o.offscreen ? std::string("no offscreen video (SDL: ") + SDL_GetError() + ")"
                                 : NoDisplayReason(SDL_GetError());
            SDL_Quit();
            return false;
        }
        sdlUp_ = true;
        // Without controller support the game still plays by touch, mouse and keyboard.
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
            Log::Warning(std::string("No controller support: ") + SDL_GetError());
        // SDL falls back to a driver without a screen when there is no display; only --offscreen
        // asks for one.
        const char* driver = SDL_GetCurrentVideoDriver();
        const std::string driverName = driver ? driver : "";
        if (!o.offscreen && (driverName == "offscreen" || driverName == "dummy" || driverName.empty())) {
            SDL_VideoQuit();
            *error = NoDisplayReason(NamedDisplayFailure());
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
#ifdef __EMSCRIPTEN__
        // The page's canvas: as large as the page, in device pixels; the window follows it (see
        // FollowPage), so SDL must not size it itself.
        Uint32 flags = SDL_WINDOW_OPENGL;
        const PageSize page = MeasurePage();
        options_.width = page.width;
        options_.height = page.height;
        options_.touch = o.touch || !PageHasMouse();
        const int openWidth = page.width;
        const int openHeight = page.height;
#else
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
        if (o.fullScreen && !o.offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (Screen::IsPhone()) flags |= SDL_WINDOW_FULLSCREEN;
        const int openWidth = o.offscreen ? kProbeSize : o.width;
        const int openHeight = o.offscreen ? kProbeSize : o.height;
#endif
        window_ = SDL_CreateWindow(ENGINE_APP_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   openWidth, openHeight, flags);
        if (!window_) {
            *error = std::string("cannot create the window: ") + SDL_GetError();
            return false;
        }
        gl_ = SDL_GL_CreateContext(window_);
        if (!gl_) {
            *error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(window_, gl_);
        PinGlDriver();
        if (!CheckDrawableSize(options_.width, options_.height, error)) {
            sizeRefused_ = true;
            return false;
        }
        if ((openWidth != options_.width || openHeight != options_.height) &&
            !ResizeOffscreen(options_.width, options_.height, false)) {
            *error = std::string("cannot open a window of ") + std::to_string(o.width) + " \u00d7 " +
                     std::to_string(o.height) + ": " + SDL_GetError();
            return false;
        }
        SDL_GL_SetSwapInterval(o.offscreen ? 0 : 1);
        UpdateSize();

        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // the UI is placed by code; nothing to remember between runs
        io.LogFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad |
                          ImGuiConfigFlags_NoMouseCursorChange;
        ImGui::StyleColorsDark();
        if (!ImGui_ImplSDL2_InitForOpenGL(window_, gl_) || !ImGui_ImplOpenGL3_Init("#version 300 es")) {
            *error = "cannot start the GUI on OpenGL ES 3.0";
            return false;
        }
        imguiUp_ = true;
        if (!GuiBackend::BuildFonts(Screen::UiScale(), error)) return false;
        fontScale_ = Screen::UiScale();

        if (!Renderer::Init(error)) return false;
        rendererUp_ = true;

        GuiBackend::SdlInput::Open(options_.touch);
#ifdef __EMSCRIPTEN__
        PageKeyboard::SetInUse(options_.touch);  // a phone types into the page's own input
#endif
        return true;
    }

    // --- the frame -------------------------------------------------------------------------------

    bool PumpEvents() override {
        if (pendingSwap_) {
            SDL_GL_SwapWindow(window_);
            pendingSwap_ = false;
        }
        ApplyResolutionRequest();
#ifdef __EMSCRIPTEN__
        FollowPage();
#endif
        ApplyCursor();
        bool open = true;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            switch (e.type) {
                case SDL_QUIT:
                    open = false;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateSize();
                    break;
                case SDL_KEYDOWN:
                    if (e.key.keysym.sym == SDLK_F3 && !e.key.repeat) {
                        showFrameTime_ = !showFrameTime_;
                        haveLastFrame_ = false;
                        intervalCount_ = 0;
                    }
                    break;
                default:
                    break;
            }
            GuiBackend::SdlInput::HandleEvent(e, Screen::Width(), Screen::Height());
        }
        GuiBackend::SdlInput::FinishEvents();
        return open;
    }

    void Render() override {
        const auto start = std::chrono::steady_clock::now();
        ApplyResolutionRequest();
        if (std::fabs(Screen::UiScale() - fontScale_) > 0.01f) {
            std::string error;
            if (GuiBackend::BuildFonts(Screen::UiScale(), &error)) {
                ImGui_ImplOpenGL3_DestroyFontsTexture();
                ImGui_ImplOpenGL3_CreateFontsTexture();
            }
            fontScale_ = Screen::UiScale();
        }
        const int w = Screen::Width(), h = Screen::Height();
        glViewport(0, 0, w, h);
        Renderer::DrawScene(w, h, NextRenderScale(start));

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        GuiBackend::SdlInput::ApplyPointer();
        ImGuiIO& io = ImGui::GetIO();
        // A locked pointer means play: arrow keys and pad are gameplay then, not menu navigation.
        if (Input::CursorLocked() && !Input::PointerKeptFree())
            io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
        else
            io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
        // While game time runs the sticks are gameplay; only the d-pad moves between controls.
        if (World::Get().TimeScale() > 0.0f) {
            io.NavInputs[ImGuiNavInput_LStickLeft] = io.NavInputs[ImGuiNavInput_LStickRight] = 0.0f;
            io.NavInputs[ImGuiNavInput_LStickUp] = io.NavInputs[ImGuiNavInput_LStickDown] = 0.0f;
        }
        ImGui::NewFrame();

        Gui::BeginPass();
        World::Get().GuiPass();
        GuiBackend::DrawGuiTextures();
        GuiBackend::DrawUiControls();
        if (showFrameTime_) DrawFrameTime();

        // Text entry on a phone needs the on-screen keyboard while a field is being edited.
        if (io.WantTextInput && !SDL_IsTextInputActive()) SDL_StartTextInput();
        if (!io.WantTextInput && SDL_IsTextInputActive() && Screen::IsPhone()) SDL_StopTextInput();

        ImGui::Render();
        glViewport(0, 0, w, h);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        pendingSwap_ = true;
        lastRenderSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // --- screenshots -----------------------------------------------------------------------------

    bool Screenshot(const std::string& path, std::string* error) override {
        const int w = Screen::Width(), h = Screen::Height();
        if (w <= 0 || h <= 0) {
            *error = "nothing rendered yet";
            return false;
        }
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        if (glGetError() != GL_NO_ERROR) {
            *error = "cannot read the frame back from GL";
            return false;
        }
        // GL rows run bottom to top; PNG rows top to bottom. The frame is opaque whatever GL kept
        // in its alpha channel.
        const size_t row = static_cast<size_t>(w) * 4;
        std::vector<unsigned char> flipped(pixels.size());
        for (int y = 0; y < h; ++y) {
            const unsigned char* src = &pixels[static_cast<size_t>(h - 1 - y) * row];
            unsigned char* dst = &flipped[static_cast<size_t>(y) * row];
            for (size_t i = 0; i < row; i += 4) {
                dst[i] = src[i];
                dst[i + 1] = src[i + 1];
                dst[i + 2] = src[i + 2];
                dst[i + 3] = 255;
            }
        }
        if (!stbi_write_png(path.c_str(), w, h, 4, flipped.data(), static_cast<int>(row))) {
            *error = "cannot write '" + Log::Escaped(path) + "'";
            return false;
        }
        return true;
    }

    double LastRenderSeconds() const override {
        return lastRenderSeconds_;
    }
    bool SizeRefused() const {
        return sizeRefused_;
    }

  private:
    // --- close, size and resolution --------------------------------------------------------------

    void Close() {
        GuiBackend::ResetUiState();
        if (sdlUp_) GuiBackend::SdlInput::Close();
        if (rendererUp_) Renderer::Shutdown();
        rendererUp_ = false;
        if (imguiUp_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            imguiUp_ = false;
        }
        if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
        if (gl_) SDL_GL_DeleteContext(gl_);
        gl_ = nullptr;
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (sdlUp_) {
            Audio::Shutdown();  // the sound device goes with SDL
            SDL_Quit();
        }
        sdlUp_ = false;
    }

    void UpdateSize() {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
        Screen::SetSize(w, h);
        Screen::SetUiScale(ComputeUiScale(window_, w, h, options_.touch || Screen::IsPhone()));
        Screen::SetFullScreenFlag(options_.offscreen
                                      ? offscreenFullScreen_
                                      : (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
    }

    // The renderer's frame buffers and the viewport are made at the window's size: a size past the
    // context's largest render buffer or viewport cannot be drawn, and is refused before anything of
    // that size exists.
    bool CheckDrawableSize(int width, int height, std::string* error) {
        GLint largestBuffer = 0;
        GLint largestViewport[2] = {0, 0};
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largestBuffer);
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largestViewport);
        const int maxWidth = std::min<int>(largestBuffer, largestViewport[0]);
        const int maxHeight = std::min<int>(largestBuffer, largestViewport[1]);
        if (width <= maxWidth && height <= maxHeight) return true;
        *error = "window size " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
                 " is larger than this GL context can draw (at most " + std::to_string(maxWidth) +
                 " \u00d7 " + std::to_string(maxHeight) + ")";
        return false;
    }

    // The offscreen driver draws into a surface of the size the window was made with, so a new size
    // needs a new window; the GL context (and everything the renderer built in it) moves over.
    bool ResizeOffscreen(int width, int height, bool fullScreen) {
        SDL_Window* next = SDL_CreateWindow(ENGINE_APP_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
        if (!next) return false;
        if (SDL_GL_MakeCurrent(next, gl_) != 0) {
            SDL_DestroyWindow(next);
            SDL_GL_MakeCurrent(window_, gl_);
            return false;
        }
        if (imguiUp_) ImGui_ImplSDL2_Shutdown();
        SDL_DestroyWindow(window_);
        window_ = next;
        if (imguiUp_) ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
        offscreenFullScreen_ = fullScreen;
        return true;
    }

#ifdef __EMSCRIPTEN__
    // The page was resized or moved to a screen of another density: the canvas follows.
    void FollowPage() {
        const PageSize page = MeasurePage();
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (page.width == w && page.height == h) return;
        SDL_SetWindowSize(window_, page.width, page.height);
        UpdateSize();
    }
#endif

    // Screen::SetResolution from the settings menu: a display mode for full screen, a window size
    // otherwise. Phones keep their one full-screen mode.
    void ApplyResolutionRequest() {
        Screen::ResolutionRequest& r = Screen::LastRequest();
        if (!r.pending) return;
        r.pending = false;
        if (Screen::FixedWindow() || r.width <= 0 || r.height <= 0) return;
        if (options_.offscreen) {
            ResizeOffscreen(r.width, r.height, r.fullScreen);
        } else if (r.fullScreen) {
            SDL_DisplayMode want{0, r.width, r.height, 0, nullptr}, got{};
            const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
            bool set = false;
            if (SDL_GetClosestDisplayMode(display, &want, &got)) {
                set = SDL_SetWindowDisplayMode(window_, &got) == 0 &&
                      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0;
            }
            if (!set) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_SetWindowFullscreen(window_, 0);
            SDL_SetWindowSize(window_, r.width, r.height);
        }
        UpdateSize();
    }

    // --- cursor and frame time -------------------------------------------------------------------

    void ApplyCursor() {
        const bool free = Input::PointerKeptFree();
        const bool locked = Input::CursorLocked() && !options_.touch && !free;
        if ((SDL_GetRelativeMouseMode() == SDL_TRUE) != locked)
            SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
        const int show = (Input::CursorVisible() || free) && !locked ? SDL_ENABLE : SDL_DISABLE;
        if (SDL_ShowCursor(SDL_QUERY) != show) SDL_ShowCursor(show);
    }

    // A small read-out at the top centre, clear of the corners a HUD uses: the frame-to-frame time averaged
    // over the last 30 frames, and the time the last Render call took.
    /// The 3D view's render scale for this frame: the player's setting, or the automatic choice from
    /// the screen's density (the page's device pixel ratio; 1 elsewhere) and the time since the last
    /// frame began.
    float NextRenderScale(std::chrono::steady_clock::time_point start) {
        RenderScaleChooser& chooser = RenderScale::Chooser();
        chooser.SetFixed(RenderScale::Setting());
#ifdef __EMSCRIPTEN__
        chooser.SetDensity(static_cast<float>(emscripten_get_device_pixel_ratio()));
#else
        chooser.SetDensity(1.0f);
#endif
        if (haveRenderStart_) chooser.Frame(std::chrono::duration<double>(start - lastRenderStart_).count());
        lastRenderStart_ = start;
        haveRenderStart_ = true;
        return chooser.Scale();
    }

    void DrawFrameTime() {
        const auto now = std::chrono::steady_clock::now();
        if (haveLastFrame_) {
            intervals_[intervalNext_] = std::chrono::duration<double>(now - lastFrame_).count();
            intervalNext_ = (intervalNext_ + 1) % kIntervals;
            intervalCount_ = std::min(intervalCount_ + 1, kIntervals);
        }
        lastFrame_ = now;
        haveLastFrame_ = true;
        double sum = 0.0;
        for (int i = 0; i < intervalCount_; ++i)
            sum += intervals_[i];
        const double averageMs = intervalCount_ ? sum * 1000.0 / intervalCount_ : 0.0;
        char text[64];
        std::snprintf(text, sizeof text, "%.2f ms  (%.0f fps)  render %.2f ms", averageMs,
                      averageMs > 0.0 ? 1000.0 / averageMs : 0.0, lastRenderSeconds_ * 1000.0);
        const float size = 18.0f * Screen::UiScale();
        ImFont* font = GuiBackend::FontFor(size);
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, text);
        const ImVec2 at(std::floor((static_cast<float>(Screen::Width()) - extent.x) * 0.5f),
                        8.0f * Screen::UiScale());
        dl->AddRectFilled(ImVec2(at.x - 6, at.y - 4), ImVec2(at.x + extent.x + 6, at.y + extent.y + 4),
                          IM_COL32(0, 0, 0, 160), 6.0f);
        dl->AddText(font, size, at, IM_COL32(140, 255, 160, 255), text);
    }

    FrontendOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    bool sdlUp_ = false, imguiUp_ = false, rendererUp_ = false;
    bool pendingSwap_ = false;
    bool sizeRefused_ = false;
    bool offscreenFullScreen_ = false;
    bool showFrameTime_ = false;
    float fontScale_ = 1.0f;
    double lastRenderSeconds_ = 0.0;
    std::chrono::steady_clock::time_point lastRenderStart_;
    bool haveRenderStart_ = false;
    static constexpr int kIntervals = 30;
    std::chrono::steady_clock::time_point lastFrame_;
    bool haveLastFrame_ = false;
    double intervals_[kIntervals] = {};
    int intervalNext_ = 0, intervalCount_ = 0;
};

}  // namespace

// --- opening and the data folder -----------------------------------------------------------------

std::unique_ptr<Frontend> OpenFrontend(const FrontendOptions& options, std::string* error,
                                       OpenFailure* failure) {
    auto frontend = std::make_unique<SdlFrontend>();
    if (!frontend->Open(options, error)) {
        if (failure) *failure = frontend->SizeRefused() ? OpenFailure::SizeTooLarge : OpenFailure::NoWindow;
        return nullptr;
    }
    return frontend;
}

std::string DefaultDataPath() {
    char* p = SDL_GetPrefPath(ENGINE_APP_TITLE, ENGINE_APP_TITLE);
    if (!p) return "";
    std::string path(p);
    SDL_free(p);
    return path;
}

}  // namespace qd
