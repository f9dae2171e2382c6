/*
 * Moves the key table between memory and its text file. Read starts from the defaults and lays the
 * file's good lines over them, so it returns a complete table even when the file is missing or
 * unreadable. Read reports problems to the log, while Write hands its error text to the caller.
 */
#include "controls/KeysFile.h"

#include <vector>

#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace qd::KeysFile {

std::string Path() {
    return DataFolder::Path() + "/" + kFileName;
}

KeyBindings::Table Read(const std::string& path) {
    KeyBindings::Table table = KeyBindings::Defaults();
    if (!DataFolder::Exists(path)) {
        // Missing is the defaults; something else in its place (a folder, a link) is said once.
        const size_t slash = path.rfind('/');
        // "data/x.ini" gives "data" and a bare "x.ini" gives "."; if that folder does not exist
        // either, nothing is logged.
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
        const std::string problem = DataFolder::WriteProblem(path);
        if (!problem.empty() && DataFolder::IsFolder(folder))
            Log::Warning("the keyboard and mouse file '" + Log::Escaped(path) + "' cannot be used (" +
                         problem + "); using the default keys");
        return table;
    }
    std::string text;
    if (!DataFolder::ReadBytes(path, kMaxStoredFileBytes, &text)) {
        Log::Warning("the keyboard and mouse file '" + Log::Escaped(path) +
                     "' cannot be read (or is too large); using the default keys");
        return table;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text, start, end - start);
        // CR LF counts as one break: in "a\r\nb" end is 1 and start becomes 3, while a lone \r or
        // \n moves it by 1. At the end of the text start passes the size, which ends the loop.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    std::vector<std::string> damaged;
    KeyBindings::ApplyFileLines(lines, &table, &damaged);
    if (damaged.empty()) return table;
    std::string list;
    for (const std::string& d : damaged)
        list += (list.empty() ? "" : ", ") + d;
    // Copied before returning, because a later Write to this path holds only the table and would
    // lose the damaged lines. If the copy fails, the good lines still apply.
    const std::string aside = path + ".damaged";
    const bool kept = DataFolder::WriteAllText(aside, text);
    Log::Warning("the keyboard and mouse file '" + Log::Escaped(path) + "' has damaged lines, dropped: " +
                 list + (kept ? "; the file as it was is in '" + Log::Escaped(aside) + "'" : ""));
    return table;
}

bool Write(const std::string& path, const KeyBindings::Table& table, std::string* error) {
    return DataFolder::WriteAllText(path, KeyBindings::FileText(table), error);
}

// Has to come before ConfigureKeys::Start, which copies the table in force.
void LoadAtStart() {
    KeyBindings::SetCurrent(Read(Path()));
}

}  // namespace qd::KeysFile
