// Retained UI controls, placed by scene code as components on objects and drawn through Dear ImGui
// each frame. An object's active flag shows or hides it with its children. Setting a control's value
// from code raises its change event (when the value changes), which calls the bound handler, exactly
// as operating it by touch, mouse or gamepad does.
//
// Layout: every control object carries a UiRect. Rects are placed inside their parent's rect (the
// screen for a root) by anchor, pivot and offset, in reference pixels scaled by Screen::UiScale().
// Screen positions are pixels from the bottom left.
//
// Drawing (platform/gui/UiDraw.cpp): every active object with a UiRect whose parent has none is a root;
// roots are drawn in creation order, each hierarchy parent first, and on one object the panel and
// image come first, then the control, then the label. Sizes are reference pixels times the UI scale,
// so a control of 64 reference pixels is about a thumb wide on a phone. Touch, mouse and gamepad
// (ImGui navigation: d-pad or stick to move, A to press) operate the controls; operating one calls
// the same Click/SetValue/SetIsOn/SetText that code calls, so the bound handler runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"

namespace qd {

class UiRect : public Component {
  public:
    Vec2 anchor{0.5f, 0.5f};   // point of the parent rect: (0, 0) bottom left, (1, 1) top right
    Vec2 pivot{0.5f, 0.5f};    // point of this rect that sits at the anchor plus offset
    Vec2 offset{0.0f};         // reference pixels
    Vec2 size{100.0f, 40.0f};  // reference pixels
    Vec2 scale{1.0f, 1.0f};    // stretches the rect about its pivot (health bars)

    struct Box {
        float x = 0, y = 0, width = 0, height = 0;  // pixels, bottom-left origin
    };
    /// The rect on screen now, from the parents' rects and the screen size.
    Box ScreenBox() const;
    /// Moves the rect so its pivot sits at a screen point (pixels from the bottom left).
    void SetScreenPosition(Vec2 screenPoint);

    /// Platform steps: a rect active in the hierarchy is listed for drawing; must not be called by
    /// game code.
    void OnEnable() override;
    void OnDisable() override;
    /// The rects active now, in the order they were first enabled (their objects' creation order for
    /// anything a scene builds), so the window draws the UI without walking the whole scene; those
    /// brought to the front come after all others, in the order they were brought there.
    static const std::vector<UiRect*>& Active();
    /// Draws this rect over every rect not in front, whenever those are first enabled (a card that
    /// covers the whole screen). Call on each of the card's rects, parent first, when it is built.
    void BringToFront();

  private:
    uint64_t order_ = 0;  // when first enabled; 0 before
};

/// A new object carrying a UiRect placed by anchor, pivot, offset and size (a child of `parent`
/// when given): the start of every control a layout builds.
GameObject* UiNode(const char* name, GameObject* parent, Vec2 anchor, Vec2 pivot, Vec2 offset, Vec2 size);

/// The sound every UiButton plays when it clicks, at `gain` (none until the game sets one).
void SetButtonClickSound(Audio::SoundId sound, float gain);

/// Start-of-process state of what the controls share (no click sound, no operation hook, creation
/// order from 1). Tests, between cases, once the World holds no object.
void ResetUiShared();
bool UiSharedAtStart();

/// A filled background for a group of controls.
class UiPanel : public Component {
  public:
    Vec4 color{0.04f, 0.06f, 0.10f, 0.82f};
    float rounding = 12.0f;
    Vec4 borderColor{0.35f, 0.55f, 0.85f, 0.6f};
};

class UiLabel : public Component {
  public:
    enum class Align { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };
    std::string text;
    float fontSize = 26.0f;  // reference pixels
    Vec4 color{1.0f};
    Align align = Align::Left;
    VAlign valign = VAlign::Middle;  // lines wrap at the rect's width and sit in it by this
    bool shadow = true;
    /// A rim round every glyph in this colour (its alpha times the text's), in place of the shadow,
    /// so the text reads over any background; none while its alpha is 0.
    Vec4 outline{0.0f};
    void SetText(std::string t) { text = std::move(t); }
    const std::string& Text() const { return text; }
};

class UiImage : public Component {
  public:
    Vec4 color{1.0f};
    const Texture2D* texture = nullptr;  // none: a flat rectangle
    bool round = false;                  // drawn as a disc (joystick knob, icons)
    float rounding = 0.0f;
};

/// A button clicks when a press that began on it is released on it. A button that `holds` a virtual
/// input button holds it while held: with VirtualButton::FireBtn, Input::GetButton("FireBtn") is true.
class UiButton : public Component {
  public:
    std::string label;
    float fontSize = 28.0f;
    Vec4 color{0.14f, 0.28f, 0.50f, 0.92f};
    Vec4 textColor{1.0f};
    float rounding = 12.0f;  // reference pixels
    std::function<void()> onClick;
    /// Presses the button (what a tap, click or gamepad press does).
    void Click();
    /// Held while a finger is on it, or the mouse or a gamepad holds it down (set by the window).
    bool held = false;
    /// The virtual input button this one holds while it is held (none: it only clicks).
    Input::VirtualButton holds = Input::VirtualButton::None;
    /// False for a tap area over something the game draws itself: it clicks, and draws nothing.
    bool drawn = true;
    /// Where the press that last clicked it was let go, GUI pixels from the top left (its centre for
    /// a gamepad's or keyboard's press). Set by the window before `onClick` runs.
    Vec2 clickPoint{0.0f};
};

class UiSlider : public Component {
  public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    bool vertical = false;
    Vec4 fillColor{0.30f, 0.72f, 1.0f, 1.0f};  // the track's part from the minimum to the value
    std::function<void()> onValueChanged;

