/*
 * Stores textures as CPU bytes and collects the rectangles and triangles of one GUI pass. Draw
 * calls append to two file-wide lists, which Draws and Triangles expose for reading. BeginPass
 * must come before a pass's first draw, or the previous pass's records stay in the lists.
 */
#include "platform/gui/Gui.h"

#include <algorithm>

namespace qd {

namespace {
std::vector<Gui::DrawRecord> draws;
std::vector<Gui::TriangleRecord> triangles;
uint8_t ToByte(float v) {
    // Adding 0.5 before the truncating cast rounds to the nearest byte: 0.5 becomes 127.5, then
    // 128.
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
}  // namespace

Texture2D::Texture2D(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width * height * 4), 255) {}

void Texture2D::SetPixel(int x, int y, Vec4 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[static_cast<size_t>((y * width_ + x) * 4)];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

Vec4 Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Vec4(0.0f);
    const uint8_t* p = &pixels_[static_cast<size_t>((y * width_ + x) * 4)];
    return Vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

void Texture2D::Apply() {
    dirty = true;
}

Texture2D::~Texture2D() {
    if (glTexture && Gui::releaseTexture) Gui::releaseTexture(glTexture);
}

namespace Gui {
void (*releaseTexture)(uint32_t) = nullptr;
void DrawTexture(const GuiRect& rect, const Texture2D& texture) {
    // Only the texture's address is recorded, so the texture must outlive the record.
    draws.push_back({rect, &texture});
}
void DrawTriangle(Vec2 a, Vec2 b, Vec2 c, Vec4 color) {
    triangles.push_back({a, b, c, color});
}
const std::vector<DrawRecord>& Draws() {
    return draws;
}
const std::vector<TriangleRecord>& Triangles() {
    return triangles;
}
void BeginPass() {
    draws.clear();  // both keep their storage: a steady pass allocates nothing
    triangles.clear();
}
}  // namespace Gui
}  // namespace qd
