// The GUI pass on screen: fonts for the UI, textures for ImGui, and the textured rectangles that
// components record with Gui::DrawTexture (status bars) and the triangles of Gui::DrawTriangle
// (off-screen arrows), drawn behind the UI controls.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gui/Glyphs.h"
#include "platform/gui/GuiBackend.h"
#include "platform/render/Renderer.h"

namespace qd::GuiBackend {
namespace {

// Reference pixel sizes of the loaded fonts (times the UI scale); text between them is drawn from
// the next larger one, scaled down, which stays crisp.
constexpr float kFontSizes[] = {16.0f, 26.0f, 40.0f, 64.0f};
ImFont* fonts[std::size(kFontSizes)] = {};

// The atlas's ranges as ImGui takes them: pairs, then a 0.
const ImWchar* AtlasRanges() {
    static const std::vector<ImWchar> ranges = [] {
        std::vector<ImWchar> r;
        for (const Glyphs::Range& g : Glyphs::Ranges()) {
            r.push_back(static_cast<ImWchar>(g.first));
            r.push_back(static_cast<ImWchar>(g.last));
        }
        r.push_back(0);
        return r;
    }();
    return ranges.data();
}

}  // namespace

bool BuildFonts(float uiScale, std::string* error) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    // Past twice the reference size the glyphs are drawn scaled up instead.
    const float atlasScale = std::clamp(uiScale, 0.5f, 2.0f);
    const std::string path = std::string(QUADRANT_FONT_DIR) + "/DejaVuSans.ttf";
    // Every GL ES 3 device takes a 2048-pixel texture; past 100 pixels a size is left out and drawn
    // from the next smaller one, scaled up.
    io.Fonts->TexDesiredWidth = 2048;
    for (size_t i = 0; i < std::size(kFontSizes); ++i) {
        fonts[i] = nullptr;
        if (i > 0 && kFontSizes[i] * atlasScale > 100.0f) continue;
        ImFontConfig config;
        config.OversampleH = kFontSizes[i] * atlasScale < 30.0f ? 2 : 1;  // large glyphs need no oversampling
        config.OversampleV = 1;
        fonts[i] =
            io.Fonts->AddFontFromFileTTF(path.c_str(), kFontSizes[i] * atlasScale, &config, AtlasRanges());
        if (!fonts[i]) {
            *error = "cannot load the UI font '" + path + "'";
            io.Fonts->Clear();
            io.Fonts->AddFontDefault();
            for (auto& f : fonts)
                f = nullptr;
            return false;
        }
    }
    io.FontDefault = fonts[1];
    return io.Fonts->Build();
}

ImFont* FontFor(float pixels) {
    for (ImFont* f : fonts) {
        if (f && f->FontSize >= pixels * 0.95f) return f;
    }
    for (size_t i = std::size(fonts); i-- > 0;) {
        if (fonts[i]) return fonts[i];
    }
    return ImGui::GetFont();
}

ImTextureID TextureId(const Texture2D& texture) {
    const uint32_t name = Renderer::TextureFor(texture);
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(name));
}

void DrawGuiTextures() {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    for (const Gui::DrawRecord& d : Gui::Draws()) {
        if (!d.texture || d.rect.width == 0.0f || d.rect.height == 0.0f) continue;
        const ImTextureID id = TextureId(*d.texture);
        if (!id) continue;
        // A negative width (a status above 100 %) still draws, mirrored to the left, as the GUI does.
        const ImVec2 a(d.rect.x, d.rect.y);
        const ImVec2 b(d.rect.x + d.rect.width, d.rect.y + d.rect.height);
        dl->AddImage(id, ImVec2(std::min(a.x, b.x), std::min(a.y, b.y)),
                     ImVec2(std::max(a.x, b.x), std::max(a.y, b.y)));
    }
    for (const Gui::TriangleRecord& t : Gui::Triangles()) {
        const auto channel = [](float v) {
            return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
        };
        dl->AddTriangleFilled(
            ImVec2(t.a.x, t.a.y), ImVec2(t.b.x, t.b.y), ImVec2(t.c.x, t.c.y),
            IM_COL32(channel(t.color.r), channel(t.color.g), channel(t.color.b), channel(t.color.a)));
    }
}

}  // namespace qd::GuiBackend
