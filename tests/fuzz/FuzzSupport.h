// What the fuzzers share: a property check that stops the run with the input kept, a private scratch
// folder, and the input cut into pieces.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

/// A property the input broke: says which, then aborts, so libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                                             \
    do {                                                                                                  \
        if (!(condition)) {                                                                               \
            std::fprintf(stderr, "fuzz: property failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                                 \
        }                                                                                                 \
    } while (0)

namespace qd::fuzz {

/// A folder of this process's own for the files a harness writes, removed at exit: in memory
/// (/dev/shm) where there is one, as the game's writes go to the disk with a flush each, else in
/// $TMPDIR or /tmp. Several fuzzing processes at once each get their own.
inline const std::string& ScratchFolder() {
    // Never destroyed, so that the removal at exit can still name it.
    static const std::string& folder = *[] {
        const char* tmp = std::getenv("TMPDIR");
        std::error_code ec;
        const std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm"
                                 : tmp && *tmp                                 ? tmp
                                                                               : "/tmp";
        auto* pattern = new std::string(base + "/quadrant-fuzz-XXXXXX");
        if (!::mkdtemp(pattern->data())) {
            std::perror("fuzz: cannot make a scratch folder");
            std::abort();
        }
        std::atexit([] {
            std::error_code removeError;
            std::filesystem::remove_all(ScratchFolder(), removeError);
        });
        return pattern;
    }();
    return folder;
}

/// Writes `bytes` to `path` as they are (no temporary file, no flush to disk: scratch only).
inline void WriteScratchFile(const std::string& path, std::string_view bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror("fuzz: cannot write a scratch file");
        std::abort();
    }
}

/// The whole of a file, for reading back what the game wrote.
inline std::string ReadScratchFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

/// The input cut at every `separator` (empty pieces kept).
inline std::vector<std::string> Pieces(std::string_view bytes, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t at = bytes.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(bytes.substr(start));
            return pieces;
        }
        pieces.emplace_back(bytes.substr(start, at - start));
        start = at + 1;
    }
}

/// True when `text` is one line fit for a message: not empty, no control characters at all.
inline bool OneLine(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

}  // namespace qd::fuzz
