// Index:
//   [files]     reading a small regular file; the data-folder lock; the atomic replace
//   [lasting]   the browser's copy of the data folder in IndexedDB
//   [writer]    the background thread that writes the settings (in the browser, the game's own)
//   [Settings]  the store: stored and one-run values, open, get, set, save
//   [DataFolder]
#include "platform/storage/Storage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/core/Log.h"
#include "platform/storage/SettingsText.h"

namespace qd {
namespace {

using Value = SettingsText::Value;
using ValueMap = SettingsText::Values;

// Temporary files are made beside their target under this short prefix, so that a target's name of
// any allowed length still leaves room for them.
constexpr std::string_view kTempPrefix = "." ENGINE_APP_ID "-tmp-";

// --- [files] ---------------------------------------------------------------------------------------

enum class ReadResult { Ok, Missing, NotRegular, TooLarge, Unreadable };

// Reads a regular file of at most kMaxStoredFileBytes. A link, a FIFO or a device is never read (the
// non-blocking open keeps a FIFO from hanging the game), and a large file is not read past the limit.
ReadResult ReadFileUpTo(const std::string& path, long maxBytes, std::string* out) {
    out->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        // A link is refused by the open itself (ELOOP).
        return errno == ELOOP ? ReadResult::NotRegular : ReadResult::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::NotRegular;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return ReadResult::Unreadable;
        }
        if (n == 0) break;
        out->append(buf, static_cast<size_t>(n));
        if (out->size() > static_cast<size_t>(maxBytes)) {  // it grew while we read
            ::close(fd);
            out->clear();
            return ReadResult::TooLarge;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
}

ReadResult ReadSmallFile(const std::string& path, std::string* out) {
    return ReadFileUpTo(path, kMaxStoredFileBytes, out);
}

std::string ParentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::atomic<int> injectedFailure{0};  // tests: the errno every write fails with, 0 for none

bool InjectedFailure() {
    const int e = injectedFailure.load();
    if (e == 0) return false;
    errno = e;
    return true;
}

// Writes `text` to a new temporary file created exclusively in `path`'s folder (so a link planted
// there is never followed, and two writers never share a file), flushes it to the disk and renames it
// over `path`. The caller holds the folder's lock. On failure errno tells why, `path` is as it was and
// no temporary file is left.
bool ReplaceFile(const std::string& path, std::string_view text, const FolderLock& lock) {
    if (InjectedFailure()) return false;
    std::string temp = ParentFolder(path) + "/" + std::string(kTempPrefix) + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    auto fail = [&] {
        const int e = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = e;
        return false;
    };
    if (::fchmod(fd, 0644) != 0) return fail();
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail();
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return fail();
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return false;
    }
    lock.SyncFolder();
    return true;
}

// The kind of what is at `path`, the path itself and not what a link there points to.
enum class Kind { Missing, File, Folder, Link, Other, Unknown };

Kind KindOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Unknown;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    if (S_ISLNK(st.st_mode)) return Kind::Link;
    return Kind::Other;
}

// Records: keys whose larger value wins over another copy's save (the high score), each with the keys
// that describe how it was made. Set at start-up, read by the writer.
struct RecordRule {
    std::string key;
    std::vector<std::string> details;
};
std::mutex recordRulesMutex;
std::vector<RecordRule> recordRules;

bool Larger(const Value& a, const Value& b) {
    if (std::holds_alternative<int>(a) && std::holds_alternative<int>(b))
        return std::get<int>(a) > std::get<int>(b);
    if (std::holds_alternative<float>(a) && std::holds_alternative<float>(b))
        return std::get<float>(a) > std::get<float>(b);
    return false;
}

bool NoRecords() {
    std::lock_guard lock(recordRulesMutex);
    return recordRules.empty();
}

// Drops from `changed` every record that `file` holds a larger value of, and that record's details,
// so the file keeps the higher record whole.
void KeepLargerRecords(const ValueMap& file, ValueMap* changed) {
    std::lock_guard lock(recordRulesMutex);
    for (const RecordRule& rule : recordRules) {
        const auto mine = changed->find(rule.key);
        const auto theirs = file.find(rule.key);
        if (mine == changed->end() || theirs == file.end() || !Larger(theirs->second, mine->second)) continue;
        changed->erase(mine);
        for (const std::string& detail : rule.details) {
            if (auto it = changed->find(detail); it != changed->end()) changed->erase(it);
        }
    }
}

