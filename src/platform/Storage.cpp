/*
 * Keeps typed settings in an in-memory map and reads and writes them as a text file, one "type
 * key=value" line each under a fixed header. Open must come before Save for anything to reach
 * disk; the getters and setters touch only the map. Settings::Save and DataFolder::WriteAllText
 * share WriteAtomically, which fills a temporary file and renames it over the target. The state is
 * file-wide and has no locking.
 */
#include "platform/Storage.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Log.h"

namespace qd {
namespace {

using Value = std::variant<int, float>;
// The transparent comparator lets find take a string_view without building a string.
std::map<std::string, Value, std::less<>> store;
std::string settingsPath;
int saves = 0;
std::string dataPath = ".";

constexpr std::string_view kHeader = "# Quadrant settings 1";

// Parses "int KEY=VALUE" or "float KEY=VALUE"; keys may hold spaces but no '=' or line break.
bool ParseLine(std::string_view line, std::string* key, Value* value) {
    const size_t space = line.find(' ');
    // The type ends at the first space and the value starts after the last '=', so "int Music
    // Volume=5" splits into int, "Music Volume" and 5.
    const size_t eq = line.rfind('=');
    // The last test rejects an empty key: in "int =5" the space is at 3 and the '=' at 4.
    if (space == std::string_view::npos || eq == std::string_view::npos || eq <= space + 1) return false;
    const std::string_view type = line.substr(0, space);
    const std::string_view k = line.substr(space + 1, eq - space - 1);
    const std::string_view v = line.substr(eq + 1);
    if (k.empty() || v.empty()) return false;
    if (type == "int") {
        int i = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), i);
        // The whole value must be consumed, so "12x" fails, as does a number too large for an int.
        if (ec != std::errc() || p != v.data() + v.size()) return false;
        *value = i;
    } else if (type == "float") {
        float f = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
        if (ec != std::errc() || p != v.data() + v.size()) return false;
        *value = f;
    } else {
        return false;
    }
    key->assign(k);
    return true;
}

// to_chars ignores the locale, so the decimal point is the one from_chars expects in ParseLine;
// 0.5 becomes "0.5".
std::string FormatFloat(float f) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f);  // shortest text that reads back exactly
    return std::string(buf, p);
}

bool WriteAtomically(const std::string& path, std::string_view text) {
    // Lies beside the target, because rename cannot move a file across file systems.
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    // write may accept only part of the text, so the loop goes on from the bytes already done; a
    // call interrupted by a signal is simply repeated.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Replaces the old file in one step: a reader finds either the old text or the complete new
    // one.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

namespace Settings {

void Open(const std::string& path) {
    store.clear();
    // Set before any reading, so a later Save goes to this path even when the file is missing or
    // damaged.
    settingsPath = path;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    bool damaged = !in;
    if (in) {
        buffer << in.rdbuf();
        damaged = in.bad();
    }
    // Filled apart from the store and moved in at the end, so one bad line leaves the store empty
    // and not half loaded.
    std::map<std::string, Value, std::less<>> read;
    if (!damaged) {
        std::string line;
        bool first = true;
        while (std::getline(buffer, line)) {
            // getline splits at LF only, so the CR of a CR LF ending is removed here.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (first) {
                first = false;
                if (line != kHeader) {
                    damaged = true;
                    break;
                }
                continue;
            }
            if (line.empty()) continue;
            std::string key;
            Value value;
            if (!ParseLine(line, &key, &value)) {
                damaged = true;
                break;
            }
            // When a key appears twice, the later line wins.
            read[key] = value;
        }
        if (first) damaged = true;  // an empty file is not one we wrote
    }
    if (damaged) {
        const std::string aside = path + ".damaged";
        std::filesystem::rename(path, aside, ec);
        Log::Warning("settings file " + path + " is damaged; using defaults" +
                     (ec ? std::string(" (could not move it aside: ") + ec.message() + ")"
                         : " (kept as " + aside + ")"));
        return;
    }
    store = std::move(read);
}

const std::string& Path() {
    return settingsPath;
}

void Clear() {
    store.clear();
    settingsPath.clear();
}

int GetInt(std::string_view key, int defaultValue) {
    auto it = store.find(key);
    // No conversion between types: a key stored as the float 2.0 gives the default here, not 2.
    if (it == store.end() || !std::holds_alternative<int>(it->second)) return defaultValue;
    return std::get<int>(it->second);
}

float GetFloat(std::string_view key, float defaultValue) {
    auto it = store.find(key);
    if (it == store.end() || !std::holds_alternative<float>(it->second)) return defaultValue;
    return std::get<float>(it->second);
}

bool HasKey(std::string_view key) {
    return store.find(key) != store.end();
}

void SetInt(std::string_view key, int value) {
    // Replaces the type along with the value: after SetInt on a key that held a float, GetFloat
    // returns its default.
    store.insert_or_assign(std::string(key), Value(value));
}
void SetFloat(std::string_view key, float value) {
    store.insert_or_assign(std::string(key), Value(value));
}

bool Save() {
    // With no file attached, saving has nothing to write, but it still counts as a success in
    // SaveCount.
    if (settingsPath.empty()) {
        ++saves;
        return true;
    }
    std::string text(kHeader);
    text += '\n';
    // The map is ordered, so lines come out sorted by key and the same settings give the same
    // text.
    for (const auto& [key, value] : store) {
        if (std::holds_alternative<int>(value)) {
            text += "int " + key + "=" + std::to_string(std::get<int>(value)) + "\n";
        } else {
            text += "float " + key + "=" + FormatFloat(std::get<float>(value)) + "\n";
        }
    }
    if (!WriteAtomically(settingsPath, text)) {
        Log::Warning("could not save settings to " + settingsPath + ": " + std::strerror(errno));
        return false;
    }
    ++saves;
    return true;
}

int SaveCount() {
    return saves;
}

}  // namespace Settings

namespace DataFolder {

void SetPath(std::string path) {
    // "/data//" becomes "/data", while the size check keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    dataPath = std::move(path);
    std::error_code ec;
    std::filesystem::create_directories(dataPath, ec);
}

const std::string& Path() {
    return dataPath;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // A directory gives false, and so does an error while asking, since the error_code overload
    // does not throw.
    return std::filesystem::is_regular_file(path, ec);
}

std::vector<std::string> ReadAllLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    if (!in) return lines;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            // Pushed even when empty, so blank lines keep their place: "a\n\nb" gives "a", "" and
            // "b".
            lines.push_back(current);
            current.clear();
            // Skips the LF of a CR LF pair, which would otherwise add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    // Keeps a last line that has no line ending; a text that ends in one gains no extra empty
    // line.
    if (!current.empty()) lines.push_back(current);
    return lines;
}

bool WriteAllText(const std::string& path, std::string_view text) {
    return WriteAtomically(path, text);
}

}  // namespace DataFolder
}  // namespace qd
