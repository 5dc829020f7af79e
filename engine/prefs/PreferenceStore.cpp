/*
 * Keeps typed key-value pairs in memory and saves their changes to an SQLite file, one transaction
 * per Commit(). Opening locks the file, checks it and loads its rows; from then on getters read
 * only the map, while setters mark entries as pending. Commit() writes the pending entries and
 * clears the marks only on success, so failed changes wait for the next call. Where threads exist,
 * a second connection on its own thread copies the journal back into the database, kept apart from
 * commits by checkpointMutex and writeMutex. Close() stops that thread before the last commit and
 * gives up the file lock last.
 */
#include "engine/prefs/PreferenceStore.h"
#include "engine/platform/Threads.h"
#include "engine/prefs/SqliteHeap.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace engine {
namespace {

namespace fs = std::filesystem;

enum class Kind : std::uint8_t { Int, Float, String, Deleted };

// Deleted marks a key removed this frame (until committed) or a row of the
// file that could not be read; reads treat it as missing.
struct Entry {
    // Starting as Deleted makes a new entry read as missing until a setter gives it a kind.
    Kind kind = Kind::Deleted;
    // True while the entry is in Impl's pending list, which keeps a key changed several times in a
    // frame from being listed twice.
    bool pending = false;
    std::int32_t integer = 0;
    float real = 0.0f;
    std::string text;
};

// Being transparent, it lets the map look up a string_view without building a string; both forms
// of a key hash alike because a string is viewed the same way.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

using EntryMap = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

// The value column declares no type, so SQLite stores each value in the type it was bound with.
// LoadRows relies on that when it checks the stored type against the kind.
constexpr const char* CreateTableSql =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK(kind IN ('int','float','string')), "
    "value NOT NULL)";
// Wording for the error message; the comparison itself uses the table in CheckColumns.
constexpr const char* ExpectedColumns = "(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL)";
// Opening may wait this long for a busy file; PrepareForWriting sets the wait to zero afterwards.
constexpr int OpenBusyTimeoutMilliseconds = 2000;
constexpr int MaxSkippedRowMessages = 10;
// Inline checkpoint once the journal reaches this many times the threshold.
constexpr std::uint64_t InlineCheckpointFactor = 4;

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Int: return "int";
    case Kind::Float: return "float";
    case Kind::String: return "string";
    case Kind::Deleted: break;
    }
    return "deleted";
}

const char* SqliteTypeName(int type) {
    switch (type) {
    case SQLITE_INTEGER: return "INTEGER";
    case SQLITE_FLOAT: return "REAL";
    case SQLITE_TEXT: return "TEXT";
    case SQLITE_BLOB: return "BLOB";
    default: return "NULL";
    }
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    // The text is fetched before its byte count, so the count belongs to the UTF-8 form. Using the
    // count keeps text that contains a zero byte whole; NULL gives an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// Rows written by one statement when a frame changes many keys.
constexpr std::size_t UpsertBatchRows = 16;

// Owns one prepared statement. Copying is ruled out because two owners would finalize the same
// handle.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { Finalize(); }

    int Prepare(sqlite3* db, const char* sql, bool persistent) {
        // Preparing again over a live statement would leak it, so the old one goes first.
        Finalize();
        return sqlite3_prepare_v3(db, sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &handle, nullptr);
    }
    void Finalize() {
        // SQLite takes a null handle here as a no-op, so finalizing twice does no harm.
        sqlite3_finalize(handle);
        handle = nullptr;
    }
    sqlite3_stmt* Get() const { return handle; }

private:
    sqlite3_stmt* handle = nullptr;
};

// Runs a statement that returns no rows and rewinds it for the next use.
int StepOnce(sqlite3_stmt* statement) {
    int result = sqlite3_step(statement);
    // The reset lets the statement run again and ends its hold on the transaction; the result
    // returned is the step's own.
    sqlite3_reset(statement);
    return result == SQLITE_DONE || result == SQLITE_ROW ? SQLITE_OK : result;
}

// Local time to the second, so two calls can give the same text; FreeName adds a number when that
// happens.
std::string TimestampNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// A missing file and one whose size cannot be read both count as 0 bytes.
std::uintmax_t SizeOrZero(const fs::path& file) {
    std::error_code error;
    std::uintmax_t size = fs::file_size(file, error);
    return error ? 0 : size;
}

bool Exists(const fs::path& file) {
    std::error_code error;
    // Looks at the link itself, so a symbolic link to nothing still counts as existing and its
    // name is not reused.
    return fs::symlink_status(file, error).type() != fs::file_type::not_found && !error;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    result += std::string(suffix);
    return result;
}

// The empty suffix stands for the database file itself and comes first, so loops that move files
// start with it.
constexpr std::string_view SiblingSuffixes[] = {"", "-wal", "-shm", "-journal"};

// What a path that is not a regular file is, for messages.
const char* TypeName(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    case fs::file_type::fifo: return "a named pipe";
    case fs::file_type::socket: return "a socket";
    default: return "not a regular file";
    }
}

// A write that found no room: SQLite says SQLITE_FULL for ENOSPC, and a plain write error for a
// quota or file size limit (EDQUOT, EFBIG), whose errno it does not always keep.
bool OutOfSpace(int result, int systemError) {
    bool noRoom = systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff is 10, SQLITE_IOERR.
    return (result & 0xff) == SQLITE_FULL || result == SQLITE_IOERR_WRITE ||
           ((result & 0xff) == SQLITE_IOERR && noRoom);
}