// --- [lasting] -------------------------------------------------------------------------------------

#ifdef __EMSCRIPTEN__
// In the browser the data folder is an in-memory file system mounted over IndexedDB: a written file
// lasts once it is in IndexedDB. The file just written (or removed) goes there at once, in a
// transaction of its own started before control returns to the browser, so a page closed or killed
// right after a settings change keeps it; the whole folder's copy (which first reads back every
// entry, 30-150 ms) follows for anything else that changed. One copy runs at a time; a write during
// a copy asks for one more when it ends.
EM_JS(void, KeepFileInIndexedDb, (const char* pathText), {
    var path = UTF8ToString(pathText);
    var mount = '/libsdl';
    if (!path || path.indexOf(mount + '/') != 0 || typeof IDBFS == 'undefined' || !IDBFS.dbs[mount]) return;
    var entries = [];
    try {
        // The file's folders first (a folder missing from IndexedDB would leave the file unread).
        var parts = path.substring(mount.length + 1).split('/');
        for (var i = 1; i <= parts.length; i++) {
            var p = mount + '/' + parts.slice(0, i).join('/');
            var lookup = FS.analyzePath(p);
            if (!lookup.exists) {
                if (i == parts.length) entries.push({path : p, removed : true});
                break;
            }
            IDBFS.loadLocalEntry(
                p, function(err, entry) {
                    if (err) throw err;
                    entries.push({path : p, entry : entry});
                });
        }
        var transaction = IDBFS.dbs[mount].transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        Module.quadrantFilesPending = (Module.quadrantFilesPending || 0) + 1;
        transaction.oncomplete = function() {
            Module.quadrantFilesPending--;
        };
        transaction.onerror = transaction.onabort = function(e) {
            Module.quadrantFilesPending--;
            console.warn('quadrant: could not keep ' + path + ' in IndexedDB: ' + (transaction.error || e));
            if (e && e.preventDefault) e.preventDefault();
        };
        entries.forEach(function(e) {
            if (e.removed)
                store.delete(e.path);
            else
                store.put(e.entry, e.path);
        });
    } catch (e) {
        console.warn('quadrant: could not keep ' + path + ' in IndexedDB: ' + e);
    }
});
EM_JS(void, StartCopyToIndexedDb, (), {
    if (Module.quadrantCopying) {
        Module.quadrantCopyAgain = true;
        return;
    }
    Module.quadrantCopying = true;
    Module.quadrantCopiesPending = (Module.quadrantCopiesPending || 0) + 1;
    FS.syncfs(
        false, function(err) {
            Module.quadrantCopying = false;
            Module.quadrantCopiesPending--;
            if (err) console.warn('quadrant: could not keep the saved data in IndexedDB: ' + err);
            if (Module.quadrantCopyAgain) {
                Module.quadrantCopyAgain = false;
                _quadrant_copy_again();
            }
        });
});
extern "C" EMSCRIPTEN_KEEPALIVE void quadrant_copy_again() {
    StartCopyToIndexedDb();
}
void MakeLasting(const std::string& path) {
    if (!path.empty()) KeepFileInIndexedDb(path.c_str());
    StartCopyToIndexedDb();
}
// One thread, no background writer: a save is written into the file system at once.
constexpr bool kWriterThread = false;
#else
void MakeLasting(const std::string&) {}  // written files are on disk once fsync'd
constexpr bool kWriterThread = true;
#endif

// --- [writer] --------------------------------------------------------------------------------------

// The settings writer: the game's thread hands it the keys set since the last save; its own thread
// merges them into the file's present contents and replaces the file. Saving never waits on the disk,
// so a save asked for in a kill's contact handler costs the frame nothing noticeable.
class Writer {
  public:
    ~Writer() { Stop(); }

