// The GL ES 3 side of the 3D view, used by the window: draws the running scene from the main
// camera (star field, lit meshes grouped by mesh and material, additive particles and trails, bloom).
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/Gui.h"

namespace qd::Renderer {

/// Creates shaders and buffers; the GL ES 3 context must be current. False with a reason on failure.
bool Init(std::string* error);
/// Init has succeeded (every shader compiled and linked) and Shutdown has not run since.
bool Ready();
/// The smallest render scale DrawScene takes.
inline constexpr float kMinRenderScale = 0.25f;
/// Draws the 3D view into the default framebuffer of `width` × `height` pixels. Below a `scale` of 1
/// the scene is drawn with that share of the pixels each way (at least kMinRenderScale) and scaled up
/// into the framebuffer; the GUI pass that follows is drawn at the full size. Leaves the GL state
/// ready for the GUI pass.
void DrawScene(int width, int height, float scale = 1.0f);
/// The last DrawScene's scene size in pixels (the window's at scale 1); 0 before the first.
int LastSceneWidth();
int LastSceneHeight();
void Shutdown();

/// Bloom post-processing on or off (on by default).
void SetBloom(bool on);
bool Bloom();

/// Multisample antialiasing of the scene with bloom on: samples per pixel (default 4; 0 or 1 for
/// none; limited to what the GPU offers). With bloom off the scene is drawn straight into the
/// window's framebuffer, antialiased only if the window asked for it.
void SetAntialiasing(int samples);
int Antialiasing();

struct Stats {
    int drawCalls = 0;
    int meshInstances = 0;
    int farInstances = 0;  // of those, drawn as their bounding box for being a few pixels across
    int particles = 0;
};
Stats LastStats();

/// The GL texture holding `texture`'s pixels, uploaded now when it is new or dirty (clears `dirty`).
/// Needs the context current; 0 before Init. The texture frees its GL name when it dies.
uint32_t TextureFor(const Texture2D& texture);

}  // namespace qd::Renderer
