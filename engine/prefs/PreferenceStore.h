#pragma once

// The preference store: every bit of the player's progress, as typed key/value
// pairs (int, float, string) that survive restarts.
//
// File. One SQLite file holding one table, a public format that save editors
// and backups may rely on:
//   CREATE TABLE prefs(key TEXT PRIMARY KEY,
//                      kind TEXT NOT NULL CHECK(kind IN ('int','float','string')),
//                      value NOT NULL)
// `value` has no declared type, so SQLite keeps what was stored: INTEGER for
// 'int', REAL for 'float', TEXT for 'string' (the text "123" stays text).
// Keys are stored byte for byte (UTF-8 such as "2关3厨师做菜速度").
//
// Reads and writes. The whole table is loaded at open; reads never touch the
// disk. A write changes memory at once and joins the frame's pending list;
// Commit() writes the whole list in one transaction, so a DeleteAll() followed
// by sets in the same frame reaches the file as one atomic change. Close() and
// the destructor commit what is left.
//
// Durability. WAL journal with synchronous=NORMAL: a kill loses at most the
// frame whose Commit() had not returned true, and never damages the file.
//
// Journal size. WAL commits only append; the journal shrinks only after a
// checkpoint copies it back into the file, which costs two fsyncs (about
// 11 ms for 512 pages measured on an SSD-backed VM, far more on phone flash).
// SQLite's automatic checkpoint would run that inside some frame's commit, so
// it is off (wal_autocheckpoint=0). Instead, once the journal holds
// `checkpointPages` pages (default 512, about 2 MiB), a background thread with
// its own connection copies it. Commits go on meanwhile; if some landed during
// the copy, the thread takes a second, short pass during which Commit()
// returns false and keeps its changes for the next frame. That pass is what
// lets the journal restart from its beginning: a copy that always overlaps a
// commit never empties the journal, and it would grow for the whole session.
// Should the journal still reach four times the threshold (thread starved, or
// a reader in another program pinning it), Commit() checkpoints inline, then
// waits for the journal to double before trying that again. At 120 commits a
// second the journal thus stays near 2 MiB over a ten-hour session, and is
// trimmed back to 4 MiB after any spike (journal_size_limit). Checkpoint(),
// for quiet moments such as a level change or exit, empties it to 0 bytes.
//
// Damaged or foreign files. SQLite reports damage only at the first statement,
// so opening runs `PRAGMA quick_check`, checks the table's columns and reads
// every row. A file that is not a store (not SQLite, damaged, truncated, a
// prefs table with other columns, or no prefs table at all in a non-empty file,
// which is what a wiped save looks like) is reported by name with the reason,
// renamed to `<file>.bad-YYYYMMDD-HHMMSS` together with its -wal/-shm/-journal
// siblings (never deleted), and a fresh store starts. A single row that does
// not fit (unknown kind, value of the wrong SQLite type, int outside 32 bits,
// float outside float range, non-text key) is skipped with a message and left
// in the file, so one bad row does not cost the rest of the save; as the game
// may later write over such a key, the file as it was is first copied to
// `<file>.kept-YYYYMMDD-HHMMSS` (if no copy can be made, nothing is saved).
// An existing 0-byte file is a valid empty store; it is used, with a warning
// that it holds no progress.
//
// One game per save. Open() takes an exclusive flock() on the file itself and
// holds it until Close(); a second store on the same file (another game, or
// this one started twice) is refused with an error naming the file. The kernel
// drops the lock when the process ends, however it ends, so a killed game never
// leaves its save locked. (A flock is not an fcntl lock, so it does not meddle
// with SQLite's own locks, and closing other descriptors does not drop it.)
//
// Special files. A path that is, or links to, anything but a regular file (a
// folder, /dev/null, a pipe) or a link to nothing is refused before anything is
// created or changed; so are such journal siblings.
//
// Write failures (disk full, read-only directory, I/O error): Commit() returns
// false, keeps memory and the pending list to retry next frame, and reports
// the failure at once, again at most every `failureReportSeconds` while it
// lasts, and once when saving works again. A commit that fails for lack of
// space first checkpoints the journal and tries again: a journal copied back
// in full restarts from its beginning, so the commit reuses room the journal
// already has on disk instead of needing more. A file that can
// only be read opens read-only with a message (progress loads, nothing is
// saved); its commits fail the same way. Open() returns an error only when no
// store can be had without risking a saved file: the folder cannot be
// created, another game holds the file, it is locked or unreadable or not a
// regular file, or a bad file cannot be moved.
//
// Diagnostics go to stderr as they happen and are kept for TakeMessages().
// Call everything from the game thread; the checkpoint thread is internal.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Tuning for PreferenceStore::Open(); the defaults suit the game.
struct PreferenceStoreOptions {
    /// Journal size in pages (4 KiB each) at which a background checkpoint starts.
    std::uint32_t checkpointPages = 512;
    /// Start empty: an existing file and its journal are first renamed to
    /// `<file>.before-new-YYYYMMDD-HHMMSS` (under the lock, so a game playing on it keeps its save).
    bool startFresh = false;
    /// Seconds between reports while saving keeps failing; the first failure is reported at once.
    double failureReportSeconds = 60.0;
};