    /// Queues `changed` for `path` (newer values of a key replace older ones still queued);
    /// `everything` is what to write should the file have gone missing.
    void Request(const std::string& path, ValueMap changed, ValueMap everything) {
        {
            std::lock_guard lock(mutex_);
            if (path != path_) {
                pending_.clear();
                path_ = path;
            }
            for (auto& [key, value] : changed)
                pending_.insert_or_assign(key, value);
            everything_ = std::move(everything);
            ++requested_;
            if (!kWriterThread) {
                WriteBatch();
                return;
            }
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_one();
    }

    /// Waits until every request so far is written or has failed; false when the last write failed.
    bool Flush() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return written_ >= requested_; });
        return lastOk_;
    }

    /// After Flush: what the writer remembers of earlier saves (values a failed write kept for the
    /// next, the last failure warned about, the store as last saved) goes, as at start-up.
    void Forget() {
        Flush();
        std::lock_guard lock(mutex_);
        pending_.clear();
        path_.clear();
        everything_.clear();
        lastOk_ = true;
        lastFailure_.clear();
    }
    bool Forgotten() {
        std::lock_guard lock(mutex_);
        return path_.empty() && everything_.empty() && pending_.empty() && lastOk_ && lastFailure_.empty();
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) return;
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || written_ < requested_; });
            if (written_ >= requested_) return;  // stopping, and nothing left to write
            lock.unlock();
            WriteBatch();
            lock.lock();
        }
    }

    // Writes what is pending. On the writer's thread (called without the mutex), or in the browser
    // on the game's thread inside Request (with it).
    void WriteBatch() {
        std::unique_lock lock(mutex_, std::defer_lock);
        if (kWriterThread) lock.lock();
        const uint64_t upTo = requested_;
        const std::string path = path_;
        ValueMap batch;
        batch.swap(pending_);
        const ValueMap everything = everything_;
        if (kWriterThread) lock.unlock();
        std::string failure;
        const bool ok = WriteMerged(path, batch, everything, &failure);
        if (kWriterThread) lock.lock();
        if (!ok) {
            // Keep the values for the next save, unless newer ones have been asked for since.
            for (auto& [key, value] : batch)
                pending_.try_emplace(key, value);
        } else {
            MakeLasting(path);
        }
        Report(ok, path, failure);
        lastOk_ = ok;
        written_ = upTo;
        done_.notify_all();
    }

    // Runs on the writer's thread: under the folder's lock, the file's present contents with the
    // changed keys written over them.
    static bool WriteMerged(const std::string& path, const ValueMap& changed, const ValueMap& everything,
                            std::string* failure) {
        FolderLock folder(ParentFolder(path));
        std::string text;
        ValueMap merged;
        switch (ReadSmallFile(path, &text)) {
            case ReadResult::Ok:
                SettingsText::Parse(text, &merged, nullptr);
                break;
            case ReadResult::Missing:
                merged = everything;  // the file has gone: write all we know
                break;
            default:
                break;  // not a file we can read: replaced by a whole one
        }
        ValueMap written = changed;
        KeepLargerRecords(merged, &written);
        for (const auto& [key, value] : written)
            merged.insert_or_assign(key, value);
        if (ReplaceFile(path, SettingsText::Serialise(merged), folder)) return true;
        *failure = std::strerror(errno);
        return false;
    }

    // A failure is warned about once, and again only when its cause changes or after a save has
    // succeeded in between. Called with the mutex held.
    void Report(bool ok, const std::string& path, const std::string& failure) {
        if (ok) {
            lastFailure_.clear();
            return;
        }
        if (failure == lastFailure_) return;
        lastFailure_ = failure;
        Log::Warning("could not save settings to " + Log::Escaped(path) + ": " + failure);
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::thread thread_;
    std::string path_;
    ValueMap pending_;     // keys changed and not yet written
    ValueMap everything_;  // the whole store as last saved
    uint64_t requested_ = 0, written_ = 0;
    bool lastOk_ = true;
    bool stopping_ = false;
    std::string lastFailure_;
};

Writer writer;
Settings::ValueRule valueRule = nullptr;

// --- [Settings] ------------------------------------------------------------------------------------

ValueMap stored;   // what the file holds, with the game's changes
ValueMap runOnly;  // one-run values from the command line, never saved
ValueMap changed;  // keys set since the last save
std::string settingsPath;
int saves = 0;
// The store as it was before a sandbox began (a replay playing), put back when it ends.
struct Sandbox {
    bool on = false;
    ValueMap stored, runOnly, changed;
} sandbox;
std::string dataPath = ".";

const Value* Find(std::string_view key) {
    if (auto it = runOnly.find(key); it != runOnly.end()) return &it->second;
    if (auto it = stored.find(key); it != stored.end()) return &it->second;
    return nullptr;
}

void Store(std::string_view key, Value value) {
    stored.insert_or_assign(std::string(key), value);
    changed.insert_or_assign(std::string(key), value);
    if (auto it = runOnly.find(key); it != runOnly.end()) runOnly.erase(it);
}

