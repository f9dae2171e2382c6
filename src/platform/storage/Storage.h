// Persistent storage: the stored settings (integers and floats by key, one file in the data folder,
// replaced atomically by a writer in the background) and plain text files in the data folder.
//
// The settings file is one header line and one "int KEY=VALUE" or "float KEY=VALUE" line per key.
// Every write goes to a fresh temporary file created exclusively beside the target, is flushed to the
// disk and renamed over the target, with the data folder locked, so that the file on disk is always
// one whole version, even with several copies of the game sharing a folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qd {

/// The largest settings or data-folder file read; a bigger one is damaged (ours are a few hundred
/// bytes).
inline constexpr long kMaxStoredFileBytes = 1 << 20;

namespace Settings {

/// Decides whether a stored value may be used: the game's keys have types and ranges. Called on the
/// loading thread for every line read from the file and for every one-run value; must not block.
using ValueRule = bool (*)(std::string_view key, bool isFloat, double value);
/// The rule applied to values from outside the game (the file, the command line). Without one, every
/// finite value is taken.
void SetValueRule(ValueRule rule);
/// True when `value` is finite and the rule takes it.
bool ValueAllowed(std::string_view key, bool isFloat, double value);

/// Opens the settings file `path` and reads it. A missing file is an empty store. Every well-formed
/// line is kept; damaged lines (not a setting, a value that is not finite or is outside its range)
/// are dropped with one warning naming them, and the file as it was is copied to `path` +
/// ".damaged". A file that is not a regular file, or is larger than kMaxStoredFileBytes, is not read
/// (one warning); a large one is moved aside to `path` + ".damaged".
void Open(const std::string& path);
/// The path given to Open ("" when the store lives only in memory).
const std::string& Path();
/// Waits for pending saves, then forgets everything in memory and detaches from any file (tests).
void Clear();

/// The value for this run (a one-run value when there is one, else the stored value), or
/// `defaultValue` when the key is absent or holds the other type. Never writes.
int GetInt(std::string_view key, int defaultValue);
float GetFloat(std::string_view key, float defaultValue);
bool HasKey(std::string_view key);
/// Stores a value (the next Save writes it) and ends any one-run value of the key. A float that is
/// not finite is refused and leaves the store as it was.
void SetInt(std::string_view key, int value);
void SetFloat(std::string_view key, float value);
/// A value for this run only (the command line's --set): read like a stored value, never saved.
void SetRunInt(std::string_view key, int value);
void SetRunFloat(std::string_view key, float value);

/// Asks for the stored values to be written to the file. Returns at once: the writing happens on
/// the writer's thread. Only keys set since the last save are written over the file's present
/// contents, so another copy of the game's saves are kept. A failure is warned about once per cause.
void Save();
/// Waits until every save asked for so far is on disk. False when the last write failed. Call before
/// a clean exit and when the app goes to the background.
bool Flush();
/// Save, then Flush.
bool SaveNow();
/// Number of saves asked for since start-up (tests use it to see that loading writes nothing).
int SaveCount();
/// A replay playing: from BeginSandbox to EndSandbox the store starts empty (every key reads as its
/// default until set), values set stay in memory, Save writes nothing, and EndSandbox puts back the
/// store as it was, one-run values included, so a replay's battle can never change a stored setting.
void BeginSandbox();
void EndSandbox();
bool Sandboxed();
/// Makes every write fail with `error` (an errno value), as a full or read-only disk would, until
/// called with 0 (tests).
void FailWrites(int error);
/// Makes `key` a record: a save keeps the file's value of it when that is larger than this run's,
/// together with the file's values of `details` (how that record was made), so that a copy of the
/// game sharing the data folder never loses a higher record another copy saved. Set at start-up.
void KeepLargest(std::string key, std::vector<std::string> details);
/// Start-of-process state: Clear, and no value rule, no records, no failing writes, the save count at 0.
/// Tests, between cases.
void Reset();
bool AtStart();

}  // namespace Settings

/// Holds a folder's lock for as long as it lives. Every copy of the game takes the data folder's
/// around each write in it (the settings, the replays, controller files), so that one copy's choice
/// of a name or read-merge-write is never interleaved with another's. Never take the same folder's
/// twice in one thread: the second would wait for the first. Where the file system has no locks the
/// write goes ahead without one.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    /// Makes a rename in the folder durable.
    void SyncFolder() const;

  private:
    int fd_;
};

// Files are never opened through a link, and only regular files are read: a link, a FIFO or a device
// planted in the data folder is neither read nor written through.
namespace DataFolder {

/// The per-user data folder (created if missing). Set once at start-up.
void SetPath(std::string path);
const std::string& Path();
/// The path back at start-up's "." (tests, between cases).
void Reset();
/// True for a regular file (a link does not count).
bool Exists(const std::string& path);
/// True when `path` is a folder itself, not a link to one.
bool IsFolder(const std::string& path);
/// Every line of a text file; a line ends at LF, CR LF or CR. Empty when the file cannot be read, is
/// not a regular file or is larger than kMaxStoredFileBytes.
std::vector<std::string> ReadAllLines(const std::string& path);
/// Why no file can be written at `path`, as a phrase ("no such folder", "it is a link"), or "" when
/// one can: its folder exists and `path` is missing or a regular file. A folder, a link, a FIFO or a
/// device there would be replaced or written through, so they are refused.
std::string WriteProblem(const std::string& path);
/// Creates or replaces the file with `text` in one operation (atomically, as the settings are), under
/// its folder's lock. False on failure (with the reason in `*error` when given), which leaves the
/// previous file as it was; a target that WriteProblem refuses is never touched.
bool WriteAllText(const std::string& path, std::string_view text, std::string* error = nullptr);
/// The whole file as bytes when it is a regular file of at most `maxBytes`; false otherwise (missing,
/// unreadable, a link, not a regular file, too large), with `*out` empty.
bool ReadBytes(const std::string& path, long maxBytes, std::string* out);
/// Creates a folder (and its parents) if missing; false when it cannot be made.
bool MakeFolder(const std::string& path);
/// The names of the regular files directly in a folder (not links), sorted; empty when it cannot be
/// read.
std::vector<std::string> ListFiles(const std::string& folder);
/// Removes a file; false when it could not be removed (a missing file counts as removed).
bool RemoveFile(const std::string& path);
/// Removes the temporary files that a copy of the game killed mid-write left in `folder`. Only under
/// the lock that the folder's writers take, so that no write is under way.
void RemoveTemporaries(const std::string& folder);

}  // namespace DataFolder
}  // namespace qd