// Percent-encodes what SQLite's URI parser would otherwise take as syntax.
std::string FileUri(const fs::path& file, std::string_view query) {
    std::string uri = "file:";
    for (char c : file.string()) {
        if (c == '%' || c == '?' || c == '#') {
            // Room for the percent sign, two hex digits and the terminating zero: '#' becomes
            // "%23".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    uri += '?';
    uri += query;
    return uri;
}

// What opening found out about the file.
enum class Verdict {
    Good,      // a store (possibly new and empty), loaded
    Bad,       // not a store: move it aside and start fresh
    ReadOnly,  // readable only without write access; try again read-only
    Failed,    // cannot be used now (locked, I/O error); leave it alone
};

// A default-built result means Good, so checks return {} when they find nothing wrong.
struct Inspection {
    Verdict verdict = Verdict::Good;
    std::string reason;
};

}  // namespace

// The map, the pending list and the main connection have no lock of their own and belong to the
// thread that calls the store. The checkpoint thread keeps to its own connection, the mutexes, the
// atomics and the message list.
struct PreferenceStore::Impl {
    // While sealed, writes are dropped (a level that is ending must not touch the next one's store).
    bool sealed = false;
    // Counts each set or delete call refused while sealed, including those that would have changed
    // nothing.
    std::uint64_t droppedWrites = 0;
    // Empty for a store that lives in memory only; Commit() and Close() tell it from a closed one
    // by this.
    fs::path file;
    std::string fileName;  // for messages
    Options options;

    EntryMap values;
    // Points into values. An unordered_map keeps its elements in place when it grows, so the
    // pointers hold until an element is erased; erasing one must therefore also drop it from here.
    std::vector<EntryMap::value_type*> pending;
    // The file's rows are to be deleted before the pending entries are written.
    bool pendingDeleteAll = false;

    sqlite3* db = nullptr;
    // Also set for a writable file when unreadable rows were found and no copy of it could be
    // made.
    bool readOnly = false;
    // Set by Inspect for a new file and used up by PrepareForWriting, which creates the table.
    bool needsTable = false;
    bool closedReported = false;
    // Rows opening could not read, reported once we know whether the game can write over them.
    std::vector<std::string> skippedRows;
    int skippedRowCount = 0;
    std::string keptCopy;  // where KeepCopy() put the file, once
    int failingCode = SQLITE_OK;  // the commit failure last seen; SQLITE_OK while saving works
    std::chrono::steady_clock::time_point lastFailureReport;
    int lockDescriptor = -1;  // holds the flock on the file while the store is open
    int journalFrames = 0;        // pages in the journal after the last commit (main thread only)
    std::uint64_t inlineCheckpointFrom = 0;  // journal size that makes Commit() checkpoint itself
    std::uint64_t inlineCheckpointAt = 0;    // the same, raised while a checkpoint cannot empty the journal
    std::atomic<std::uint64_t> commitCount{0};
    Statement beginStatement, commitStatement, rollbackStatement, upsertStatement, upsertBatchStatement, deleteStatement,
        deleteAllStatement;

    // Background checkpoint: its own connection and thread.
    sqlite3* checkpointDb = nullptr;
    std::thread checkpointThread;
    std::mutex checkpointMutex;  // held by whoever checkpoints
    std::mutex writeMutex;       // held by Commit(), and by the thread while it must not see new commits
    std::mutex wakeMutex;
    std::condition_variable wake;
    // Set by a commit that finds the journal long and cleared after the pass, so commits in
    // between do not wake the thread again.
    std::atomic<bool> checkpointWanted{false};
    bool stopRequested = false;

    std::mutex messageMutex;
    std::vector<std::string> messages;

    // The thread must be joined before its connection closes under it, and the file stays locked
    // until both connections are closed. This also cleans up after an opening that failed halfway.
    ~Impl() {
        StopCheckpointThread();
        CloseConnections();
        ReleaseLock();
    }

    // Called from both threads; the mutex guards the list that TakeMessages empties.
    void Report(std::string text) {
        std::fprintf(stderr, "sushiya prefs: %s\n", text.c_str());
        std::lock_guard lock(messageMutex);
        messages.push_back(std::move(text));
    }

    std::string About(std::string_view what) const { return "'" + fileName + "': " + std::string(what); }

    // ---- memory ----

    const Entry* Find(std::string_view key) const {
        auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    }

    // Returns the entry for key, creating it if needed, and queues it for the next commit. The
    // caller must then set its kind: a new entry left as it is would be written as a deletion.
    Entry& Touch(std::string_view key) {
        auto found = values.find(key);
        if (found == values.end()) found = values.emplace(std::string(key), Entry{}).first;
        if (!found->second.pending) {
            found->second.pending = true;
            pending.push_back(&*found);
        }
        return found->second;
    }

    // Call only once the transaction has succeeded. Deleted entries stay in the map until now so
    // that a failed commit can try the deletion again.
    void MarkCommitted() {
        for (EntryMap::value_type* item : pending) {
            if (item->second.kind == Kind::Deleted) {
                values.erase(values.find(std::string_view(item->first)));
            } else {
                item->second.pending = false;
            }
        }
        pending.clear();
        pendingDeleteAll = false;
    }

    bool HasPending() const { return pendingDeleteAll || !pending.empty(); }

    // ---- opening ----

    // Refuses a path (or a journal sibling) that is not a regular file, before anything is touched:
    // SQLite would take /dev/null for an empty store and create "/dev/null-journal" beside it.
    bool CheckFileKinds(std::string& error) const {
        for (std::string_view suffix : SiblingSuffixes) {
            fs::path path = WithSuffix(file, suffix);
            std::error_code code;
            // The link and its target are examined separately, so that a link to nothing gets its
            // own message instead of passing as a missing file.
            fs::file_status link = fs::symlink_status(path, code);
            // Missing is fine; "none" means it cannot be looked at (no access), which opening reports.
            if (link.type() == fs::file_type::not_found || link.type() == fs::file_type::none) continue;
            fs::file_status target = fs::status(path, code);
            if (target.type() == fs::file_type::none) continue;
            std::string what = suffix.empty() ? "" : "its journal '" + path.string() + "' ";
            std::string linked;
            if (fs::is_symlink(link)) {
                std::error_code ignored;
                linked = " (a symbolic link to '" + fs::read_symlink(path, ignored).string() + "')";
            }
            if (target.type() == fs::file_type::not_found) {
                error = About(what + "is a symbolic link to '" + fs::read_symlink(path, code).string() +
                              "', which does not exist; left it alone");
                return false;
            }
            if (target.type() != fs::file_type::regular) {
                error = About(what + "is " + TypeName(target.type()) + linked +
                              ", not a preference file; left it alone");
                return false;
            }
        }
        return true;
    }

    // The process holding the flock on the file behind `descriptor`, from /proc/locks
    // ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"); 0 when it cannot be told.
    static long LockHolder(int descriptor) {
        // Identifies the file by device and inode as the lock table prints them: device numbers in
        // hex, the inode in decimal.
        struct stat info {};
        if (::fstat(descriptor, &info) != 0) return 0;
        char wanted[64];
        std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino));
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> locks(std::fopen("/proc/locks", "r"), &std::fclose);
        if (!locks) return 0;
        char line[256];
        while (std::fgets(line, sizeof line, locks.get()) != nullptr) {
            char kind[16], mode[16], access[16], where[64];
            long pid = 0;
            // The field widths stay one below the array sizes, leaving room for the terminating
            // zero. A line that does not give five fields is skipped.
            if (std::sscanf(line, "%*[^:]: %15s %15s %15s %ld %63s", kind, mode, access, &pid, where) == 5 &&
                std::strcmp(kind, "FLOCK") == 0 && std::strcmp(where, wanted) == 0) {
                return pid;
            }
        }
        return 0;
    }

    void ReleaseLock() {
        // Closing the descriptor drops the flock; setting it to -1 makes a second call harmless.
        if (lockDescriptor >= 0) ::close(lockDescriptor);
        lockDescriptor = -1;
    }

    // Takes the exclusive lock on the file at the path, creating it empty if missing. Called
    // again whenever the path comes to name another file (moved aside, started fresh).
    bool Lock(std::string& error) {
        // A flock belongs to the opened file, not to the process, so taking it again through a new
        // descriptor would be refused while the old one is open. This is also why the holder found
        // below can be this very program.
        ReleaseLock();
        // Non-blocking: should a pipe have taken the file's place since it was checked, open must not wait.
        int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0 && errno == ENOENT) {
            // O_EXCL makes creation fail if another program made the file in the meantime; the
            // next line then opens that one.
            descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (descriptor < 0 && errno == EEXIST) descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
                error = About("cannot create it: no write access to its folder (" + std::string(std::strerror(errno)) +
                              ")");
                return false;
            }
        }
        if (descriptor < 0) {
            error = About("cannot open it: " + std::string(std::strerror(errno)));
            return false;
        }
        // Checks what was really opened, since the path may have changed after CheckFileKinds
        // looked at it.
        if (struct stat info {}; ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(descriptor);
            error = About("is not a regular file, not a preference file; left it alone");
            return false;
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            int why = errno;
            if (why == EWOULDBLOCK) {
                long holder = LockHolder(descriptor);
                ::close(descriptor);
                std::string who = holder == static_cast<long>(::getpid()) ? " (a store this program has open)"
                                  : holder > 0 ? " (process " + std::to_string(holder) + ")"
                                               : std::string();
                error = About("is in use by another game" + who +
                              "; only one game at a time can play on a save, so close the other one first");
                return false;
            }
            // Some file systems have no flock; the game still runs, without the guard.
            Report(About("cannot be locked (" + std::string(std::strerror(why)) +
                         "); make sure no other game plays on it at the same time"));
        }
        // Kept even where flock is not supported, so ReleaseLock still closes the descriptor.
        lockDescriptor = descriptor;
        return true;
    }

    // Renames the file and its siblings to "<file>.before-new-<time>"; the path then names nothing.
    bool MoveToFresh(std::string& error) {
        // One target name serves the file and its siblings, so a moved journal still sits beside
        // its database under the name SQLite looks for.
        fs::path target = FreeName(".before-new-");
        for (std::string_view suffix : SiblingSuffixes) {
            fs::path from = WithSuffix(file, suffix);
            if (!Exists(from)) continue;
            std::error_code code;
            fs::rename(from, WithSuffix(target, suffix), code);
            if (code) {
                error = About("cannot start empty: moving '" + from.string() + "' aside failed: " + code.message());
                return false;
            }
        }
        Report(About("started empty as asked; the old store is kept as '" + target.string() + "'"));
        return true;
    }

    // Goes from path checks and the lock to loading, then falls back as the verdict asks:
    // read-only access, or moving a bad file aside and starting fresh. True also covers a store
    // that loaded but cannot be saved; false comes with the reason in error.
    bool OpenFile(std::string& error) {
        if (!CheckFileKinds(error)) return false;
        std::error_code code;
        if (file.has_parent_path()) {
            fs::create_directories(file.parent_path(), code);
            if (code) {
                error = About("cannot create its folder '" + file.parent_path().string() + "': " + code.message());
                return false;
            }
        }
        // Must be asked before Lock, which creates a missing file.
        bool existed = Exists(file);
        if (!Lock(error)) return false;
        if (options.startFresh && existed) {
            // The first lock went with the renamed file, so the new file at the path is created
            // and locked anew.
            if (!MoveToFresh(error) || !Lock(error)) return false;
            existed = false;
        }
        std::uintmax_t mainSize = existed ? SizeOrZero(file) : 0;
        std::uintmax_t journalSize = SizeOrZero(WithSuffix(file, "-wal"));

        Inspection inspection;
        if (existed && mainSize == 0 && journalSize > 0) {
            // SQLite deletes the journal of an empty database file; keep it instead.
            inspection = {Verdict::Bad, "the file is empty but its journal '" + fileName + "-wal' holds " +
                                            std::to_string(journalSize) + " bytes"};
        } else {
            // Content in either file means a missing prefs table is a fault; with none, the table
            // is simply still to be made.
            inspection = Load(mainSize > 0 || journalSize > 0);
        }

        if (inspection.verdict == Verdict::ReadOnly) {
            CloseConnections();
            values.clear();
            // Immutable access ignores the journal, so going on would show progress without its
            // latest changes.
            if (journalSize > 0) {
                error = About("can only be read (" + inspection.reason + "), and its journal '" + fileName +
                              "-wal' holds changes that need write access to apply");
                return false;
            }
            std::string readWriteReason = inspection.reason;
            inspection = LoadReadOnly(mainSize > 0);
            if (inspection.verdict == Verdict::Good) {
                SettleSkippedRows();
                Report(About("can only be read (" + readWriteReason +
                             "): progress is loaded, but nothing will be saved"));
                return true;
            }
            // A Failed verdict from the second try falls through to the common failure exit
            // further down.
            if (inspection.verdict == Verdict::Bad) {
                error = About("is not a usable preference store (" + inspection.reason +
                              ") and, being read-only, cannot be moved aside");
                return false;
            }
        }

        if (inspection.verdict == Verdict::Bad) {
            CloseConnections();
            // LoadRows may have filled part of the map before the trouble showed; those entries
            // must not mix with fresh progress.
            values.clear();
            std::string movedTo;
            if (!MoveAside(movedTo, error)) {
                error = About("is not a usable preference store (" + inspection.reason + "), " + error);
                return false;
            }
            Report(About("is not a usable preference store: " + inspection.reason + ". Moved it to '" + movedTo +
                         "' and started with fresh progress"));
            if (!Lock(error)) return false;  // the path now names a new file
            inspection = Load(false);
        }

        // Catches Failed from any of the attempts, and any other verdict but Good from the fresh
        // file, for which there is no further fallback.
        if (inspection.verdict != Verdict::Good) {
            CloseConnections();
            error = About(inspection.reason);
            return false;
        }
        if (existed && mainSize == 0 && journalSize == 0) {
            Report(About("is an empty file (0 bytes) and holds no progress; starting a new game. If there was "
                         "progress before, the file was wiped outside the game"));
        }
        // Remembers the state before SettleSkippedRows, which may switch to read-only and then
        // reports it itself; comparing the two avoids a second message.
        bool couldWrite = !readOnly;
        SettleSkippedRows();
        if (readOnly) {
            if (couldWrite) return true;  // said why above
            Report(About("can only be read: progress is loaded, but nothing will be saved"));
            return true;
        }
        // Comes after SettleSkippedRows because this is the first step to write to the database,
        // and the kept copy must show the file as it was.
        if (std::string failure = PrepareForWriting(); !failure.empty()) {
            CloseConnections();
            error = About(failure);
            return false;
        }
        StartCheckpointThread();
        return true;
    }

    Inspection Load(bool fileHadContent) {
        int result = sqlite3_open_v2(file.c_str(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE, nullptr);
        if (result != SQLITE_OK) {
            std::string reason = "cannot open or create it: " + Describe(db, result);
            // SQLite's own text for this case is vague, so a folder without write access is named
            // as the cause.
            if (!Exists(file) && access(file.has_parent_path() ? file.parent_path().c_str() : ".", W_OK) != 0) {
                reason = "cannot create it: no write access to its folder (" + std::string(std::strerror(errno)) + ")";
            }
            CloseConnections();
            return {Verdict::Failed, reason};
        }
        // SQLite quietly opens a write-protected file for reading even when asked for both, so the
        // outcome has to be queried.
        readOnly = sqlite3_db_readonly(db, "main") == 1;
        return Inspect(fileHadContent);
    }

    Inspection LoadReadOnly(bool fileHadContent) {
        // Without write access to the folder SQLite cannot build the journal's
        // index; with no journal present, immutable access reads the file as is.
        std::string uri = FileUri(file, "immutable=1");
        int result = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE,
                                     nullptr);
        if (result != SQLITE_OK) {
            std::string reason = "cannot open it even for reading: " + Describe(db, result);
            CloseConnections();
            return {Verdict::Failed, reason};
        }
        readOnly = true;
        Inspection inspection = Inspect(fileHadContent);
        // Read-only access was the last resort, so asking for it again becomes a plain failure.
        if (inspection.verdict == Verdict::ReadOnly) inspection.verdict = Verdict::Failed;
        return inspection;
    }

    // Takes the connection as an argument because the checkpoint thread describes errors of its
    // own one. Without a connection only the general text for the code is available.
    static std::string Describe(sqlite3* connection, int result) {
        std::string text = connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(result);
        text += " (SQLite code " + std::to_string(result) + ")";
        if (connection != nullptr && sqlite3_system_errno(connection) != 0) {
            text += ", system error: ";
            text += std::strerror(sqlite3_system_errno(connection));
        }
        return text;
    }

    Inspection Classify(int result) const {
        std::string reason = Describe(db, result);
        // Switches on the primary code in the low byte, so each extended variant follows its
        // family.
        switch (result & 0xff) {
        case SQLITE_NOTADB: return {Verdict::Bad, "it is not an SQLite database (" + reason + ")"};
        case SQLITE_CORRUPT: return {Verdict::Bad, "it is damaged (" + reason + ")"};
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM: return {Verdict::ReadOnly, reason};
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return {Verdict::Failed, "it is locked by another program (" + reason + ")"};
        case SQLITE_FULL:
        case SQLITE_IOERR:
            // No room for the journal's index: the progress can still be read, just not saved.
            if (int system = db != nullptr ? sqlite3_system_errno(db) : 0;
                (result & 0xff) == SQLITE_FULL || system == ENOSPC || system == EFBIG || system == EDQUOT) {
                return {Verdict::ReadOnly, "the disk is full (" + reason + ")"};
            }
            return {Verdict::Failed, "cannot read it: " + reason};
        default: return {Verdict::Failed, "cannot read it: " + reason};
        }
    }

    // Checks run from the outside in: page damage, the presence of the table, its columns, then
    // its rows. Each step relies on the one before, and the first verdict other than Good is
    // returned.
    Inspection Inspect(bool fileHadContent) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);  // leave a bad file as it was
        sqlite3_busy_timeout(db, OpenBusyTimeoutMilliseconds);

        // Damage shows only once pages are read.
        Statement check;
        // Preparing may already read the file, so a failure here is judged like one while
        // stepping.
        int result = check.Prepare(db, "PRAGMA quick_check", false);
        if (result != SQLITE_OK) return Classify(result);
        std::string problems;
        int problemCount = 0;
        while ((result = sqlite3_step(check.Get())) == SQLITE_ROW) {
            std::string line = ColumnText(check.Get(), 0);
            // Rows breaking a column rule are judged one by one below, not as damage.
            if (line == "ok" || line.starts_with("CHECK constraint failed") || line.starts_with("NULL value in")) {
                continue;
            }
            // All problems are counted but only the first three are quoted, as a badly damaged
            // file can list a great many.
            if (++problemCount <= 3) problems += (problems.empty() ? "" : "; ") + line;
        }
        if (result != SQLITE_DONE) return Classify(result);
        if (problemCount > 0) return {Verdict::Bad, "it is damaged (integrity check: " + problems + ")"};

        Statement table;
        // SQLite compares table names without regard to case, so a table called Prefs would clash
        // with the one to be created.
        result = table.Prepare(db, "SELECT type FROM sqlite_schema WHERE name = 'prefs' COLLATE NOCASE", false);
        if (result != SQLITE_OK) return Classify(result);
        result = sqlite3_step(table.Get());
        if (result == SQLITE_DONE) {
            if (fileHadContent) {
                return {Verdict::Bad, "it has no prefs table, which is what a wiped save or another program's "
                                      "database looks like"};
            }
            needsTable = true;
            return {};
        }
        if (result != SQLITE_ROW) return Classify(result);
        if (std::string type = ColumnText(table.Get(), 0); type != "table") {
            return {Verdict::Bad, "its prefs entry is a " + type + ", not a table"};
        }
        // Only one row was stepped, so the statement is still active and would keep its read
        // transaction open.
        table.Finalize();

        if (Inspection columns = CheckColumns(); columns.verdict != Verdict::Good) return columns;
        return LoadRows();
    }

    // Compares name, type and flags by position. The columns found are collected along the way, so
    // a mismatch can be reported in full.
    Inspection CheckColumns() {
        struct Column {
            const char* name;
            const char* type;
            bool notNull;
            bool primaryKey;
        };
        constexpr Column expected[] = {
            {"key", "TEXT", false, true}, {"kind", "TEXT", true, false}, {"value", "", true, false}};
        Statement info;
        int result = info.Prepare(db, "PRAGMA table_info(prefs)", false);
        if (result != SQLITE_OK) return Classify(result);
        std::string found;
        bool matches = true;
        std::size_t count = 0;
        while ((result = sqlite3_step(info.Get())) == SQLITE_ROW) {
            std::string name = ColumnText(info.Get(), 1);
            std::string type = ColumnText(info.Get(), 2);
            bool notNull = sqlite3_column_int(info.Get(), 3) != 0;
            bool primaryKey = sqlite3_column_int(info.Get(), 5) != 0;
            found += (found.empty() ? "" : ", ") + name + (type.empty() ? "" : " " + type) +
                     (primaryKey ? " PRIMARY KEY" : "") + (notNull ? " NOT NULL" : "");
            // Extra columns must not index past the expected list; the loop still goes on to name
            // them all.
            if (count >= std::size(expected)) {
                matches = false;
            } else {
                const Column& want = expected[count];
                // A NOT NULL on the key column is harmless.
                matches = matches && EqualsIgnoringCase(name, want.name) && EqualsIgnoringCase(type, want.type) &&
                          primaryKey == want.primaryKey && (notNull == want.notNull || want.primaryKey);
            }
            ++count;
        }
        if (result != SQLITE_DONE) return Classify(result);
        // The count catches a table with too few columns, each of which matched.
        if (!matches || count != std::size(expected)) {
            return {Verdict::Bad, "its prefs table has columns (" + found + ") instead of " + ExpectedColumns};
        }
        return {};
    }

    // Fills values from the table. A row that does not fit is skipped with a note instead of
    // failing the whole load; only an SQLite error stops it, possibly with part of the rows
    // already in the map.
    Inspection LoadRows() {
        Statement rows;
        int result = rows.Prepare(db, "SELECT key, kind, value FROM prefs", false);
        if (result != SQLITE_OK) return Classify(result);
        skippedRows.clear();
        int& skipped = skippedRowCount;
        skipped = 0;
        // Makes no change when the key is already in the map, so for a key met twice the first
        // readable value stays.
        auto skip = [&](std::string key, const std::string& why) {
            if (++skipped <= MaxSkippedRowMessages) skippedRows.push_back("skipped the row for key '" + key + "': " + why);
            // Known to the file but unreadable: reads say missing, DeleteKey still removes it.
            values.try_emplace(std::move(key));
        };
        sqlite3_stmt* row = rows.Get();
        while ((result = sqlite3_step(row)) == SQLITE_ROW) {
            int keyType = sqlite3_column_type(row, 0);
            // Lookups go by text, so such a row cannot be reached through any key and is only
            // counted.
            if (keyType != SQLITE_TEXT) {
                if (++skipped <= MaxSkippedRowMessages)
                    skippedRows.push_back(std::string("skipped a row whose key is ") + SqliteTypeName(keyType) +
                                          ", not text");
                continue;
            }
            std::string key = ColumnText(row, 0);
            std::string kind = ColumnText(row, 1);
            int valueType = sqlite3_column_type(row, 2);
            Entry entry;
            if (values.contains(std::string_view(key))) {
                skip(std::move(key), "the key appears twice");
                continue;
            }
            if (kind == "int") {
                entry.kind = Kind::Int;
                if (valueType != SQLITE_INTEGER) {
                    skip(std::move(key), std::string("kind int needs an INTEGER value, found ") +
                                             SqliteTypeName(valueType));
                    continue;
                }
                sqlite3_int64 value = sqlite3_column_int64(row, 2);
                // Wrapping the value would load a wrong number: 2147483648 is skipped, while
                // -2147483648 still fits.
                if (value < std::numeric_limits<std::int32_t>::min() ||
                    value > std::numeric_limits<std::int32_t>::max()) {
                    skip(std::move(key), "int value " + std::to_string(value) + " does not fit in 32 bits");
                    continue;
                }
                entry.integer = static_cast<std::int32_t>(value);
            } else if (kind == "float") {
                entry.kind = Kind::Float;
                if (valueType != SQLITE_FLOAT) {
                    skip(std::move(key), std::string("kind float needs a REAL value, found ") +
                                             SqliteTypeName(valueType));
                    continue;
                }
                double value = sqlite3_column_double(row, 2);
                // Converting a finite double beyond float range is undefined, so 1e39 is skipped;
                // infinity converts exactly and is let through.
                if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
                    skip(std::move(key), "float value " + std::to_string(value) + " is out of float range");
                    continue;
                }
                entry.real = static_cast<float>(value);
            } else if (kind == "string") {
                entry.kind = Kind::String;
                if (valueType != SQLITE_TEXT) {
                    skip(std::move(key), std::string("kind string needs a TEXT value, found ") +
                                             SqliteTypeName(valueType));
                    continue;
                }
                entry.text = ColumnText(row, 2);
            } else {
                skip(std::move(key), "unknown kind '" + kind + "'");
                continue;
            }
            values.emplace(std::move(key), std::move(entry));
        }
        if (result != SQLITE_DONE) return Classify(result);
        // With 13 skipped rows there are ten single messages and one that says 3 more.
        if (skipped > MaxSkippedRowMessages)
            skippedRows.push_back("skipped " + std::to_string(skipped - MaxSkippedRowMessages) + " more unreadable rows");
        return {};
    }

    // "<file><infix><time>", numbered when a file of that name (or a sibling) exists.
    fs::path FreeName(std::string_view infix) const {
        // The time is read once, so retries differ only in their number: the second name ends in
        // "-2", the third in "-3".
        std::string stamp = TimestampNow();
        for (int attempt = 1;; ++attempt) {
            fs::path target =
                WithSuffix(file, std::string(infix) + stamp + (attempt == 1 ? "" : "-" + std::to_string(attempt)));
            bool taken = false;
            // The siblings must be free too, or a move or copy would meet a leftover journal under
            // the new name.
            for (std::string_view suffix : SiblingSuffixes) taken = taken || Exists(WithSuffix(target, suffix));
            if (!taken) return target;
        }
    }

    // Copies the file and its siblings byte for byte; the copy's path, or "" with `error`.
    std::string CopyFiles(std::string& error) {
        // A background checkpoint would change the file under the copy.
        std::lock_guard checkpointing(checkpointMutex);
        // Commits come from the thread that runs this, so with checkpoints held off as well the
        // store itself changes none of the files during the copy.
        fs::path target = FreeName(".kept-");
        for (std::string_view suffix : SiblingSuffixes) {
            fs::path from = WithSuffix(file, suffix);
            if (!Exists(from)) continue;
            std::error_code code;
            fs::copy_file(from, WithSuffix(target, suffix), code);
            if (code) {
                error = "copying '" + from.string() + "' failed: " + code.message();
                for (std::string_view done : SiblingSuffixes) {
                    std::error_code ignored;
                    fs::remove(WithSuffix(target, done), ignored);  // our own partial copy, not a save
                }
                return {};
            }
        }
        return target.string();
    }

    // Rows that could not be read are still in the file, but the game will write
    // over some of them (a wallet it cannot read is written afresh). Keep a copy
    // of the file as it was first; without one, save nothing.
    void SettleSkippedRows() {
        // Decides the fate of the skipped rows before reporting them, so that each message can say
        // where the old data remains.
        if (skippedRowCount == 0) return;
        std::string note;
        if (readOnly) {
            note = "; it stays in the file untouched";
        } else {
            std::string failure;
            keptCopy = CopyFiles(failure);
            if (keptCopy.empty()) {
                // From here on Commit() turns back before it writes, which protects the rows still
                // in the file.
                readOnly = true;
                note = "; no copy of the file could be kept (" + failure +
                       "), so nothing will be saved to it this session";
            } else {
                note = "; the file as it was is kept in '" + keptCopy + "'";
            }
        }
        for (const std::string& row : skippedRows) Report(About(row + note));
        skippedRows.clear();
    }

    bool MoveAside(std::string& movedTo, std::string& error) {
        // The siblings are renamed in the same order as in SiblingSuffixes, so the database goes
        // first and a failure there ends the loop before any journal has moved.
        fs::path target = FreeName(".bad-");
        for (std::string_view suffix : SiblingSuffixes) {
            fs::path from = WithSuffix(file, suffix);
            if (!Exists(from)) continue;
            std::error_code code;
            fs::rename(from, WithSuffix(target, suffix), code);
            if (code) {
                // Starting fresh next to a leftover journal would let SQLite discard it.
                error = "and moving '" + from.string() + "' aside failed: " + code.message() +
                        "; left everything in place";
                return false;
            }
        }
        movedTo = target.string();
        return true;
    }

    // Returns what went wrong, or "" when ready.
    std::string PrepareForWriting() {
        // Readies a checked file for commits and returns at the first failure. The order matters:
        // the statements need the table to exist, and the settings apply to every commit that
        // follows.
        Statement mode;
        int result = mode.Prepare(db, "PRAGMA journal_mode=WAL", false);
        if (result == SQLITE_OK) result = sqlite3_step(mode.Get());
        if (result != SQLITE_ROW) return "cannot switch it to a WAL journal: " + Describe(db, result);
        // SQLite answers with the mode now in force, not with an error, when it cannot switch, so
        // the text has to be compared.
        if (std::string got = ColumnText(mode.Get(), 0); got != "wal") {
            return "cannot switch it to a WAL journal (journal mode stays '" + got + "')";
        }
        mode.Finalize();

        // Used if the size cannot be read. Each journal page carries a 24-byte header, so with a
        // threshold of 1000 and 4096-byte pages the limit is 2 * 1000 * 4120 = 8240000 bytes.
        int pageSize = 4096;
        if (Statement size; size.Prepare(db, "PRAGMA page_size", false) == SQLITE_OK &&
                            sqlite3_step(size.Get()) == SQLITE_ROW) {
            pageSize = sqlite3_column_int(size.Get(), 0);
        }
        // Once restarted, trim a journal that grew past twice the checkpoint size.
        std::string limits = "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0; PRAGMA journal_size_limit=" +
                             std::to_string(2LL * options.checkpointPages * (pageSize + 24));
        // NORMAL syncs at checkpoints rather than at each commit: a power cut may lose the last
        // commits but does not damage the database. Automatic checkpoints are off because this
        // class times them itself.
        if ((result = sqlite3_exec(db, limits.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) {
            return "cannot set up its journal: " + Describe(db, result);
        }
        if (needsTable && (result = sqlite3_exec(db, CreateTableSql, nullptr, nullptr, nullptr)) != SQLITE_OK) {
            return "cannot create the prefs table in it: " + Describe(db, result);
        }
        needsTable = false;
        // The kind column's CHECK (kind IN (...)) builds a temporary table for
        // every row written, about 90 KB of allocation each. Our kinds come from
        // an enum, so only other writers need the check; the schema keeps it.
        if ((result = sqlite3_exec(db, "PRAGMA ignore_check_constraints=ON", nullptr, nullptr, nullptr)) != SQLITE_OK) {
            return "cannot set up writing: " + Describe(db, result);
        }

        // These are kept for the life of the connection, so a frame's commit does not parse SQL
        // again.
        struct {
            Statement& statement;
            const char* sql;
        } statements[] = {
            {beginStatement, "BEGIN IMMEDIATE"},
            {commitStatement, "COMMIT"},
            {rollbackStatement, "ROLLBACK"},
            {upsertStatement, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                              "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
            {deleteStatement, "DELETE FROM prefs WHERE key = ?1"},
            {deleteAllStatement, "DELETE FROM prefs"},
        };
        for (auto& item : statements) {
            if ((result = item.statement.Prepare(db, item.sql, true)) != SQLITE_OK) {
                return std::string("cannot prepare '") + item.sql + "': " + Describe(db, result);
            }
        }
        // Builds one INSERT with 16 rows of three parameters, 48 in all. Row 0 takes parameters 1
        // to 3 and row 15 takes 46 to 48, which WritePending computes as 3 * row + 1.
        std::string batch = "INSERT INTO prefs(key, kind, value) VALUES";
        for (std::size_t row = 0; row < UpsertBatchRows; ++row) batch += row == 0 ? "(?, ?, ?)" : ", (?, ?, ?)";
        batch += " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
        if ((result = upsertBatchStatement.Prepare(db, batch.c_str(), true)) != SQLITE_OK) {
            return "cannot prepare the batched write: " + Describe(db, result);
        }
        // A busy file is retried next frame rather than waited for.
        sqlite3_busy_timeout(db, 0);
        // The file has proved good, so the setting from Inspect is undone and closing may tidy up
        // the journal again.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        sqlite3_wal_hook(db, &Impl::AfterCommit, this);
        return {};
    }

    // ---- committing ----

    // Binds one row's key, kind and value from parameter `first` on.
    static void BindRow(sqlite3_stmt* statement, int first, const std::string& key, const Entry& entry) {
        // SQLITE_STATIC means SQLite does not copy the text, so key and entry must stay unchanged
        // until the statement has run. Here they live in the map, which nothing alters during a
        // commit.
        sqlite3_bind_text(statement, first, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(statement, first + 1, KindName(entry.kind), -1, SQLITE_STATIC);
        if (entry.kind == Kind::Int) sqlite3_bind_int(statement, first + 2, entry.integer);
        // A float widens to a double without loss, so loading gives back the same value.
        if (entry.kind == Kind::Float) sqlite3_bind_double(statement, first + 2, entry.real);
        if (entry.kind == Kind::String) {
            sqlite3_bind_text(statement, first + 2, entry.text.data(), static_cast<int>(entry.text.size()),
                              SQLITE_STATIC);
        }
    }

    // Writes everything pending in one transaction, or nothing. The pending list is left as it is
    // either way, so Commit() can call this again after a failure.
    int WritePending(std::string& failure) {
        // IMMEDIATE takes the write lock at the start, so a busy file shows before any row is
        // written.
        int result = StepOnce(beginStatement.Get());
        // Clearing the table first lets keys set after DeleteAll() survive.
        if (result == SQLITE_OK && pendingDeleteAll) result = StepOnce(deleteAllStatement.Get());
        // Each key is pending once, so the order of writes within the frame does not
        // matter: full batches of rows first, the rest one by one.
        std::size_t upserts = 0;
        for (const EntryMap::value_type* item : pending) upserts += item->second.kind != Kind::Deleted ? 1 : 0;
        // Rounds down to whole batches: 37 rows give 37 - 37 % 16 = 32, so two batches run and
        // five rows go one by one.
        const std::size_t batched = upserts - upserts % UpsertBatchRows;
        std::size_t seen = 0, row = 0;
        for (std::size_t i = 0; result == SQLITE_OK && i < pending.size(); ++i) {
            const std::string& key = pending[i]->first;
            const Entry& entry = pending[i]->second;
            if (entry.kind == Kind::Deleted) {
                sqlite3_bind_text(deleteStatement.Get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
                result = StepOnce(deleteStatement.Get());
            } else if (seen < batched) {
                ++seen;
                BindRow(upsertBatchStatement.Get(), static_cast<int>(3 * row + 1), key, entry);
                // Exactly batched rows take this branch, a multiple of the batch size, so the loop
                // cannot end with a batch half filled unless an error stopped it.
                if (++row == UpsertBatchRows) {
                    result = StepOnce(upsertBatchStatement.Get());
                    row = 0;
                }
            } else {
                BindRow(upsertStatement.Get(), 1, key, entry);
                result = StepOnce(upsertStatement.Get());
            }
        }
        if (result == SQLITE_OK) result = StepOnce(commitStatement.Get());
        if (result != SQLITE_OK) {
            // The message is taken before the rollback, which would replace the connection's last
            // error.
            failure = Describe(db, result);
            // SQLite ends the transaction itself on some errors, such as a full disk; a rollback
            // is then neither needed nor possible.
            if (sqlite3_get_autocommit(db) == 0) StepOnce(rollbackStatement.Get());
        }
        return result;
    }

    // SQLite calls this on the committing thread after each commit, passing the journal's length
    // in pages. It records that length and wakes the checkpoint thread once the threshold is
    // reached.
    static int AfterCommit(void* context, sqlite3*, const char*, int frames) {
        auto& self = *static_cast<Impl*>(context);
        self.journalFrames = frames;
        self.commitCount.fetch_add(1, std::memory_order_relaxed);
        if (static_cast<std::uint32_t>(frames) >= self.options.checkpointPages && self.checkpointThread.joinable() &&
            !self.checkpointWanted.load(std::memory_order_relaxed)) {
            {
                // Setting the flag under the mutex closes the gap between the thread's check and
                // its sleep, in which the wake-up would be lost.
                std::lock_guard lock(self.wakeMutex);
                self.checkpointWanted = true;
            }
            self.wake.notify_one();
        }
        // Any other value would come back as an error from a commit that has in fact succeeded.
        return SQLITE_OK;
    }

    // A commit failed for lack of space: copy the journal back into the file. When all of it
    // was copied, the journal restarts from its beginning at the next commit and reuses the room
    // it already has, so a retry may fit where the failed commit did not. False: no retry.
    bool MakeRoom() {
        std::unique_lock lock(checkpointMutex, std::try_to_lock);
        if (!lock.owns_lock()) return false;  // the background pass is at it; next frame
        int logFrames = 0, copiedFrames = 0;
        // Passive mode copies what it can without waiting for readers. With 500 pages in the
        // journal, 500 copied allows a retry; 480 copied means a reader still needs the rest, so a
        // retry would find no room.
        int result = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
        // An empty journal gives no room back; without this a full disk would cost a checkpoint every frame.
        return result == SQLITE_OK && logFrames > 0 && copiedFrames == logFrames;
    }

    // The first failure is reported at once, then at most every failureReportSeconds while it lasts.
    void ReportFailure(int result, const std::string& failure) {
        auto now = std::chrono::steady_clock::now();
        // Commit() sets the code back to SQLITE_OK once saving works, so the next failure counts
        // as a first one again.
        bool first = failingCode == SQLITE_OK;
        failingCode = result;
        if (!first && now - lastFailureReport < std::chrono::duration<double>(options.failureReportSeconds)) return;
        lastFailureReport = now;
        // A pending DeleteAll() counts as one change, however many rows it removes.
        std::size_t count = pending.size() + (pendingDeleteAll ? 1 : 0);
        if (first) {
            Report(About("cannot save: " + failure +
                         ". Progress is not being saved: it is kept in memory, and saving is retried every frame"));
        } else {
            Report(About("still cannot save (" + failure + "): progress is not being saved; " + std::to_string(count) +
                         (count == 1 ? " change waits" : " changes wait") + " in memory"));
        }
    }

    // Called by Commit() after a successful write. From a base of 4000 pages, a pass at 4000
    // raises the mark to 8000; once the journal has restarted and is below 4000 again, the mark
    // drops back.
    void CheckpointInlineIfNeeded() {
        auto frames = static_cast<std::uint64_t>(journalFrames);
        if (frames < inlineCheckpointFrom) inlineCheckpointAt = inlineCheckpointFrom;
        if (frames < inlineCheckpointAt) return;
        // A taken mutex means a background pass is already running, and waiting for it would stall
        // the frame.
        std::unique_lock lock(checkpointMutex, std::try_to_lock);
        if (!lock.owns_lock()) return;
        // No commit can land meanwhile, so this pass empties the journal and the next commit restarts it.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        // A reader in another program may pin the journal: wait for it to double before paying again.
        inlineCheckpointAt = frames * 2;
    }

    // ---- background checkpoint ----

    void StartCheckpointThread() {
        // Starts with the low threshold, which stands if there is no thread. It is raised only
        // after the second connection has proved to work, as commits are then just a safety net.
        inlineCheckpointFrom = inlineCheckpointAt = options.checkpointPages;
        // With no threads (the browser build) the journal is checkpointed during commits.
        if (!platform::HasThreads()) return;
        int result = sqlite3_open_v2(file.c_str(), &checkpointDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE,
                                     nullptr);
        if (result != SQLITE_OK) {
            Report(About("cannot open a second connection for background checkpoints (" +
                         Describe(checkpointDb, result) + "); the journal is checkpointed during commits instead"));
            // SQLite usually hands out a connection even when opening fails, and it must be closed
            // all the same.
            sqlite3_close_v2(checkpointDb);
            checkpointDb = nullptr;
            return;
        }
        sqlite3_extended_result_codes(checkpointDb, 1);
        // The main connection closes last and does the tidying, so this one has no need to
        // checkpoint on its way out.
        sqlite3_db_config(checkpointDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // A connection attaches to the journal only once it has read the file;
        // until then its checkpoints do nothing.
        if ((result = sqlite3_exec(checkpointDb, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr)) !=
            SQLITE_OK) {
            Report(About("cannot read it from a second connection for background checkpoints (" +
                         Describe(checkpointDb, result) + "); the journal is checkpointed during commits instead"));
            sqlite3_close_v2(checkpointDb);
            checkpointDb = nullptr;
            return;
        }
        inlineCheckpointFrom = inlineCheckpointAt = options.checkpointPages * InlineCheckpointFactor;
        checkpointThread = std::thread([this] { CheckpointLoop(); });
    }

    // Sleeps until a commit asks for a checkpoint or the store stops, and does one request per
    // round. It takes checkpointMutex before writeMutex; Commit() holds writeMutex but only tries
    // checkpointMutex, so the two cannot block each other for good.
    void CheckpointLoop() {
        int reportedFailure = SQLITE_OK;
        for (;;) {
            {
                std::unique_lock lock(wakeMutex);
                wake.wait(lock, [this] { return stopRequested || checkpointWanted.load(); });
                // Stopping wins over a waiting request, because Close() runs a checkpoint of its
                // own afterwards.
                if (stopRequested) return;
            }
            int result;
            {
                std::lock_guard checkpointing(checkpointMutex);
                // Read before the copy, so a commit that lands during it shows as a changed count.
                std::uint64_t commitsBefore = commitCount.load();
                result = sqlite3_wal_checkpoint_v2(checkpointDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                if (result == SQLITE_OK && commitCount.load() != commitsBefore) {
                    // Commits landed during the copy, so the journal cannot restart from its
                    // beginning. Copy the rest with commits held back for this short pass.
                    std::lock_guard holdCommits(writeMutex);
                    result = sqlite3_wal_checkpoint_v2(checkpointDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                                       nullptr);
                }
            }
            // Cleared after the pass, so a commit made meanwhile does not ask again; the next one
            // over the threshold will.
            checkpointWanted = false;
            // A busy file is normal and stays silent. A lasting failure is reported once and again
            // only after the result has changed.
            if (result != SQLITE_OK && result != SQLITE_BUSY && result != reportedFailure) {
                Report(About("background checkpoint failed: " + Describe(checkpointDb, result)));
            }
            reportedFailure = result;
        }
    }

    // Joining waits for a pass under way, so on return no other thread uses the store's files. A
    // second call finds nothing to join. The stop flag is not cleared, so the thread is not meant
    // to be started again on the same object.
    void StopCheckpointThread() {
        if (!checkpointThread.joinable()) return;
        {
            std::lock_guard lock(wakeMutex);
            stopRequested = true;
        }
        wake.notify_one();
        checkpointThread.join();
    }

    // Statements go first: a connection with live statements closes only when the last is
    // finalized, which could leave the file open after its lock is released. Calling this again is
    // harmless, since SQLite accepts null for both kinds of handle.
    void CloseConnections() {
        for (Statement* statement : {&beginStatement, &commitStatement, &rollbackStatement, &upsertStatement,
                                     &upsertBatchStatement,
                                     &deleteStatement, &deleteAllStatement}) {
            statement->Finalize();
        }
        sqlite3_close_v2(checkpointDb);
        checkpointDb = nullptr;
        sqlite3_close_v2(db);
        db = nullptr;
    }
};

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> state) : impl(std::move(state)) {}

// Saves what is pending if Close() was not called; after an earlier Close() the connection is gone
// and nothing more is written.
PreferenceStore::~PreferenceStore() { Close(); }

std::filesystem::path PreferenceStore::DefaultFile() {
    fs::path base;
    // A relative XDG_DATA_HOME is ignored, as it would make the location depend on the folder the
    // game starts in. With HOME=/home/u alone, the result is
    // /home/u/.local/share/sushiya/prefs.sqlite3.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && fs::path(data).is_absolute()) {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = fs::path(home) / ".local" / "share";
    } else {
        base = fs::current_path();
    }
    return base / "sushiya" / "prefs.sqlite3";
}

// Returns null with the reason in error, which is printed as well. A store that can be read but
// not saved still opens; its reason goes to the messages.
std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::filesystem::path& file, std::string& error,
                                                       Options options) {
    prefs::InstallSqliteHeap();  // before SQLite's first use: steady commits then reuse its blocks
    auto state = std::make_unique<Impl>();
    state->file = file;
    state->fileName = file.string();
    state->options = options;
    // A threshold of 0 would count as reached by an empty journal.
    state->options.checkpointPages = std::max<std::uint32_t>(options.checkpointPages, 1);
    error.clear();
    if (file.empty()) {
        error = "no preference file was given";
    } else if (!state->OpenFile(error)) {
        // The test below treats an empty error as success, so a failure without text must be given
        // one.
        if (error.empty()) error = state->About("cannot be opened");
    }
    if (!error.empty()) {
        std::fprintf(stderr, "sushiya prefs: %s\n", error.c_str());
        return nullptr;
    }
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(state)));
}

// With no file and no connection, Commit() only clears the pending marks.
std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() {
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::make_unique<Impl>()));
}