// Copies the file as it was to `aside`, so that the lines dropped from it are not lost.
void KeepAside(const std::string& aside, std::string_view text, std::string* note) {
    FolderLock folder(ParentFolder(aside));
    if (ReplaceFile(aside, text, folder)) {
        *note = " (the file as it was is kept as " + Log::Escaped(aside) + ")";
    } else {
        *note = std::string(" (could not keep a copy: ") + std::strerror(errno) + ")";
    }
}

}  // namespace

namespace Settings {

void SetValueRule(ValueRule rule) {
    valueRule = rule;
}

bool ValueAllowed(std::string_view key, bool isFloat, double value) {
    if (!std::isfinite(value)) return false;
    return !valueRule || valueRule(key, isFloat, value);
}

void Open(const std::string& path) {
    sandbox = Sandbox{};
    writer.Flush();
    stored.clear();
    runOnly.clear();
    changed.clear();
    settingsPath = path;
    {
        FolderLock folder(ParentFolder(path));
        DataFolder::RemoveTemporaries(ParentFolder(path));
    }
    std::string text;
    const std::string shown = Log::Escaped(path);
    switch (ReadSmallFile(path, &text)) {
        case ReadResult::Missing:
            return;
        case ReadResult::NotRegular:
            Log::Warning("settings file " + shown + " is not a regular file; using defaults");
            return;
        case ReadResult::Unreadable:
            Log::Warning("settings file " + shown + " cannot be read (" + std::strerror(errno) +
                         "); using defaults");
            return;
        case ReadResult::TooLarge: {
            const std::string aside = path + ".damaged";
            std::error_code ec;
            std::filesystem::rename(path, aside, ec);
            Log::Warning("settings file " + shown + " is larger than " +
                         std::to_string(kMaxStoredFileBytes / 1024) +
                         " KB, so it is damaged; using defaults" +
                         (ec ? " (could not move it aside: " + ec.message() + ")"
                             : " (moved aside to " + Log::Escaped(aside) + ")"));
            return;
        }
        case ReadResult::Ok:
            break;
    }
    if (text.empty()) {
        Log::Warning("settings file " + shown + " is empty; using defaults");
        return;
    }
    std::vector<std::string> damaged;
    SettingsText::Parse(text, &stored, &damaged);
    if (damaged.empty()) return;
    std::string list;
    constexpr size_t kListed = 5;
    for (size_t i = 0; i < damaged.size() && i < kListed; ++i)
        list += (i ? ", " : "") + damaged[i];
    if (damaged.size() > kListed) list += " and " + std::to_string(damaged.size() - kListed) + " more";
    std::string note;
    KeepAside(path + ".damaged", text, &note);
    Log::Warning("settings file " + shown + ": dropped " + std::to_string(damaged.size()) + " damaged " +
                 (damaged.size() == 1 ? "line" : "lines") + " (" + list + "); the other settings are kept" +
                 note);
}

const std::string& Path() {
    return settingsPath;
}

void Clear() {
    sandbox = Sandbox{};
    writer.Flush();
    writer.Stop();  // no thread left behind: a test may fork copies of the game after this
    stored.clear();
    runOnly.clear();
    changed.clear();
    settingsPath.clear();
}

int GetInt(std::string_view key, int defaultValue) {
    const Value* v = Find(key);
    return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : defaultValue;
}

float GetFloat(std::string_view key, float defaultValue) {
    const Value* v = Find(key);
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : defaultValue;
}

bool HasKey(std::string_view key) {
    return Find(key) != nullptr;
}

void SetInt(std::string_view key, int value) {
    Store(key, value);
}

void SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) return;  // a NaN stored would break every later run
    Store(key, value);
}

void SetRunInt(std::string_view key, int value) {
    runOnly.insert_or_assign(std::string(key), Value(value));
}

void SetRunFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) return;
    runOnly.insert_or_assign(std::string(key), Value(value));
}

void Save() {
    ++saves;
    if (settingsPath.empty() || sandbox.on) {
        changed.clear();
        return;
    }
    ValueMap batch;
    batch.swap(changed);
    writer.Request(settingsPath, std::move(batch), stored);
}

bool Flush() {
    return writer.Flush();
}

bool SaveNow() {
    Save();
    return Flush();
}

int SaveCount() {
    return saves;
}

