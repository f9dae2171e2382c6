// The game's log: plain text lines at information or warning level.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qd::Log {

enum class Level { Info, Warning };

void Info(std::string_view line);
void Warning(std::string_view line);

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

}  // namespace qd::Log
