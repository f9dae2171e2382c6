// The retained UI controls on screen, through Dear ImGui: one borderless full-screen ImGui window
// holds every control, placed at its UiRect's screen box, so gamepad and keyboard navigation can move
// between all of them. Controls are drawn by hand on the window's draw list over ImGui's behaviour
// (invisible buttons, sliders with hidden frames), in one look: dark glass panels, blue buttons,
// cyan accents, white text with a soft shadow.
//
// Roots are the active rects whose parent has no rect, taken in creation order from UiRect's list of
// active rects (so the cost follows the UI, not the size of the battle).
//
// Sections: helpers | text | controls | the walk
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Screen.h"
#include "platform/gui/GuiBackend.h"
#include "platform/gui/PageKeyboard.h"
#include "platform/gui/Ui.h"
#include "platform/input/Input.h"

namespace qd::GuiBackend {
namespace {

// --- helpers -------------------------------------------------------------------------------------

const ImVec4 kAccent(0.35f, 0.80f, 1.0f, 1.0f);

// ImGui::GetColorU32 also multiplies in the style's global alpha, so hand-drawn shapes fade
// together with ImGui's own widgets.
ImU32 Col(const Vec4& c, float alphaScale = 1.0f) {
    return ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a * alphaScale));
}
Vec4 Lighten(const Vec4& c, float amount) {
    return Vec4(c.r + (1.0f - c.r) * amount, c.g + (1.0f - c.g) * amount, c.b + (1.0f - c.b) * amount, c.a);
}
// Scales the channels toward black and keeps alpha: 0.8 darkened by 0.25 gives 0.6.
Vec4 Darken(const Vec4& c, float amount) {
    return Vec4(c.r * (1.0f - amount), c.g * (1.0f - amount), c.b * (1.0f - amount), c.a);
}

// A control's rectangle in ImGui pixels with y pointing down, so min is the top left corner and
// max the bottom right.
struct Box {
    ImVec2 min, max;
    float Width() const { return max.x - min.x; }
    float Height() const { return max.y - min.y; }
};

// UiRect boxes have their origin at the bottom left; ImGui's at the top left.
Box ToImGui(const UiRect::Box& b) {
    // The flip swaps the roles of the edges: on a screen 1080 high, a rect at y 100 with height 50
    // has its top at 1080 - 150 = 930 and its bottom at 980.
    const float h = static_cast<float>(Screen::Height());
    return {ImVec2(b.x, h - (b.y + b.height)), ImVec2(b.x + b.width, h - b.y)};
}

// A handler runs after the walk, so it may build, destroy or hide controls without disturbing it.
struct Action {
    enum Kind { Click, Slider, Toggle, Text, Submit, Dropdown } kind;
    // Resolved again in RunActions, so an object destroyed between drawing and handling is noticed
    // there.
    ObjectRef object;
    Component* component;
    // The new value for Slider; the other kinds leave it at 0.
    float number = 0.0f;
    // The wanted state for Toggle (1 on, 0 off) or the chosen row for Dropdown.
    int index = 0;
};

std::vector<Action> actions;
std::string pendingText;  // the one field edited this frame
std::string editBuffer;   // ImGui edits a field's text here
std::vector<HitRect> hitRects, drawnRects;
std::vector<Ref<UiButton>> heldLast, heldNow;
bool pointerOverUi = false;
bool fireBtnWritten = false;
bool boostBtnWritten = false;  // as fireBtnWritten, for the touch boost button

void Queue(Action::Kind kind, Component& c, float number = 0.0f, int index = 0) {
    actions.push_back(Action{kind, c.Object().Ref(), &c, number, index});
}

// Asks about the item submitted last, so call it before submitting another one. Plain draw list
// calls in between do no harm. ImGui sets NavDisableHighlight while the mouse is in use, which
// hides the ring then.
bool NavHighlighted() {
    return ImGui::IsItemFocused() && !GImGui->NavDisableHighlight;
}

// The radius grows by the same distance as the box, which keeps the ring's corners concentric with
// the control's.
void FocusRing(ImDrawList* dl, const Box& b, float rounding, float s) {
    const float grow = 3.0f * s;
    dl->AddRect(ImVec2(b.min.x - grow, b.min.y - grow), ImVec2(b.max.x + grow, b.max.y + grow),
                ImGui::GetColorU32(kAccent), rounding + grow, 0, 3.0f * s);
}

// --- text ----------------------------------------------------------------------------------------

