// The keyboard and mouse bindings file, "keyboard-mouse.ini" in the data folder: the table of
// platform/input/KeyBindings.h as text (its format is there), read at start-up and written whenever
// the player changes a binding on the "Keyboard and mouse" panel. The gamepad's files are apart and
// untouched by it.
#pragma once

#include <string>

#include "platform/input/KeyBindings.h"

namespace qd::KeysFile {

inline constexpr const char* kFileName = "keyboard-mouse.ini";

/// Data folder + "/" + kFileName.
std::string Path();

/// The table a file gives: the defaults with every good line of the file over them. A missing file
/// is the defaults. Damaged lines are dropped one by one with one warning naming them, and the file
/// as it was is copied to `path` + ".damaged" before anything can write over it; a file that cannot
/// be read (not a regular file, too large) is left alone with a warning and the defaults are used.
KeyBindings::Table Read(const std::string& path);

/// Writes the table (safely: a fresh temporary file renamed over the old one, under the data folder's
/// lock). False with the reason in `*error` when it could not be written; the old file stays whole.
bool Write(const std::string& path, const KeyBindings::Table& table, std::string* error);

/// At start-up: reads the file in the data folder and puts its table in force.
void LoadAtStart();

}  // namespace qd::KeysFile
