// The "Keyboard and mouse" panel of the main menu, beside the gamepad one: every action that the keys
// and mouse drive, each with two inputs. Clicking an input's button waits for the next key or mouse
// button, which is bound there (Escape cancels, Backspace clears it); an input already bound to
// another action moves here, and the panel says so. "Defaults" puts today's keys back; the invert
// toggle turns the mouse's vertical motion round. Every change is in force at once and written to the
// bindings file (controls/KeysFile.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"
#include "platform/input/KeyBindings.h"

namespace qd {

class ConfigureKeys : public Component {
  public:
    // --- set by the scene ------------------------------------------------------------------------
    /// One pair per action, in KeyBindings::Action order: the buttons of its main and second input.
    std::vector<std::array<Ref<UiButton>, KeyBindings::kSlots>> inputButtons;
    Ref<UiToggle> invertToggle;
    Ref<UiLabel> messageText;  // what to press, what moved, or why the file could not be written
    std::string filePath;      // the bindings file; the data folder's when left empty

    /// Before the first frame: takes the table in force and fills the panel. Must not rely on other
    /// objects' creation steps.
    void Start() override;
    /// Every frame: while waiting for an input, binds the key or mouse button that went down (not
    /// the press that made the click). Must not hold pointers across frames.
    void Update() override;

    /// The button of an action's input: wait for the next key or mouse button for it.
    void InputClick(int action, int slot);
    /// Escape on the panel: ends a wait without binding. False when nothing was waiting (the panel
    /// itself should go back).
    bool CancelCapture();
    bool Capturing() const { return capture_.has_value(); }
    /// The invert toggle changed.
    void OnInvertChange();
    /// "Defaults": today's keys and no inversion.
    void DefaultsClick();
    /// Leaving the panel: ends any wait.
    void Leave();

    const KeyBindings::Table& Table() const { return table_; }
    static constexpr const char* kPressPrompt = "Press a key or mouse button for ";
    static constexpr const char* kNothingBound = "-";

  private:
    struct Slot {
        int action = 0;
        int slot = 0;
    };
    void Bind(int input);
    /// Puts the table in force and writes the file; says so on the panel when it cannot be written.
    void Apply();
    void Refresh();
    void Say(std::string text);

    KeyBindings::Table table_ = KeyBindings::Defaults();
    std::optional<Slot> capture_;
    uint64_t captureFrame_ = 0;  // the frame count when the wait began
    int pressAtClick_ = 0;       // and the input that went down in that frame
    bool refreshing_ = false;    // the panel's controls are being filled: their handlers do nothing
};

}  // namespace qd