// Kinds are not converted: a key that holds the float 3.0 reads as 0 here, just like a missing
// key.
std::int32_t PreferenceStore::GetInt(std::string_view key) const {
    const Entry* entry = impl->Find(key);
    return entry != nullptr && entry->kind == Kind::Int ? entry->integer : 0;
}

float PreferenceStore::GetFloat(std::string_view key) const {
    const Entry* entry = impl->Find(key);
    return entry != nullptr && entry->kind == Kind::Float ? entry->real : 0.0f;
}

// Returns a copy, so the result stays good when the key is later changed or deleted.
std::string PreferenceStore::GetString(std::string_view key) const {
    const Entry* entry = impl->Find(key);
    return entry != nullptr && entry->kind == Kind::String ? entry->text : std::string();
}

// A row that could not be read counts as missing here, although DeleteKey still finds it.
bool PreferenceStore::HasKey(std::string_view key) const {
    const Entry* entry = impl->Find(key);
    return entry != nullptr && entry->kind != Kind::Deleted;
}

void PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
    if (impl->sealed) {
        ++impl->droppedWrites;
        return;
    }
    // Setting the same value again costs no write. The kind must match too, so changing a float to
    // an int is stored even where the numbers agree.
    if (const Entry* entry = impl->Find(key); entry != nullptr && entry->kind == Kind::Int && entry->integer == value) {
        return;
    }
    Entry& entry = impl->Touch(key);
    entry.kind = Kind::Int;
    entry.integer = value;
    // The entry may have held a string before, whose text is of no more use.
    entry.text.clear();
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    if (impl->sealed) {
        ++impl->droppedWrites;
        return;
    }
    // SQLite stores NaN as NULL, which the value column refuses. Letting it in would fail the
    // whole transaction on every retry and block all other changes.
    if (std::isnan(value)) {
        impl->Report("refused to store NaN under key '" + std::string(key) + "'; the key keeps its previous value");
        return;
    }
    // Comparing bits tells 0.0 from -0.0, which == calls equal, so a change of sign is saved too.
    if (const Entry* entry = impl->Find(key);
        entry != nullptr && entry->kind == Kind::Float &&
        std::bit_cast<std::uint32_t>(entry->real) == std::bit_cast<std::uint32_t>(value)) {
        return;
    }
    Entry& entry = impl->Touch(key);
    entry.kind = Kind::Float;
    entry.real = value;
    entry.text.clear();
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    if (impl->sealed) {
        ++impl->droppedWrites;
        return;
    }
    if (const Entry* entry = impl->Find(key); entry != nullptr && entry->kind == Kind::String && entry->text == value) {
        return;
    }
    Entry& entry = impl->Touch(key);
    entry.kind = Kind::String;
    // The number fields may keep old values; reads go by kind and do not look at them.
    entry.text.assign(value);
}

