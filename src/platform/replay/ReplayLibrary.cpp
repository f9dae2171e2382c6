/*
 * Names, writes, lists and prunes the replay files in one subfolder of the data folder. No list is
 * kept in memory: List and Save both read the folder afresh through Names, and a file's place in
 * name order stands for its age. NewPath therefore has to produce names whose text order is their
 * time order.
 */
#include "platform/replay/ReplayLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/storage/Storage.h"

namespace qd::ReplayLibrary {
namespace {

constexpr std::string_view kPrefix = "replay-";
constexpr std::string_view kSuffix = ".qdr";

// The size test is strict, so at least one character must stand between prefix and suffix.
bool IsReplayName(std::string_view name) {
    return name.size() > kPrefix.size() + kSuffix.size() && name.substr(0, kPrefix.size()) == kPrefix &&
           name.substr(name.size() - kSuffix.size()) == kSuffix;
}

// The replay files' names, oldest first.
std::vector<std::string> Names() {
    std::vector<std::string> names = DataFolder::ListFiles(Folder());
    names.erase(
        std::remove_if(names.begin(), names.end(), [](const std::string& n) { return !IsReplayName(n); }),
        names.end());
    return names;  // sorted by ListFiles; the names sort by date
}

}  // namespace

std::string Folder() {
    return DataFolder::Path() + "/replays";
}

std::vector<Entry> List() {
    std::vector<Entry> entries;
    std::vector<std::string> names = Names();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        Entry e;
        e.path = Folder() + "/" + *it;
        std::string bytes;
        // ReadHeader does not compare builds, so that is done here, and only once the header has
        // been read; otherwise `problem` already holds the reader's reason.
        if (!DataFolder::ReadBytes(e.path, Replay::kMaxFileBytes, &bytes))
            e.problem = "the replay cannot be read";
        else if (Replay::Reader::ReadHeader(bytes, &e.header, &e.problem) &&
                 e.header.build != Replay::BuildId())
            e.problem = "it was recorded by another build of the game";
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string NewPath(int64_t date) {
    const std::time_t t = static_cast<std::time_t>(date);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    // UTC, fixed width and largest unit first, so text order is time order: date 0 gives
    // "19700101-000000".
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // A number after the time keeps battles begun in the same second apart, in order.
    const std::string base = Folder() + "/" + std::string(kPrefix) + stamp + "-";
    std::string path;
    for (int n = 1;; ++n) {
        // The padding makes "-09" sort before "-10".
        path = base + (n < 10 ? "0" : "") + std::to_string(n) + std::string(kSuffix);
        if (!DataFolder::Exists(path) || n >= 99) return path;
    }
}

bool Save(const std::string& path, std::string_view bytes, std::string* error) {
    if (!DataFolder::MakeFolder(Folder())) {
        *error = "cannot make the folder " + Folder();
        return false;
    }
    if (!DataFolder::WriteAllText(path, bytes)) {
        *error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    // Pruning comes after the write, so a failed save costs no older replay. With 12 files and 10
    // kept, i = 0 and 1 are removed, the two oldest.
    std::vector<std::string> names = Names();
    const std::string own = path.substr(path.rfind('/') + 1);
    for (size_t i = 0; names.size() - i > kReplaysKept && i < names.size(); ++i) {
        if (names[i] != own) DataFolder::RemoveFile(Folder() + "/" + names[i]);
    }
    return true;
}

}  // namespace qd::ReplayLibrary
