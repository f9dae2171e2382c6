// The keyboard and mouse bindings: which keys and mouse buttons drive each action of keyboard-and-mouse
// play, and whether the mouse's vertical motion is inverted. The window's input
// (platform/sdl/InputSdl.cpp) reads keys and mouse buttons through this table only, and writes the
// actions it finds into the input state, which is what the game reads and a replay records. The table
// in force is the defaults until the game sets the player's own (the bindings file, controls/).
//
// An input is a key's scancode (the USB usage numbers that SDL's scancodes are), or kMouse plus a mouse
// button (1 left, 2 middle, 3 right, 4 and 5 the side buttons); 0 is none. Escape and a phone's back
// key are never bound: they always go back (and pause a battle).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::KeyBindings {

enum class Action : uint8_t {
    Forward,
    Back,
    StrafeLeft,
    StrafeRight,
    RollLeft,
    RollRight,
    Fire,
    SwitchWeapon,
    NextTarget,
    LastAttacker,
    Pause,
    Camera,
    Boost,
    ThrottleStop,
};
inline constexpr int kActionCount = 14;
/// Inputs per action: a main one and a second.
inline constexpr int kSlots = 2;

inline constexpr int kNone = 0;
inline constexpr int kMouse = 1000;  // kMouse + button number
inline constexpr int kMouseButtons = 5;
inline constexpr int kScancodes = 512;  // key inputs are 1 .. kScancodes - 1

/// The scancodes the defaults and the back keys use.
namespace Code {
inline constexpr int A = 4, C = 6, D = 7, E = 8, Q = 20, R = 21, S = 22, T = 23, W = 26, X = 27;
inline constexpr int P = 19;
inline constexpr int Escape = 41;
inline constexpr int Right = 79, Left = 80, Down = 81, Up = 82;
inline constexpr int AcBack = 270;
inline constexpr int LeftCtrl = 224, LeftShift = 225;
inline constexpr int MouseLeft = kMouse + 1, MouseMiddle = kMouse + 2, MouseRight = kMouse + 3;
}  // namespace Code

struct Table {
    std::array<std::array<int, kSlots>, kActionCount> inputs{};
    bool invertMouseY = false;  // moving the mouse up pitches the nose down
    bool operator==(const Table&) const = default;
};

/// Today's keys: W/S and Up/Down forward and back, A/D and Left/Right strafe, Q/E roll, the left
/// mouse button and Left Ctrl fire, the right mouse button switches weapon, T next target, R last
/// attacker, Escape pause, C camera, Left Shift boost, X stops the cruise throttle; the mouse not
/// inverted.
Table Defaults();
/// The table in force (the defaults at start).
const Table& Current();
void SetCurrent(const Table& table);

/// The panel's name of an action ("Strafe left").
std::string_view ActionLabel(Action action);
/// The file's name of an action ("StrafeLeft").
std::string_view ActionKey(Action action);
/// An input's name ("W", "Left Ctrl", "Mouse left"; "Key 100" for a key without a name; "" for none).
std::string InputName(int input);
/// The input a name gives, or nullopt for a name that is not one ("" gives kNone).
std::optional<int> InputFromName(std::string_view name);
/// Whether an input may be bound: a key or mouse button in range, and not a back key.
bool Bindable(int input);
/// The action (and slot) other than (`action`, `slot`) that `input` is bound to, if any.
struct Use {
    Action action;
    int slot;
};
std::optional<Use> UsedBy(const Table& table, int input, Action action, int slot);

/// The bindings file's text: a header, one "Action=main,second" line per action (an empty name for
/// none), then "InvertMouseY=True" or "False". Each line ends with a line feed.
std::string FileText(const Table& table);
/// Applies a file's lines over `table`: each damaged line (not a known action, an unknown input, a
/// bad invert value, an input that cannot be bound) leaves its action as it was and is described in
/// `damaged` ("line 3 'Fire=Banana'"); the header is optional. A later line for an action wins.
void ApplyFileLines(const std::vector<std::string>& lines, Table* table, std::vector<std::string>* damaged);

/// Start-of-process state: the defaults in force (tests, between cases).
void Reset();
bool AtStart();

}  // namespace qd::KeyBindings