// Lines broken at '\n' and wrapped at the box width, each aligned on its own, the block placed
// vertically in the box.
void DrawTextBlock(ImDrawList* dl, const std::string& text, float size, const Box& box, UiLabel::Align align,
                   UiLabel::VAlign valign, ImU32 color, bool shadow, float s, Vec4 outline = Vec4(0.0f)) {
    if (text.empty()) return;
    ImFont* font = FontFor(size);
    const float scale = size / font->FontSize;
    const float wrap = std::max(1.0f, box.Width());
    const char* const begin = text.c_str();
    const char* const end = begin + text.size();

    auto forEachLine = [&](auto&& fn) {
        const char* p = begin;
        while (p <= end) {
            const char* nl = p;
            while (nl < end && *nl != '\n')
                ++nl;
            const char* lineEnd = font->CalcWordWrapPositionA(scale, p, nl, wrap);
            if (lineEnd == p && p < nl) ++lineEnd;  // a word wider than the box still shows
            fn(p, lineEnd);
            if (lineEnd >= nl) {
                if (nl >= end) break;
                p = nl + 1;
            } else {
                p = lineEnd;
                while (p < nl && (*p == ' ' || *p == '\t'))
                    ++p;
            }
        }
    };

    int lines = 0;
    forEachLine([&](const char*, const char*) { ++lines; });
    const float blockHeight = static_cast<float>(lines) * size;
    float y = box.min.y;
    if (valign == UiLabel::VAlign::Middle) y = box.min.y + (box.Height() - blockHeight) * 0.5f;
    if (valign == UiLabel::VAlign::Bottom) y = box.max.y - blockHeight;
    const float shadowOffset = std::max(1.0f, 2.0f * s);
    const ImU32 shadowColor =
        IM_COL32(0, 0, 0, static_cast<int>(170.0f * ((color >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f));

    const float textAlpha = static_cast<float>((color >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
    const bool rimmed = outline.a > 0.0f;
    const ImU32 rimColor = rimmed ? Col(outline, textAlpha) : 0;
    const float rim = std::max(1.0f, std::round(1.5f * s));

    forEachLine([&](const char* a, const char* b) {
        // Trailing spaces do not count toward centring.
        const char* trimmed = b;
        while (trimmed > a && (trimmed[-1] == ' ' || trimmed[-1] == '\t'))
            --trimmed;
        const float width = font->CalcTextSizeA(size, 1e9f, 0.0f, a, trimmed).x;
        float x = box.min.x;
        if (align == UiLabel::Align::Center) x = box.min.x + (box.Width() - width) * 0.5f;
        if (align == UiLabel::Align::Right) x = box.max.x - width;
        x = std::floor(x);
        const float yy = std::floor(y);
        if (rimmed) {
            // Eight copies round the glyphs: a rim as wide on the diagonals as along the axes.
            for (const ImVec2 d : {ImVec2(-1, -1), ImVec2(0, -1), ImVec2(1, -1), ImVec2(-1, 0), ImVec2(1, 0),
                                   ImVec2(-1, 1), ImVec2(0, 1), ImVec2(1, 1)})
                dl->AddText(font, size, ImVec2(x + d.x * rim, yy + d.y * rim), rimColor, a, trimmed);
        } else if (shadow) {
            dl->AddText(font, size, ImVec2(x + shadowOffset, yy + shadowOffset), shadowColor, a, trimmed);
        }
        dl->AddText(font, size, ImVec2(x, yy), color, a, trimmed);
        y += size;
    });
}

// Sizes the next ImGui widget's text and frame to a box: the font at `size` pixels, the frame as
// tall as the box. Undo with EndWidgetStyle.
void BeginWidgetStyle(float size, const Box& box, float s) {
    ImFont* font = FontFor(size);
    ImGui::PushFont(font);
    // FontFor may return a font of another native size; the window scale makes up the difference
    // so that text comes out at `size` pixels.
    ImGui::SetWindowFontScale(size / font->FontSize);
    // ImGui makes a frame as tall as the font plus twice this padding: a box of 60 with text of 24
    // needs 18. When the text is taller than the box the padding stops at 0 and the frame exceeds
    // the box.
    const float padY = std::max(0.0f, (box.Height() - size) * 0.5f);
    // Six style variables and twelve colours are pushed from here on. EndWidgetStyle pops by those
    // numbers, so adding or removing a push means changing the count there too.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12.0f * s, padY));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 10.0f * s);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, std::max(1.0f, 1.5f * s));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 10.0f * s);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, std::max(1.0f, 1.5f * s));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f * s, 4.0f * s));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.03f, 0.05f, 0.09f, 0.92f));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0.07f, 0.11f, 0.18f, 0.95f));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0.09f, 0.15f, 0.24f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.35f, 0.55f, 0.85f, 0.75f));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.14f, 0.28f, 0.50f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.20f, 0.38f, 0.64f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ImVec4(0.04f, 0.06f, 0.11f, 0.97f));
    ImGui::PushStyleColor(ImGuiCol_Header, ImVec4(0.14f, 0.28f, 0.50f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ImVec4(0.20f, 0.40f, 0.68f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, ImVec4(0.25f, 0.48f, 0.78f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, ImVec4(0.30f, 0.60f, 1.0f, 0.45f));
    ImGui::PushStyleColor(ImGuiCol_NavHighlight, kAccent);
}
// Has to follow each BeginWidgetStyle in the same window, on every path, or ImGui's font and style
// stacks end up unbalanced. The font scale goes back to 1 for the controls drawn afterwards.
void EndWidgetStyle() {
    ImGui::PopStyleColor(12);
    ImGui::PopStyleVar(6);
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
}

// --- controls ------------------------------------------------------------------------------------

void DrawPanel(ImDrawList* dl, const UiPanel& p, const Box& b, float s) {
    const float r = p.rounding * s;
    dl->AddRectFilled(b.min, b.max, Col(p.color), r);
    // A faint sheen fading down from the top edge gives the glass its depth.
    const float sheen = std::min(b.Height() * 0.5f, 60.0f * s);
    // The gradient rectangle has square corners, so it is moved in until they lie inside the
    // panel's rounded ones. That takes about 0.293 of the radius (1 - 1/√2), which 0.3 just
    // covers.
    const float inset = r * 0.3f;
    // Skipped when the panel is too small for its rounding, where the inset rectangle would turn
    // inside out.
    if (b.Width() > 2.0f * inset && sheen > inset)
        dl->AddRectFilledMultiColor(ImVec2(b.min.x + inset, b.min.y + inset),
                                    ImVec2(b.max.x - inset, b.min.y + sheen), IM_COL32(255, 255, 255, 14),
                                    IM_COL32(255, 255, 255, 14), IM_COL32(255, 255, 255, 0),
                                    IM_COL32(255, 255, 255, 0));
    // A border colour with zero alpha means no border.
    if (p.borderColor.a > 0.0f) dl->AddRect(b.min, b.max, Col(p.borderColor), r, 0, std::max(1.0f, 1.5f * s));
}

void DrawImage(ImDrawList* dl, const UiImage& img, const Box& b) {
    // An image less than a pixel wide or tall (a bar scaled to nothing) draws nothing: the
    // anti-aliased edge of an empty rectangle would still show as a hairline.
    if (!(b.Width() >= 1.0f) || !(b.Height() >= 1.0f)) return;
    const float r = img.round ? std::min(b.Width(), b.Height()) * 0.5f : img.rounding * Screen::UiScale();
    if (img.texture) {
        if (ImTextureID id = TextureId(*img.texture)) {
            dl->AddImageRounded(id, b.min, b.max, ImVec2(0, 0), ImVec2(1, 1), Col(img.color), r);
            return;
        }
    }
    if (img.round) {
        const ImVec2 c((b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f);
        dl->AddCircleFilled(c, r, Col(img.color), 48);
    } else {
        dl->AddRectFilled(b.min, b.max, Col(img.color), r);
    }
}

void DrawButton(ImDrawList* dl, UiButton& button, const Box& b, float s) {
    const ObjectRef ref = button.Object().Ref();
    ImGui::SetCursorScreenPos(b.min);
    // ImGui asserts on a zero-sized invisible button, hence the minimum of one pixel. The fixed
    // name is made unique by the object key that DrawObject has pushed.
    const bool clicked =
        ImGui::InvisibleButton("##button", ImVec2(std::max(1.0f, b.Width()), std::max(1.0f, b.Height())));
    const bool hovered = ImGui::IsItemHovered();
    // ImGui has a single active item, so touches are asked about separately. That lets one button
    // count as held while another item is the active one.
    const bool held = ImGui::IsItemActive() || SdlInput::TouchHolds(b.min, b.max);
    if (clicked) {
        const ImVec2 m = ImGui::GetIO().MousePos;
        // A button activated by pad or keyboard leaves the mouse wherever it was. The click point
        // is then the centre: (200, 70) for a box from (100, 50) to (300, 90).
        const bool inside = m.x >= b.min.x && m.x <= b.max.x && m.y >= b.min.y && m.y <= b.max.y;
        button.clickPoint =
            inside ? Vec2(m.x, m.y) : Vec2((b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f);
        Queue(Action::Click, button);
    }
    // Written at once rather than queued. A button that is no longer drawn does not reach this
    // line, so DrawUiControls clears its flag instead.
    button.held = held;
    if (held) heldNow.push_back(&button);
    hitRects.push_back(HitRect{b.min, b.max, ref, true});
    // A button that is not drawn still takes clicks, holds and a hit rect; it merely shows no
    // face, label or focus ring.
    if (!button.drawn) return;

    const float r = button.rounding * s;
    Vec4 face = button.color;
    // Held wins over hovered, since a pressed button is usually under the pointer as well.
    if (held)
        face = Darken(face, 0.25f);
    else if (hovered)
        face = Lighten(face, 0.15f);
    dl->AddRectFilled(b.min, b.max, Col(face), r);
    // Lit from above: a lighter upper half, a thin bright rim.
    dl->AddRectFilled(b.min, ImVec2(b.max.x, b.min.y + b.Height() * 0.5f),
                      IM_COL32(255, 255, 255, held ? 8 : 22), r, ImDrawFlags_RoundCornersTop);
    // The rim is derived from the button's own colour, not the face, so it does not darken on a
    // press.
    dl->AddRect(b.min, b.max, Col(Lighten(button.color, 0.45f), hovered || held ? 0.95f : 0.7f), r, 0,
                std::max(1.0f, 1.5f * s));
    if (NavHighlighted()) FocusRing(dl, b, r, s);
    Box text = b;
    // The label sinks slightly with the press.
    if (held) text.min.y += 1.0f * s, text.max.y += 1.0f * s;
    DrawTextBlock(dl, button.label, button.fontSize * s, text, UiLabel::Align::Center,
                  UiLabel::VAlign::Middle, Col(button.textColor), true, s);
}

void DrawSlider(ImDrawList* dl, UiSlider& slider, const Box& b, float s) {
    hitRects.push_back(HitRect{b.min, b.max, slider.Object().Ref(), false});
    const bool vertical = slider.vertical;
    const float thickness = vertical ? b.Width() : b.Height();
    // Serves both as ImGui's hidden grab size and in the knob position below. The two must agree,
    // or the visible knob would drift away from the pointer during a drag.
    const float grab = std::max(8.0f, thickness * 0.9f);
    // ImGui edits this copy; the slider itself changes when the queued action runs.
    float v = slider.Value();
    // ImGui works the slider (drag, tap, gamepad tweak); its own frame and grab are hidden so the
    // track below is what shows.
    // The frame must be exactly the box: a font no taller than the box, padding for the rest.
    ImFont* font = FontFor(0.0f);
    ImGui::PushFont(font);
    // Shrinks but never enlarges: a 48-pixel font in a box 12 high is scaled by 0.25. At its
    // native size it would make the horizontal slider's frame taller than the box.
    ImGui::SetWindowFontScale(std::min(1.0f, std::max(1.0f, b.Height()) / font->FontSize));
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, grab);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(0.0f, std::max(0.0f, (b.Height() - ImGui::GetFontSize()) * 0.5f)));
    // Seven transparent colours hide the frame, the grab, the value text and ImGui's own focus
    // mark. The pops below count on seven colours and two variables.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_SliderGrab, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_NavHighlight, ImVec4(0, 0, 0, 0));
    ImGui::SetCursorScreenPos(b.min);
    bool changed;
    // Stops ImGui from turning the slider into a text field on Ctrl+click.
    const ImGuiSliderFlags flags = ImGuiSliderFlags_NoInput;
    if (vertical) {
        changed = ImGui::VSliderFloat("##slider", ImVec2(b.Width(), b.Height()), &v, slider.minValue,
                                      slider.maxValue, "%.4f", flags);
    } else {
        ImGui::SetNextItemWidth(b.Width());
        // The format matters although its text is invisible: ImGui rounds an edited value to the
        // precision shown, here four decimals.
        changed = ImGui::SliderFloat("##slider", &v, slider.minValue, slider.maxValue, "%.4f", flags);
    }
    // These three refer to the slider just submitted, so they are read before any other item is.
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    const bool focused = NavHighlighted();
    ImGui::PopStyleColor(7);
    ImGui::PopStyleVar(2);
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
    if (changed) Queue(Action::Slider, slider, v);

    // ImGui places the grab's centre at pad + grab/2 + t × (length − 2 pad − grab), pad 2.
    const float range = slider.maxValue - slider.minValue;
    // The slider keeps its old value until RunActions, so the knob follows the new one directly
    // and does not lag a frame behind the pointer.
    const float shown = changed ? v : slider.Value();
    // An empty range puts the knob at the minimum instead of dividing by zero. From 10 to 30, a
    // value of 25 gives 0.75.
    const float t = range != 0.0f ? std::clamp((shown - slider.minValue) / range, 0.0f, 1.0f) : 0.0f;
    const float trackThickness = std::max(4.0f, thickness * 0.28f);
    const ImU32 trackColor = IM_COL32(10, 16, 28, 230);
    const ImU32 fill = Col(hovered || active ? Lighten(slider.fillColor, 0.15f) : slider.fillColor);
    ImVec2 knob;
    if (!vertical) {
        const float cy = (b.min.y + b.max.y) * 0.5f;
        // For a box from 0 to 200 with a thickness of 40, grab is 36 and the centre runs from 20
        // to 180, so t = 0.25 puts the knob at 60.
        const float x0 = b.min.x + 2.0f + grab * 0.5f, x1 = b.max.x - 2.0f - grab * 0.5f;
        knob = ImVec2(x0 + t * (x1 - x0), cy);
        const ImVec2 a(b.min.x + grab * 0.25f, cy - trackThickness * 0.5f),
            z(b.max.x - grab * 0.25f, cy + trackThickness * 0.5f);
        dl->AddRectFilled(a, z, trackColor, trackThickness * 0.5f);
        dl->AddRectFilled(a, ImVec2(knob.x, z.y), fill, trackThickness * 0.5f);
        dl->AddRect(a, z, IM_COL32(90, 140, 210, 120), trackThickness * 0.5f);
    } else {
        const float cx = (b.min.x + b.max.x) * 0.5f;
        // y grows downward, so the minimum has the larger y and the interpolation runs upward.
        const float y0 = b.max.y - 2.0f - grab * 0.5f,
                    y1 = b.min.y + 2.0f + grab * 0.5f;  // minimum at the bottom
        knob = ImVec2(cx, y0 + t * (y1 - y0));
        const ImVec2 a(cx - trackThickness * 0.5f, b.min.y + grab * 0.25f),
            z(cx + trackThickness * 0.5f, b.max.y - grab * 0.25f);
        dl->AddRectFilled(a, z, trackColor, trackThickness * 0.5f);
        // The filled part reaches from the knob down to the minimum end.
        dl->AddRectFilled(ImVec2(a.x, knob.y), z, fill, trackThickness * 0.5f);
        dl->AddRect(a, z, IM_COL32(90, 140, 210, 120), trackThickness * 0.5f);
    }
    const float radius = grab * 0.42f;
    dl->AddCircleFilled(ImVec2(knob.x + 1.5f * s, knob.y + 2.0f * s), radius, IM_COL32(0, 0, 0, 90), 32);
    dl->AddCircleFilled(knob, radius, active ? IM_COL32(215, 235, 255, 255) : IM_COL32(245, 248, 255, 255),
                        32);
    dl->AddCircle(knob, radius, fill, 32, std::max(1.5f, 2.5f * s));
    // The focus mark circles the knob instead of framing the whole box.
    if (focused) dl->AddCircle(knob, radius + 4.0f * s, ImGui::GetColorU32(kAccent), 32, 3.0f * s);
}

void DrawToggle(ImDrawList* dl, UiToggle& toggle, const Box& b, float s) {
    hitRects.push_back(HitRect{b.min, b.max, toggle.Object().Ref(), false});
    ImGui::SetCursorScreenPos(b.min);
    const bool clicked =
        ImGui::InvisibleButton("##toggle", ImVec2(std::max(1.0f, b.Width()), std::max(1.0f, b.Height())));
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    // The wanted state is fixed at the click, but the toggle changes in RunActions, so the tick
    // drawn below is still the old one in this frame.
    if (clicked) Queue(Action::Toggle, toggle, 0.0f, toggle.IsOn() ? 0 : 1);

    // Up to 40 scaled pixels but never taller than the box: at scale 1 a box 60 high gets a 40
    // square, one 30 high a 30 square and one 16 high a 16 square.
    const float side = std::min(b.Height(), std::max(24.0f * s, std::min(b.Height(), 40.0f * s)));
    const Box check{ImVec2(b.min.x, (b.min.y + b.max.y - side) * 0.5f),
                    ImVec2(b.min.x + side, (b.min.y + b.max.y + side) * 0.5f)};
    const float r = side * 0.22f;
    const bool on = toggle.IsOn();
    const Vec4 accent = toggle.checkColor;
    dl->AddRectFilled(check.min, check.max,
                      on ? Col(Darken(accent, held ? 0.35f : 0.15f)) : IM_COL32(8, 12, 22, 230), r);
    dl->AddRect(check.min, check.max,
                Col(on || hovered ? Lighten(accent, 0.3f) : Vec4(0.35f, 0.55f, 0.85f, 0.85f)), r, 0,
                std::max(1.5f, 2.0f * s));
    if (on) {
        // A 40 square leaves 8 on each side for a mark of 24.
        const float pad = side * 0.2f;
        ImGui::RenderCheckMark(dl, ImVec2(check.min.x + pad, check.min.y + pad), IM_COL32(255, 255, 255, 255),
                               side - 2.0f * pad);
    }
    // The ring goes around the whole box because the label is clickable too, not just the square.
    if (NavHighlighted()) FocusRing(dl, b, r, s);
    const Box text{ImVec2(check.max.x + 12.0f * s, b.min.y), b.max};
    DrawTextBlock(dl, toggle.label, toggle.fontSize * s, text, UiLabel::Align::Left, UiLabel::VAlign::Middle,
                  IM_COL32(255, 255, 255, 255), true, s);
}

// A field edited through the page's own input (PageKeyboard): drawn as the GUI draws a field, a tap
// opens the page's input on it, and what the page sends is queued as typing would be.
void DrawPageInputField(ImDrawList* dl, UiInputField& field, const Box& b, float s) {
    ImGui::SetCursorScreenPos(b.min);
    const bool tapped =
        ImGui::InvisibleButton("##field", ImVec2(std::max(1.0f, b.Width()), std::max(1.0f, b.Height())));
    const bool focused = NavHighlighted();
    const PageKeyboard::FieldNews news =
        PageKeyboard::DrawField(field.Object(), field.Text(), tapped, &pendingText);
    const float r = 10.0f * s;
    dl->AddRectFilled(b.min, b.max,
                      ImGui::GetColorU32(news.editing ? ImVec4(0.09f, 0.15f, 0.24f, 1.0f)
                                                      : ImVec4(0.03f, 0.05f, 0.09f, 0.92f)),
                      r);
    dl->AddRect(b.min, b.max, ImGui::GetColorU32(news.editing ? kAccent : ImVec4(0.35f, 0.55f, 0.85f, 0.75f)),
                r, 0, std::max(1.0f, 1.5f * s));
    const std::string& shown = news.changed ? pendingText : field.Text();
    const float size = field.fontSize * s;
    const Box text{ImVec2(b.min.x + 12.0f * s, b.min.y), ImVec2(b.max.x - 12.0f * s, b.max.y)};
    if (shown.empty())
        DrawTextBlock(dl, field.placeholder, size, text, UiLabel::Align::Left, UiLabel::VAlign::Middle,
                      IM_COL32(140, 150, 170, 255), false, s);
    else
        DrawTextBlock(dl, shown, size, text, UiLabel::Align::Left, UiLabel::VAlign::Middle,
                      IM_COL32(255, 255, 255, 255), false, s);
    if (news.editing) {
        // The caret after the text, where the phone's keyboard types.
        ImFont* font = FontFor(size);
        const float width =
            shown.empty() ? 0.0f : font->CalcTextSizeA(size, text.Width(), 0.0f, shown.c_str()).x;
        const float x = std::min(text.min.x + width + 2.0f * s, text.max.x);
        const float mid = (b.min.y + b.max.y) * 0.5f;
        dl->AddLine(ImVec2(x, mid - size * 0.55f), ImVec2(x, mid + size * 0.55f), ImGui::GetColorU32(kAccent),
                    std::max(1.5f, 2.0f * s));
    }
    if (news.changed) Queue(Action::Text, field);
    if (news.submitted) Queue(Action::Submit, field);
    if (focused) FocusRing(dl, b, r, s);
}

void DrawInputField(ImDrawList* dl, UiInputField& field, const Box& b, float s) {
    hitRects.push_back(HitRect{b.min, b.max, field.Object().Ref(), false});
    if (PageKeyboard::InUse()) {
        DrawPageInputField(dl, field, b, s);
        return;
    }
    BeginWidgetStyle(field.fontSize * s, b, s);
    ImGui::SetCursorScreenPos(b.min);
    ImGui::SetNextItemWidth(b.Width());
    editBuffer.assign(field.Text());
    const bool changed = ImGui::InputTextWithHint("##field", field.placeholder.c_str(), &editBuffer,
                                                  ImGuiInputTextFlags_AutoSelectAll);
    const bool submitted =
        ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
    const bool focused = NavHighlighted();
    EndWidgetStyle();
    if (changed) {
        pendingText = editBuffer;
        Queue(Action::Text, field);
    }
    if (submitted) Queue(Action::Submit, field);
    if (focused) FocusRing(dl, b, 10.0f * s, s);
}

void DrawDropdown(ImDrawList* dl, UiDropdown& dropdown, const Box& b, float s) {
    hitRects.push_back(HitRect{b.min, b.max, dropdown.Object().Ref(), false});
    const float size = dropdown.fontSize * s;
    BeginWidgetStyle(size, b, s);
    ImGui::SetCursorScreenPos(b.min);
    ImGui::SetNextItemWidth(b.Width());
    // A value outside the options, such as -1, shows an empty preview instead of indexing past the
    // list.
    const int current = dropdown.Value();
    const char* preview = current >= 0 && current < static_cast<int>(dropdown.options.size())
                              ? dropdown.options[static_cast<size_t>(current)].c_str()
                              : "";
    // Rows as tall as the control, so each option is a comfortable tap. A list too long for the
    // screen is cut after a whole row and scrolls by whole rows, so no row shows cut in half.
    const float row = std::max(b.Height(), 44.0f * s);
    // The distance from one row's top to the next, using the item spacing that BeginWidgetStyle
    // has just pushed.
    const float step = row + ImGui::GetStyle().ItemSpacing.y;
    const float padding = ImGui::GetStyle().WindowPadding.y;
    const int count = static_cast<int>(dropdown.options.size());
    // Limits the list to 8.5 rows or 60% of the screen height, whichever is less.
    const float room = std::min(row * 8.5f, static_cast<float>(Screen::Height()) * 0.6f);
    // The last row needs no spacing after it, so one gap is added back before dividing. With rows
    // of 50, spacing 4, padding 8 and room 425: (425 - 16 + 4) / 54 is 7.6, so 7 rows. The lower
    // limit of 1 also keeps the clamp valid for an empty list.
    const int shown =
        std::clamp(static_cast<int>((room - 2.0f * padding + step - row) / step), 1, std::max(count, 1));
    // In the same example 16 + 7 × 54 - 4 = 390, which ends exactly after the seventh row.
    const float listHeight = 2.0f * padding + static_cast<float>(shown) * step - (step - row);
    // Applies to the next window begun, so it must come directly before the combo. The width is
    // pinned to the control's and the height is capped.
    ImGui::SetNextWindowSizeConstraints(ImVec2(b.Width(), 0.0f), ImVec2(b.Width(), listHeight));
    const bool open = ImGui::BeginCombo("##dropdown", preview, ImGuiComboFlags_HeightLargest);
    // While the list is open the focus is inside it, so the closed control gets no ring.
    const bool focused = !open && NavHighlighted();
    if (open) {
        const bool appearing = ImGui::IsWindowAppearing();
        // The popup is a window of its own and needs the font scale set again.
        ImGui::SetWindowFontScale(size / ImGui::GetFont()->FontSize);
        for (size_t i = 0; i < dropdown.options.size(); ++i) {
            // The rows share one hidden label, so the row number is what tells them apart, even
            // when two options have the same text.
            ImGui::PushID(static_cast<int>(i));
            const bool selected = static_cast<int>(i) == current;
            const ImVec2 at = ImGui::GetCursorScreenPos();
            // The selectable supplies the highlight and the click; its label is hidden and the
            // text is drawn over it below. Picking the current row queues an action as well.
            if (ImGui::Selectable("##option", selected, 0, ImVec2(0.0f, row)))
                Queue(Action::Dropdown, dropdown, 0.0f, static_cast<int>(i));
            // Pad and keyboard navigation start from the chosen row when the list opens.
            if (selected) ImGui::SetItemDefaultFocus();
            // Text put on the outer window's list would not be clipped or scrolled with the popup.
            ImDrawList* pl = ImGui::GetWindowDrawList();
            const Box textBox{ImVec2(at.x + 12.0f * s, at.y),
                              ImVec2(at.x + ImGui::GetContentRegionAvail().x, at.y + row)};
            DrawTextBlock(pl, dropdown.options[i], size, textBox, UiLabel::Align::Left,
                          UiLabel::VAlign::Middle, IM_COL32(255, 255, 255, 255), false, s);
            ImGui::PopID();
        }
        // Opened on the chosen row: scrolled by whole rows just far enough to show it (ImGui's own
        // scroll to the chosen row would centre it and cut the first row).
        if (appearing && count > shown)
            ImGui::SetScrollY(static_cast<float>(std::clamp(current - shown + 1, 0, count - shown)) * step);
        // ImGui requires this call exactly when BeginCombo returned true.
        ImGui::EndCombo();
    }
    // Comes after the list so that the popup's rows are drawn with the same style.
    EndWidgetStyle();
    if (focused) FocusRing(dl, b, 10.0f * s, s);
}

void DrawLabel(ImDrawList* dl, const UiLabel& label, const Box& b, float s) {
    DrawTextBlock(dl, label.text, label.fontSize * s, b, label.align, label.valign, Col(label.color),
                  label.shadow, s, label.outline);
}

// --- the walk ------------------------------------------------------------------------------------

void DrawObject(ImDrawList* dl, GameObject& obj, float s) {
    const UiRect* rect = obj.GetComponent<UiRect>();
    // The branch stops here, but a rect further down whose parent has none counts as a root of its
    // own, so DrawUiControls still reaches it.
    if (!rect) return;
    const Box b = ToImGui(rect->ScreenBox());
    // Makes the fixed control names unique per object and keeps each ID the same between frames,
    // which ImGui needs to follow a press or a drag.
    ImGui::PushID(reinterpret_cast<void*>(static_cast<uintptr_t>(obj.Ref().Key())));
    // Three passes fix the layering whatever order the components were added in: backgrounds here,
    // then controls, then labels on top.
    for (const auto& c : obj.Components()) {
        if (auto* p = dynamic_cast<UiPanel*>(c.get())) DrawPanel(dl, *p, b, s);
        if (auto* i = dynamic_cast<UiImage*>(c.get())) DrawImage(dl, *i, b);
    }
    for (const auto& c : obj.Components()) {
        Component* comp = c.get();
        if (auto* x = dynamic_cast<UiButton*>(comp))
            DrawButton(dl, *x, b, s);
        else if (auto* sl = dynamic_cast<UiSlider*>(comp))
            DrawSlider(dl, *sl, b, s);
        else if (auto* t = dynamic_cast<UiToggle*>(comp))
            DrawToggle(dl, *t, b, s);
        else if (auto* f = dynamic_cast<UiInputField*>(comp))
            DrawInputField(dl, *f, b, s);
        else if (auto* d = dynamic_cast<UiDropdown*>(comp))
            DrawDropdown(dl, *d, b, s);
    }
    for (const auto& c : obj.Components()) {
        if (auto* l = dynamic_cast<UiLabel*>(c.get())) DrawLabel(dl, *l, b, s);
    }
    // Children come after their parent's components and so are drawn over them, in child order.
    for (GameObject* child : obj.Children()) {
        if (child->ActiveInHierarchy() && !child->IsDestroying()) DrawObject(dl, *child, s);
    }
    ImGui::PopID();
}

void RunActions() {
    for (const Action& a : actions) {
        // Looked up anew for each action, since the handler of an earlier one may have destroyed
        // this object.
        GameObject* obj = a.object.Get();
        if (!obj) continue;  // removed since it was drawn
        UiOperation op;
        op.object = obj;
        op.number = a.number;
        op.index = a.index;
        switch (a.kind) {
            case Action::Click:
                op.kind = UiOperation::Kind::Click;
                // The point was stored on the button by DrawButton and is read back here.
                if (const UiButton* b = obj->GetComponent<UiButton>()) op.point = b->clickPoint;
                break;
            case Action::Slider:
                op.kind = UiOperation::Kind::Slider;
                break;
            case Action::Toggle:
                op.kind = UiOperation::Kind::Toggle;
                break;
            case Action::Text:
                op.kind = UiOperation::Kind::Text;
                op.text = pendingText;
                break;
            case Action::Submit:
                op.kind = UiOperation::Kind::Submit;
                break;
            case Action::Dropdown:
                op.kind = UiOperation::Kind::Dropdown;
                break;
        }
        // An operation that is refused is dropped, not kept for a later frame.
        if (UiOperationAllowed(op)) OperateUi(op);
    }
    // Clearing waits until the loop is over, because the loop walks this very vector.
    actions.clear();
}

}  // namespace

// The rects of the last completed walk, which stay unchanged while a new one is being built.
const std::vector<HitRect>& HitRects() {
    return drawnRects;
}
// As found by the latest DrawUiControls; false after a reset until the next draw.
bool PointerOverUi() {
    return pointerOverUi;
}

void ResetUiState() {
    actions.clear();
    hitRects.clear();
    drawnRects.clear();
    heldLast.clear();
    heldNow.clear();
    pointerOverUi = false;
    fireBtnWritten = false;
    boostBtnWritten = false;
}

bool UiStateAtStart() {
    return actions.empty() && hitRects.empty() && drawnRects.empty() && heldLast.empty() && heldNow.empty() &&
           !pointerOverUi && !fireBtnWritten && !boostBtnWritten;
}

void WriteFireButton(bool held) {
    // Writing on changes alone leaves a fireBtn set by another writer, such as the autopilot, in
    // place while no UI button changes it.
    if (held == fireBtnWritten) return;
    Input::Virtual().fireBtn = held;
    fireBtnWritten = held;
}

// Sets the input state's touch boost button held or released, only when that changes.
static void WriteBoostButton(bool held) {
    if (held == boostBtnWritten) return;
    Input::Virtual().boostBtn = held;
    boostBtnWritten = held;
}

void DrawUiControls() {
    const float s = Screen::UiScale();
    hitRects.clear();
    heldNow.clear();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##ui", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PopStyleVar(2);
    // The pad and the keyboard move between controls only in a focused window.
    if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_AnyWindow)) ImGui::SetWindowFocus();
    ImDrawList* dl = ImGui::GetWindowDrawList();

    for (const UiRect* rect : UiRect::Active()) {
        GameObject* obj = &rect->Object();
        if (!obj->ActiveInHierarchy() || obj->IsDestroying() || obj->IsPrototype()) continue;
        GameObject* parent = obj->Parent();
        if (parent && parent->GetComponent<UiRect>()) continue;  // drawn with its root
        DrawObject(dl, *obj, s);
    }
    ImGui::Dummy(ImVec2(0, 0));
    // The control the pad was on is gone (hidden, or a new scene): the next pad move starts afresh
    // from the first control instead of from an empty spot.
    ImGuiContext& g = *GImGui;
    if (g.NavWindow == ImGui::GetCurrentWindow() && g.NavId != 0 && !g.NavIdIsAlive)
        ImGui::SetNavID(0, ImGuiNavLayer_Main, 0, ImRect());
    pointerOverUi = ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive() ||
                    ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    ImGui::End();

    // A button that stopped being drawn (hidden, destroyed) is no longer held.
    for (const Ref<UiButton>& r : heldLast) {
        UiButton* b = r.Get();
        const bool still =
            std::any_of(heldNow.begin(), heldNow.end(), [b](const Ref<UiButton>& n) { return n.Get() == b; });
        if (b && !still) b->held = false;
    }
    bool fire = false, boost = false;
    for (const Ref<UiButton>& r : heldNow) {
        if (r && r->holds == Input::VirtualButton::FireBtn) fire = true;
        if (r && r->holds == Input::VirtualButton::BoostBtn) boost = true;
    }
    WriteFireButton(fire);
    WriteBoostButton(boost);
    std::swap(heldLast, heldNow);
    std::swap(drawnRects, hitRects);
    PageKeyboard::EndFrame();
    RunActions();
}

}  // namespace qd::GuiBackend
