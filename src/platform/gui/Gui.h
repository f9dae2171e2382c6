// The immediate-mode GUI pass: components draw small textures stretched over screen rectangles.
// GUI coordinates have their origin at the top left of the screen, y downward, in pixels.
// Headless, draws are recorded (not rendered) so tests can see what a component drew.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace qd {

/// A small RGBA texture (8 bits per channel, no mipmaps) built pixel by pixel.
class Texture2D {
  public:
    Texture2D(int width, int height);
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetPixel(int x, int y, Vec4 color);
    Vec4 GetPixel(int x, int y) const;
    /// Uploads the pixels (on the next draw when a GL context exists).
    void Apply();

    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    uint32_t glTexture = 0;  // owned by the renderer
    bool dirty = true;

  private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
};

struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

namespace Gui {

/// Draws `texture` stretched over `rect`. Call only from a component's OnGui.
void DrawTexture(const GuiRect& rect, const Texture2D& texture);

/// Fills the triangle a, b, c (GUI pixels) with `color`. Call only from a component's OnGui.
void DrawTriangle(Vec2 a, Vec2 b, Vec2 c, Vec4 color);

struct DrawRecord {
    GuiRect rect;
    const Texture2D* texture;
};
struct TriangleRecord {
    Vec2 a, b, c;
    Vec4 color;
};
/// The draws of the current GUI pass (cleared when a pass begins).
const std::vector<DrawRecord>& Draws();
const std::vector<TriangleRecord>& Triangles();
void BeginPass();
/// Set by the renderer: frees a texture's GL name when the texture dies.
extern void (*releaseTexture)(uint32_t glTexture);

}  // namespace Gui
}  // namespace qd