class PreferenceStore {
public:
    /// See PreferenceStoreOptions.
    using Options = PreferenceStoreOptions;

    /// $XDG_DATA_HOME/sushiya/prefs.sqlite3, falling back to ~/.local/share/sushiya/.
    static std::filesystem::path DefaultFile();

    /// Opens `file`, creating it and its parent folders if missing. Returns null
    /// only if no usable store can be had there without losing a saved file;
    /// `error` then says what and where (also printed). What opening repaired or
    /// skipped is in TakeMessages(). The store lives until destroyed.
    static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file, std::string& error,
                                                 Options options = {});
    /// A store with no file behind it; Commit() only clears the pending list.
    static std::unique_ptr<PreferenceStore> InMemory();

    /// Commits what is pending and closes the file (see Close()).
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    /// Value of an int key; 0 if missing or of another kind.
    std::int32_t GetInt(std::string_view key) const;
    /// Value of a float key; 0 if missing or of another kind.
    float GetFloat(std::string_view key) const;
    /// Value of a string key; "" if missing or of another kind.
    std::string GetString(std::string_view key) const;
    /// Whether the key exists, of any kind.
    bool HasKey(std::string_view key) const;

    /// Set a key (replacing any kind); visible to reads at once, saved by Commit().
    void SetInt(std::string_view key, std::int32_t value);
    /// As SetInt. NaN cannot be stored (SQLite turns it into NULL): the key is left unchanged and a message says so.
    void SetFloat(std::string_view key, float value);
    /// As SetInt; the text is kept byte for byte.
    void SetString(std::string_view key, std::string_view value);
    /// Removes one key; saved by Commit().
    void DeleteKey(std::string_view key);
    /// Removes every key; saved by Commit() together with later writes of the frame.
    void DeleteAll();

    /// Sealed, every Set/Delete is dropped (and counted) while reads answer as before;
    /// a level that has written its successor's keys seals the store until the next
    /// scene starts, so nothing of the ending level leaks into the new one.
    void SetSealed(bool sealed);
    bool Sealed() const;
    /// Writes dropped while sealed, since the store opened.
    std::uint64_t DroppedWrites() const;

    /// Writes every pending change in one transaction. True when nothing is left
    /// pending; false keeps the changes for the next call (write failure, or the
    /// short journal reset described above).
    bool Commit();
    /// Copies the journal back into the file and truncates it; for quiet moments
    /// (level change, exit). Covers committed changes only. True if the journal is now empty.
    bool Checkpoint();
    /// Commit(), Checkpoint() and close the file. Later reads still answer from
    /// memory; later writes are kept in memory only. True if everything was saved.
    bool Close();

    /// Copies the file as it is on disk now, with its journal, to `<file>.kept-YYYYMMDD-HHMMSS`:
    /// for a value the game cannot read and will write over. Once per store (opening makes
    /// it too, when it skipped rows); later calls return the same path. "" for InMemory()
    /// or when copying failed (reported).
    std::string KeepCopy(std::string_view why);
    /// Messages reported since the last call, oldest first (each also went to stderr).
    std::vector<std::string> TakeMessages();
    /// The store's file; empty for InMemory().
    const std::filesystem::path& File() const;

private:
    struct Impl;
    explicit PreferenceStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