void BeginSandbox() {
    if (sandbox.on) return;
    sandbox.on = true;
    sandbox.stored.swap(stored);
    sandbox.runOnly.swap(runOnly);
    sandbox.changed.swap(changed);
    stored.clear();
    runOnly.clear();
    changed.clear();
}

void EndSandbox() {
    if (!sandbox.on) return;
    stored.swap(sandbox.stored);
    runOnly.swap(sandbox.runOnly);
    changed.swap(sandbox.changed);
    sandbox = Sandbox{};
}

bool Sandboxed() {
    return sandbox.on;
}

void FailWrites(int error) {
    injectedFailure.store(error);
}

void KeepLargest(std::string key, std::vector<std::string> details) {
    std::lock_guard lock(recordRulesMutex);
    for (RecordRule& rule : recordRules) {
        if (rule.key == key) {
            rule.details = std::move(details);
            return;
        }
    }
    recordRules.push_back({std::move(key), std::move(details)});
}

void Reset() {
    Clear();
    writer.Forget();
    valueRule = nullptr;
    {
        std::lock_guard lock(recordRulesMutex);
        recordRules.clear();
    }
    injectedFailure.store(0);
    saves = 0;
}

bool AtStart() {
    return stored.empty() && runOnly.empty() && changed.empty() && settingsPath.empty() && !sandbox.on &&
           !valueRule && NoRecords() && injectedFailure.load() == 0 && saves == 0 && writer.Forgotten();
}

}  // namespace Settings

// --- [DataFolder] ----------------------------------------------------------------------------------

FolderLock::FolderLock(const std::string& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

void FolderLock::SyncFolder() const {
    if (fd_ >= 0) ::fsync(fd_);
}

namespace DataFolder {

void SetPath(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    dataPath = std::move(path);
    std::error_code ec;
    std::filesystem::create_directories(dataPath, ec);
}

const std::string& Path() {
    return dataPath;
}

void Reset() {
    dataPath.assign(1, '.');  // not = ".": GCC 12 warns falsely of an overlapping copy there
}

bool Exists(const std::string& path) {
    return KindOf(path) == Kind::File;
}

bool IsFolder(const std::string& path) {
    return KindOf(path) == Kind::Folder;
}

std::vector<std::string> ReadAllLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string text;
    const ReadResult result = ReadSmallFile(path, &text);
    if (result == ReadResult::NotRegular || result == ReadResult::TooLarge) {
        Log::Warning("file " + Log::Escaped(path) +
                     (result == ReadResult::NotRegular ? " is not a regular file" : " is too large") +
                     "; not read");
    }
    if (result != ReadResult::Ok) return lines;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

std::string WriteProblem(const std::string& path) {
    switch (KindOf(path)) {
        case Kind::Missing:
        case Kind::File:
            break;
        case Kind::Folder:
            return "it is a folder";
        case Kind::Link:
            return "it is a link";
        case Kind::Other:
            return "it is not a regular file";
        case Kind::Unknown:
            return std::strerror(errno);
    }
    const std::string folder = ParentFolder(path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "no such folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

bool WriteAllText(const std::string& path, std::string_view text, std::string* error) {
    FolderLock folder(ParentFolder(path));
    // Checked under the lock, just before the rename that would replace whatever is there.
    if (const Kind kind = KindOf(path); kind != Kind::Missing && kind != Kind::File) {
        if (error) *error = WriteProblem(path);
        errno = kind == Kind::Folder ? EISDIR : EEXIST;
        return false;
    }
    if (!ReplaceFile(path, text, folder)) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    MakeLasting(path);
    return true;
}

bool ReadBytes(const std::string& path, long maxBytes, std::string* out) {
    if (ReadFileUpTo(path, maxBytes, out) == ReadResult::Ok) return true;
    out->clear();
    return false;
}

bool MakeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

std::vector<std::string> ListFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && KindOf(folder + "/" + name) == Kind::File) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    MakeLasting(path);
    return true;
}

void RemoveTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    bool removed = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() == kTempPrefix.size() + 6 && name.substr(0, kTempPrefix.size()) == kTempPrefix)
            removed = ::unlink((folder + "/" + std::string(name)).c_str()) == 0 || removed;
    }
    ::closedir(dir);
    if (removed) MakeLasting("");  // the folder's copy drops them
}

}  // namespace DataFolder
}  // namespace qd
