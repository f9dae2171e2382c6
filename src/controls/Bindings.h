// The binding model of gamepad play: the ten game controls, each bound to a controller axis or a
// controller button, the name under which the attached controller is known, and the two
// per-controller text files (the bindings file "<controller>.ini" and the association file
// "<name>.cfg") in the data folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qd {

/// How a control is driven. Stored as a 32-bit integer.
enum class ButtonAxis : int32_t {
    Button = 0,  // a controller button (a key code)
    Axis = 1,    // a named controller axis
    Both = 2,    // either; none of the ten controls is of this kind
};

/// One binding. Its kind is fixed at construction; the other four fields may be edited in place.
class ButtonInfo {
  private:
    ButtonAxis type_;

  public:
    int32_t buttonKeyCode;     // input layer key code of the bound button, -1 for none
    std::string joystickAxis;  // input layer axis name, empty for none
    bool invertAxis;           // negate the axis value
    float scaler;              // factor applied to the axis value

    ButtonInfo(ButtonAxis inType, int32_t inKeyCode, std::string inAxis, bool inInvertAxis, float inScaler);
    ButtonAxis type() const { return type_; }
};

/// Control name to binding, in insertion order. Built with the ten controls; never grows or shrinks.
class ControlsMap {
  public:
    using Entry = std::pair<std::string, ButtonInfo>;

    /// The eleven controls with their defaults, in file order: "Pitch", "Yaw", "Roll", "Throttle" (axes),
    /// "Fire", "SwitchWeapons", "Pause", "NextTarget", "Boost", "Camera", "LastAttacker" (buttons); no
    /// axis, key code -1, no invert, scaler 1. A bindings file from before the last four simply leaves
    /// them unbound.
    ControlsMap();

    /// The binding of a control (exact, case-sensitive name), or nullptr.
    ButtonInfo* Find(std::string_view name);
    const ButtonInfo* Find(std::string_view name) const;
    /// Replaces the binding of an existing control with a new one of the same kind. False (and no
    /// change) for a name that is not a control.
    bool Replace(std::string_view name, int32_t keyCode, std::string axis, bool invert, float scaler);

    size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

  private:
    std::vector<Entry> entries_;
};

/// The control names in map (and screen) order.
inline constexpr std::string_view kControlNames[11] = {"Pitch", "Yaw",           "Roll",        "Throttle",
                                                       "Fire",  "SwitchWeapons", "Pause",       "NextTarget",
                                                       "Boost", "Camera",        "LastAttacker"};

/// The controller name: the ASCII letters and digits of the connected controllers' names run
/// together in list order, once that run holds at least 4 characters; none otherwise.
std::optional<std::string> ControllerName(const std::vector<std::string>& connectedNames);

/// Data folder + "/" + controller name + ".ini".
std::string BindingsFilePath(std::string_view controllerName);

/// A scaler as the bindings file writes it: general format, at most 7 significant digits, no trailing
/// zeros, always with a "." decimal point (1 gives "1", 0.75 gives "0.75", 0.00001 gives "1E-05").
std::string FormatScaler(float scaler);

/// The whole bindings file: one line per control, in map order, each ending with a line feed.
std::string BindingsFileText(const ControlsMap& controls);
/// Creates or replaces the bindings file. False when it could not be written.
bool WriteBindingsFile(const std::string& path, const ControlsMap& controls);
/// Applies bindings lines to a map: malformed lines and lines for unknown controls are skipped; a
/// later line for the same control wins; the kind of each control is kept.
void ApplyBindingsLines(const std::vector<std::string>& lines, ControlsMap& controls);
/// Reads the bindings file into a map. A missing file changes nothing.
void ReadBindingsFile(const std::string& path, ControlsMap& controls);

/// A small per-controller store of game input name to controller button name, kept in the data
/// folder as "<name without spaces>.cfg".
class JoystickAssociation {
  private:
    std::string joystickName_;

  public:
    std::string fileName;  // full path of the association file

    /// Logs the name, sets up the file name, and reads the file if it exists.
    explicit JoystickAssociation(std::string inJoystickName);

    const std::string& joystickName() const { return joystickName_; }
    /// The controller button mapped to a game input, or the empty text.
    std::string GetAssociatedButton(std::string_view gameInputButton) const;
    /// Maps a game input to a controller button (replacing in place or appending) and saves the file.
    void SetButtonAssociation(std::string joystickButton, std::string gameInputButton);
    /// Writes the whole file: "joystick_name=<name>", then one "input=button" line per entry.
    void SaveFile();

    /// The file name part for a controller name: spaces removed, and anything that could leave the
    /// data folder (path separators, "..", control characters, reserved characters) dropped.
    static std::string SafeFileStem(std::string_view joystickName);

  private:
    std::vector<std::pair<std::string, std::string>> joystickAssociations;
};

}  // namespace qd
