// The GL ES 3 drawing of the 3D view.
#include "platform/Renderer.h"

namespace qd::Renderer {
namespace {
bool bloomOn = true;
Stats stats;
}  // namespace

bool Init(std::string* error) {
    if (error) *error = "renderer not built yet";
    return false;
}
void DrawScene(int, int) {}
void Shutdown() {}
void SetBloom(bool on) {
    bloomOn = on;
}
bool Bloom() {
    return bloomOn;
}
Stats LastStats() {
    return stats;
}
uint32_t TextureFor(const Texture2D&) {
    return 0;
}

}  // namespace qd::Renderer
