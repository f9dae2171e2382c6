// The window's side of the GUI, shared by the SDL frontends in platform/sdl/ (Window.cpp, InputSdl.cpp,
// GuiDraw.cpp: the window, its input and the GUI pass on screen) and the UI-control drawing (UiDraw.cpp).
// Only platform code includes it: it speaks SDL and Dear ImGui.
//
// Sections: fonts and textures | GUI pass | UI controls | input backend
#pragma once

#include <SDL.h>
#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/gui/Gui.h"

namespace qd::GuiBackend {

// --- fonts and textures --------------------------------------------------------------------------
/// Builds the DejaVu Sans atlas for a UI scale (several sizes, so text stays sharp from small labels
/// to titles). Needs an ImGui context; the caller re-creates the GL font texture afterwards.
bool BuildFonts(float uiScale, std::string* error);
/// The loaded font closest above `pixels` (or the largest); draw it at exactly `pixels`.
ImFont* FontFor(float pixels);
/// The GL name of a texture's pixels, uploaded when new or changed. 0 when it cannot be uploaded.
ImTextureID TextureId(const Texture2D& texture);

// --- GUI pass ------------------------------------------------------------------------------------
/// Draws the textures recorded by this frame's GUI pass on ImGui's background list.
void DrawGuiTextures();

// --- UI controls ---------------------------------------------------------------------------------
/// A control's screen box as drawn last frame, in ImGui coordinates (top-left origin), for routing
/// touches that land on controls. Buttons handle their own touches; other controls get the pointer.
struct HitRect {
    ImVec2 min, max;
    ObjectRef object;
    bool button = false;
};
const std::vector<HitRect>& HitRects();

/// Draws every active root UI hierarchy in creation order, then runs the handlers of the controls
/// operated this frame (after the walk, so a handler may create or destroy objects freely).
void DrawUiControls();
/// A pointer press or hover is over a control (or a drop-down list is open): gameplay fire ignores it.
bool PointerOverUi();
/// Forgets per-control state (held buttons, hit rects): the UI is gone with its scene or the window.
void ResetUiState();
/// No per-control state left (what ResetUiState clears).
bool UiStateAtStart();
/// Sets the input state's on-screen fire button (VirtualButton::FireBtn) held or released; writes only
/// when that changes, so an autopilot writing it itself is not overruled. Input and the draw pass both
/// call it.
void WriteFireButton(bool held);

// --- input backend -------------------------------------------------------------------------------
namespace SdlInput {
/// `touchMode`: the mouse drives one touch and is not present as a mouse.
void Open(bool touchMode);
void Close();
/// Feeds one SDL event into Input::Virtual() (and the UI pointer).
void HandleEvent(const SDL_Event& event, int windowWidth, int windowHeight);
/// After the events of a frame: polls held joystick state and runs touch clicks on buttons.
void FinishEvents();
/// Sets ImGui's pointer from the mouse or the touch that operates a control (after the platform
/// backend's NewFrame, which would read SDL's global mouse state instead).
void ApplyPointer();
/// The button a current touch started on and is still inside (held by touch).
bool TouchHolds(const ImVec2& min, const ImVec2& max);
/// Window focus was lost: releases keys and buttons so nothing stays held.
void ReleaseAll();
/// No finger, key or button held and no touch click pending, as at start-up; the window's own
/// session (touch mode, opened joysticks) stays. Tests, between cases.
void Reset();
bool AtStart();
}  // namespace SdlInput

}  // namespace qd::GuiBackend
