// Persistent storage: the stored settings (integers and floats by key, one file in the data folder,
// replaced atomically) and plain text files in the data folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qd {

namespace Settings {

/// Opens the settings file `path` and reads it. A missing file is an empty store. A damaged or
/// unreadable file reads as an empty store with one warning, and is moved aside (to
/// `path` + ".damaged") so that the next save does not destroy it silently.
void Open(const std::string& path);
/// The path given to Open ("" when the store lives only in memory).
const std::string& Path();
/// Forgets everything in memory and detaches from any file (tests).
void Clear();

/// The stored integer, or `defaultValue` when the key is absent or holds a float. Never writes.
int GetInt(std::string_view key, int defaultValue);
/// The stored float, or `defaultValue` when the key is absent or holds an integer. Never writes.
float GetFloat(std::string_view key, float defaultValue);
bool HasKey(std::string_view key);
void SetInt(std::string_view key, int value);
void SetFloat(std::string_view key, float value);
/// Writes the whole store to its file at once (temporary file, flush, rename). False on failure,
/// which leaves the previous file as it was.
bool Save();
/// Number of successful saves since start-up (tests use it to see that loading writes nothing).
int SaveCount();

}  // namespace Settings

namespace DataFolder {

/// The per-user data folder (created if missing). Set once at start-up.
void SetPath(std::string path);
const std::string& Path();
bool Exists(const std::string& path);
/// Every line of a text file; a line ends at LF, CR LF or CR. Empty when the file cannot be read.
std::vector<std::string> ReadAllLines(const std::string& path);
/// Creates or replaces the file with `text` in one operation (atomically). False on failure.
bool WriteAllText(const std::string& path, std::string_view text);

}  // namespace DataFolder
}  // namespace qd
