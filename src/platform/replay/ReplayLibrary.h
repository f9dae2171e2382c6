// The replays kept in the data folder: a "replays" folder holding the last kReplaysKept battles, one
// file each, named by the time the battle began so that the names sort oldest first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/replay/ReplayFile.h"

namespace qd::ReplayLibrary {

inline constexpr size_t kReplaysKept = 10;

/// The folder (inside the data folder).
std::string Folder();

struct Entry {
    std::string path;
    Replay::Header header;  // valid when `problem` is empty
    std::string problem;    // why the file cannot be played ("" when it reads)
};
/// The kept replays, newest first, each with its header (or what is wrong with it).
std::vector<Entry> List();

/// A path for a new battle's replay that began at `date` (seconds since 1970, UTC); never one that
/// is already taken.
std::string NewPath(int64_t date);

/// Writes a replay (atomically: the file is whole or as it was), then removes the oldest replays
/// beyond kReplaysKept, never `path` itself. False with a reason when it could not be written.
bool Save(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace qd::ReplayLibrary
