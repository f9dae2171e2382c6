// The game's log: plain text lines at information or warning level, through SDL's log (logcat on
// Android, the console in a browser; standard error on the desktop, as "warning: ..." for warnings).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qd::Log {

enum class Level { Info, Warning };

void Info(std::string_view line);
void Warning(std::string_view line);

/// A value from outside (a command-line argument, a controller's name, a file's line) made safe to
/// quote in a one-line message: control characters and the backslash come out as escapes ("\n",
/// "\t", "\x1b", "\\"), every other byte as it is.
std::string Escaped(std::string_view value);

/// Lines go to standard error unless quiet; tests may also keep them for inspection.
void SetQuiet(bool quiet);
void StartCapture();
struct Entry {
    Level level;
    std::string text;
};
/// The lines logged since StartCapture (the capture stays on until StopCapture).
const std::vector<Entry>& Captured();
void StopCapture();
/// Start-of-process state: not quiet, nothing captured (tests, between cases).
void Reset();
bool AtStart();

}  // namespace qd::Log