void PreferenceStore::DeleteKey(std::string_view key) {
    if (impl->sealed) {
        ++impl->droppedWrites;
        return;
    }
    const Entry* entry = impl->Find(key);
    // A Deleted entry that is not pending comes from an unreadable row still in the file, so its
    // deletion has to go ahead.
    if (entry == nullptr || (entry->kind == Kind::Deleted && entry->pending)) return;
    // A key first set in this frame also gets a DELETE, which simply finds no row.
    impl->Touch(key).kind = Kind::Deleted;
}

void PreferenceStore::DeleteAll() {
    if (impl->sealed) {
        ++impl->droppedWrites;
        return;
    }
    // The map and the list must be emptied together, as the list points into the map. Earlier
    // unsaved changes are dropped, since the deletion covers them.
    impl->values.clear();
    impl->pending.clear();
    impl->pendingDeleteAll = true;
}

// True means nothing is left unsaved, or that the store is memory only. On false all changes stay
// pending, so calling it again next frame is the retry.
bool PreferenceStore::Commit() {
    Impl& state = *impl;
    if (!state.HasPending()) return true;
    if (state.db == nullptr) {
        // No file means no place to write, so the changes count as settled at once.
        if (state.file.empty()) {
            state.MarkCommitted();
            return true;
        }
        if (!state.closedReported) {
            state.closedReported = true;
            state.Report(state.About("is closed; later changes stay in memory only"));
        }
        return false;
    }
    if (state.readOnly) {
        // The code doubles as a flag that the message has been given, so a read-only store reports
        // this once and not every frame.
        if (state.failingCode != SQLITE_READONLY) {
            state.failingCode = SQLITE_READONLY;
            state.Report(state.About("can only be read; changes stay in memory only"));
        }
        return false;
    }
    std::unique_lock write(state.writeMutex, std::try_to_lock);
    if (!write.owns_lock()) return false;  // the journal is being reset; this frame's changes go with the next
    std::string failure;
    int result = state.WritePending(failure);
    // The failed transaction left the pending list intact, so after room has been made the whole
    // set is written again, once.
    if (result != SQLITE_OK && OutOfSpace(result, sqlite3_system_errno(state.db)) && state.MakeRoom())
        result = state.WritePending(failure);
    if (result != SQLITE_OK) {
        state.ReportFailure(result, failure);
        return false;
    }
    state.MarkCommitted();
    if (state.failingCode != SQLITE_OK) {
        state.failingCode = SQLITE_OK;
        state.Report(state.About("saving works again; all kept progress is saved"));
    }
    // Still under writeMutex, after the marks are cleared; a failing checkpoint here does not undo
    // the commit.
    state.CheckpointInlineIfNeeded();
    return true;
}

