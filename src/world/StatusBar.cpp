/*
 * Keeps a percentage through UpdateStatus and turns it into two overlaid flat-coloured rectangles
 * at the next Display, and separately applies a clamped fraction to the horizontal scale of a UI
 * rectangle.
 */
#include "world/StatusBar.h"

#include <algorithm>

#include "platform/core/Screen.h"
#include "platform/render/Render.h"

namespace qd {
namespace {

void Fill(Texture2D& texture, Vec4 color) {
    texture.SetPixel(0, 0, color);
    texture.SetPixel(1, 0, color);
    texture.SetPixel(0, 1, color);
    texture.SetPixel(1, 1, color);
    texture.Apply();
}

}  // namespace

StatusBar::StatusBar(ObjectRef in_attachedObject, float in_yPos, Vec4 barColor, Vec4 contrastColor)
    : barTexture(2, 2), barContrast(2, 2), yPos(in_yPos), attachedObject(in_attachedObject) {
    Fill(barTexture, barColor);
    Fill(barContrast, contrastColor);
}

void StatusBar::UpdateStatus(float newStatus) {
    status = newStatus;
}

void StatusBar::Display() const {
    GameObject* object = attachedObject.Get();
    Camera* camera = Camera::Main();
    if (!object || !camera || hidden_) return;

    // At status 75 and length 40 this is 25 * 40 / 100 = 10 pixels.
    float missing = (100.0f - status) * length / 100.0f;
    Vec3 p = camera->WorldToScreenPoint(object->Position());
    float left = p.x - length * 0.5f;
    // Screen points count upward from the bottom edge, GUI rectangles downward from the top, so y
    // is flipped here.
    float top = static_cast<float>(Screen::Height()) - p.y - yPos * 0.5f;
    Gui::DrawTexture(GuiRect{left, top, length, thickness}, barTexture);
    // Drawn second so that it covers the left end of the full bar.
    Gui::DrawTexture(GuiRect{left, top, missing, thickness}, barContrast);
}

void HealthBar::UpdateBar(float scaler) {
    UiRect* rect = colorScale.Get();
    if (!rect) return;
    rect->scale.x = std::clamp(scaler, 0.0f, 1.0f);
}

}  // namespace qd
