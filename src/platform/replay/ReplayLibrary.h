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

/// Writes a battle's replay (atomically: the file is whole or as it was) under the data folder's
/// lock. A battle's first write (`*path` empty) takes the first name for `date` (seconds since
/// 1970, UTC) that no file has and sets `*path`, so that copies of the game sharing the data folder
/// never write over each other's battles; its later writes replace `*path`. Then the oldest replays
/// beyond kReplaysKept are removed, never `*path` itself. False with a one-line reason when it could
/// not be written: the disk refused, or `replays` is not a folder of the data folder (a link out of
/// it is never written through).
bool Save(std::string* path, int64_t date, std::string_view bytes, std::string* error);

/// Start-up, under the data folder's lock: removes what a copy of the game killed mid-write left in
/// the replays folder (its temporary files, a replay beyond kReplaysKept). Touches nothing when
/// `replays` is not a real folder.
void Tidy();

}  // namespace qd::ReplayLibrary
