// The floating 40 x 4 pixel health bar drawn over an AI unit or a hard point while the player aims at
// it, and the HealthBar component that scales a UI rectangle horizontally.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/gui/Gui.h"
#include "platform/gui/Ui.h"

namespace qd {

/// A plain object owned by its unit: two 2 x 2 textures built once, and the share of health left.
/// The bar follows its object by projecting it through the main camera on every draw.
class StatusBar {
  public:
    StatusBar(ObjectRef in_attachedObject, float in_yPos, Vec4 barColor, Vec4 contrastColor);
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;

    /// Share of health left, in percent; not clamped.
    void UpdateStatus(float newStatus);
    /// Draws the full bar in the bar colour and the missing share from the left in the contrast
    /// colour. Call only from a GUI pass.
    void Display() const;
    /// A hidden bar draws nothing (the HUD's target panel shows the same health).
    void SetHidden(bool hidden) { hidden_ = hidden; }
    bool Hidden() const { return hidden_; }

    float Status() const { return status; }
    float Length() const { return length; }
    float Thickness() const { return thickness; }
    const Texture2D& BarTexture() const { return barTexture; }
    const Texture2D& BarContrast() const { return barContrast; }

  private:
    Texture2D barTexture;      // 2 x 2, all pixels in the bar colour
    Texture2D barContrast;     // 2 x 2, all pixels in the contrast colour
    float thickness = 4.0f;    // height in pixels
    float length = 40.0f;      // width of the full bar in pixels
    float yPos = 0.0f;         // the top edge sits yPos / 2 pixels above the projected point
    ObjectRef attachedObject;  // the object the bar follows
    float status = 100.0f;     // percent of health left
    bool hidden_ = false;
};

/// Scales a UI rectangle horizontally by a fraction clamped to 0..1.
class HealthBar : public Component {
  public:
    Ref<UiRect> colorScale;  // the rectangle whose horizontal scale shows the fraction

    /// Before the first frame: nothing to prepare.
    void Start() override {}
    /// Sets the horizontal scale to `scaler` clamped to 0..1, keeping the vertical and depth scale.
    void UpdateBar(float scaler);
};

}  // namespace qd
