#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>

namespace qd::Log {
namespace {
std::mutex mutex;  // the settings writer logs from its own thread
bool quietFlag = false;
bool capturing = false;
std::vector<Entry> captured;

void Write(Level level, std::string_view line) {
    std::lock_guard lock(mutex);
    if (capturing) captured.push_back({level, std::string(line)});
    if (quietFlag) return;
    std::fprintf(stderr, "%s%.*s\n", level == Level::Warning ? "warning: " : "",
                 static_cast<int>(line.size()), line.data());
}
}  // namespace

std::string Escaped(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    out += "\\x";
                    out += kHex[u >> 4];
                    out += kHex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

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
    std::lock_guard lock(mutex);
    captured.clear();
    capturing = true;
}
const std::vector<Entry>& Captured() {
    return captured;
}
void StopCapture() {
    std::lock_guard lock(mutex);
    capturing = false;
    captured.clear();
}

}  // namespace qd::Log