// Copies the whole journal into the database and cuts it to zero length. It waits for a background
// pass to end, but not for readers in other programs, as the busy timeout is zero by now; that
// case is reported and returns false.
bool PreferenceStore::Checkpoint() {
    Impl& state = *impl;
    // Nothing is left to copy for a memory store, while a closed file store can no longer do it.
    if (state.db == nullptr) return state.file.empty();
    if (state.readOnly) return true;
    std::lock_guard checkpointing(state.checkpointMutex);
    int result = sqlite3_wal_checkpoint_v2(state.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (result != SQLITE_OK) {
        state.Report(state.About("checkpoint failed: " + Impl::Describe(state.db, result)));
        return false;
    }
    // The commit hook does not run for a checkpoint, so the recorded length is corrected by hand.
    state.journalFrames = 0;
    return true;
}

bool PreferenceStore::Close() {
    Impl& state = *impl;
    if (state.db == nullptr) {
        state.ReleaseLock();
        // Already closed: the answer tells whether later changes are stuck in memory, which for a
        // memory store is no loss.
        return !state.HasPending() || state.file.empty();
    }
    // With the thread gone, Commit() cannot be turned away by a background pass holding
    // writeMutex, which matters because no later frame will retry.
    state.StopCheckpointThread();
    bool saved = Commit();
    if (!saved) {
        std::size_t count = state.pending.size() + (state.pendingDeleteAll ? 1 : 0);
        state.Report(state.About("closed with " + std::to_string(count) +
                                 (count == 1 ? " change" : " changes") + " that could not be saved"));
    }
    // Runs even if the last commit failed, since earlier commits may still sit in the journal.
    if (!state.readOnly) Checkpoint();
    state.CloseConnections();
    state.ReleaseLock();  // after SQLite has let go of the file
    return saved;
}

std::string PreferenceStore::KeepCopy(std::string_view why) {
    Impl& state = *impl;
    // One copy is enough, so later calls return the first path, including one made while opening.
    // The result is empty for a memory store, and for a closed store that made no copy.
    if (!state.keptCopy.empty() || state.file.empty() || state.db == nullptr) return state.keptCopy;
    std::string failure;
    state.keptCopy = state.CopyFiles(failure);
    if (state.keptCopy.empty())
        state.Report(state.About("cannot keep a copy of it (" + failure + ") although " + std::string(why)));
    else
        state.Report(state.About("the file as it was is kept in '" + state.keptCopy + "' because " + std::string(why)));
    return state.keptCopy;
}

std::vector<std::string> PreferenceStore::TakeMessages() {
    std::lock_guard lock(impl->messageMutex);
    // Hands over the list and leaves an empty one in one step under the lock, so a message added
    // by the checkpoint thread is neither lost nor given twice.
    return std::exchange(impl->messages, {});
}

const std::filesystem::path& PreferenceStore::File() const { return impl->file; }

}  // namespace engine

namespace engine {

// Sealing stops new changes only: reads still work, and changes made before it are saved by the
// next Commit().
void PreferenceStore::SetSealed(bool sealed) { impl->sealed = sealed; }
bool PreferenceStore::Sealed() const { return impl->sealed; }
// Runs on over the store's life; unsealing does not set it back to zero.
std::uint64_t PreferenceStore::DroppedWrites() const { return impl->droppedWrites; }

}  // namespace engine
