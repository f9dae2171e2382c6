#include "platform/replay/ReplayLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/core/Log.h"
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
    if (!DataFolder::IsFolder(Folder())) return {};  // never read through a link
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

namespace {

// The name for a battle begun at `date` that nothing in the folder has; "" when a hundred battles
// began in that second. Under the data folder's lock, so another copy cannot take it meanwhile.
std::string FreePath(int64_t date) {
    const std::time_t t = static_cast<std::time_t>(date);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // A number after the time keeps battles begun in the same second apart, in order.
    const std::string base = Folder() + "/" + std::string(kPrefix) + stamp + "-";
    for (int n = 1; n <= 99; ++n) {
        const std::string path = base + (n < 10 ? "0" : "") + std::to_string(n) + std::string(kSuffix);
        if (!DataFolder::Exists(path) && DataFolder::WriteProblem(path).empty()) return path;
    }
    return "";
}

// Removes the oldest replays beyond kReplaysKept, never `own`. Under the data folder's lock.
void Prune(std::string_view own) {
    const std::vector<std::string> names = Names();
    for (size_t i = 0; names.size() - i > kReplaysKept && i < names.size(); ++i) {
        if (names[i] != own) DataFolder::RemoveFile(Folder() + "/" + names[i]);
    }
}

// The replays folder, made if missing; false (with the reason) when it is not a real folder.
bool RealFolder(std::string* error) {
    if (!DataFolder::IsFolder(Folder()) && DataFolder::WriteProblem(Folder()).empty())
        DataFolder::MakeFolder(Folder());
    if (DataFolder::IsFolder(Folder())) return true;
    *error = "the replays folder " + Log::Escaped(Folder()) +
             " is not a folder of the data folder (a link or a file), so it is not written to";
    return false;
}

}  // namespace

bool Save(std::string* path, int64_t date, std::string_view bytes, std::string* error) {
    FolderLock lock(DataFolder::Path());
    if (!RealFolder(error)) return false;
    // A battle's file pruned meanwhile by another copy comes back under a name of its own.
    if (path->empty() || !DataFolder::Exists(*path)) {
        *path = FreePath(date);
        if (path->empty()) {
            *error = "too many battles began in one second";
            return false;
        }
    }
    std::string why;
    if (!DataFolder::WriteAllText(*path, bytes, &why)) {
        *error = "cannot write " + Log::Escaped(*path) + ": " + why;
        return false;
    }
    Prune(path->substr(path->rfind('/') + 1));
    return true;
}

void Tidy() {
    FolderLock lock(DataFolder::Path());
    if (!DataFolder::IsFolder(Folder())) return;
    DataFolder::RemoveTemporaries(Folder());
    Prune("");
}

}  // namespace qd::ReplayLibrary