    float Value() const { return value_; }
    /// Clamps to the range (and rounds when whole numbers), then raises the change event if the
    /// value changed.
    void SetValue(float v);

  private:
    float value_ = 0.0f;
};

/// A check box with its label to the right; a tap or click anywhere on the rect flips it.
class UiToggle : public Component {
  public:
    std::string label;
    float fontSize = 26.0f;
    Vec4 checkColor{0.30f, 0.72f, 1.0f, 1.0f};
    std::function<void()> onValueChanged;

    bool IsOn() const { return on_; }
    /// Raises the change event if the state changed.
    void SetIsOn(bool on);

  private:
    bool on_ = false;
};

class UiInputField : public Component {
  public:
    std::string placeholder;  // shown greyed while the text is empty
    float fontSize = 26.0f;
    std::function<void()> onValueChanged;
    std::function<void()> onSubmit;  // Enter (or the phone keyboard's done key) while editing

    const std::string& Text() const { return text_; }
    void SetText(std::string t);

  private:
    std::string text_;
};

class UiDropdown : public Component {
  public:
    std::vector<std::string> options;
    float fontSize = 26.0f;
    std::function<void()> onValueChanged;

    int Value() const { return value_; }
    /// Clamps to the options and raises the change event if the index changed.
    void SetValue(int index);

  private:
    int value_ = 0;
};

/// A control operated by the player (a tap, a click, a drag, a gamepad press), as a replay records it.
struct UiOperation {
    enum class Kind : uint8_t { Click, Slider, Toggle, Text, Submit, Dropdown };
    Kind kind = Kind::Click;
    GameObject* object = nullptr;
    float number = 0.0f;    // Slider: the new value
    int index = 0;          // Toggle: 1 on, 0 off; Dropdown: the option
    std::string_view text;  // Text: the field's new text
    Vec2 point{0.0f};       // Click: where the press landed (the button's clickPoint)
};
/// Sees every control the player operates just before its handler runs; returning false drops the
/// operation (the battle's own buttons while a replay plays). Runs between frames: touch clicks
/// before the world steps, the rest after the draw. Must not create or destroy objects.
using UiOperationHook = std::function<bool(const UiOperation&)>;
void SetUiOperationHook(UiOperationHook hook);
/// The window's side: true when the operation may go ahead (no hook, or the hook lets it).
bool UiOperationAllowed(const UiOperation& operation);
/// Operates a control as the player's operation did, so its handler runs (a replay pressing the
/// recorded battle's buttons). Does nothing when the object has no control of that kind.
void OperateUi(const UiOperation& operation);

}  // namespace qd
