/*
 * Sends log lines to standard error unless quiet, and keeps copies in memory while a capture is
 * on.
 */
#include "platform/Log.h"

#include <cstdio>

namespace qd::Log {
namespace {
bool quietFlag = false;
bool capturing = false;
std::vector<Entry> captured;

void Write(Level level, std::string_view line) {
    // Comes before the quiet check, so silenced lines are still captured.
    if (capturing) captured.push_back({level, std::string(line)});
    if (quietFlag) return;
    std::fprintf(stderr, "%s%.*s\n", level == Level::Warning ? "warning: " : "",
                 static_cast<int>(line.size()), line.data());
}
}  // namespace

void Info(std::string_view line) {
    Write(Level::Info, line);
}
void Warning(std::string_view line) {
    Write(Level::Warning, line);
}
void SetQuiet(bool quiet) {
    quietFlag = quiet;
}
void StartCapture() {
    captured.clear();
    capturing = true;
}
// Refers to the live list: later lines join it, and StopCapture empties it.
const std::vector<Entry>& Captured() {
    return captured;
}
void StopCapture() {
    capturing = false;
    captured.clear();
}

}  // namespace qd::Log
