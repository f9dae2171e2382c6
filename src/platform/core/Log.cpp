// Lines go out through SDL's log, which reaches Android's logcat and the browser's console. On the
// desktop SDL's output is replaced, for the game's lines only, by one that writes them to standard
// error as they always were: the line, or "warning: " and the line. SDL's own messages (its other
// categories) keep SDL's output.
#include "platform/core/Log.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace qd::Log {
namespace {
std::mutex mutex;  // the settings writer logs from its own thread
bool quietFlag = false;
bool capturing = false;
std::vector<Entry> captured;
bool outputSet = false;

// The game's lines use SDL's application category, whose priority is Info by default (SDL_Quit
// restores that), so Info lines are never filtered out.
constexpr int kCategory = SDL_LOG_CATEGORY_APPLICATION;

#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
SDL_LogOutputFunction sdlOutput = nullptr;
void* sdlOutputData = nullptr;

void SDLCALL ToStandardError(void*, int category, SDL_LogPriority priority, const char* message) {
    if (category != kCategory) {
        if (sdlOutput) sdlOutput(sdlOutputData, category, priority, message);
        return;
    }
    std::fprintf(stderr, "%s%s\n", priority >= SDL_LOG_PRIORITY_WARN ? "warning: " : "", message);
}
#endif

/// Installs the desktop's output once; runs under `mutex`.
void SetOutput() {
    if (outputSet) return;
    outputSet = true;
#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    SDL_LogGetOutputFunction(&sdlOutput, &sdlOutputData);
    SDL_LogSetOutputFunction(ToStandardError, nullptr);
#endif
}

void Write(Level level, std::string_view line) {
    std::lock_guard lock(mutex);
    if (capturing) captured.push_back({level, std::string(line)});
    if (quietFlag) return;
    SetOutput();
    const std::string text(line.substr(0, line.find('\0')));  // printed up to a NUL, as always
    if (level == Level::Warning)
        SDL_LogWarn(kCategory, "%s", text.c_str());
    else
        SDL_LogInfo(kCategory, "%s", text.c_str());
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
void Reset() {
    StopCapture();
    quietFlag = false;
}
bool AtStart() {
    std::lock_guard lock(mutex);
    return !quietFlag && !capturing && captured.empty();
}

}  // namespace qd::Log
