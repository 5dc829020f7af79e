#pragma once

// Shared by the reliability harnesses: run the real `sushiya` program as a
// child process (kill it, limit it, time it out), and read its store the way a
// save editor would, with SQLite alone and read-only.

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempFiles.h"

namespace reliability {

namespace fs = std::filesystem;

// Named for the folder, so one a crash leaves behind says whose it is.
struct TempFolder : test_support::TempFolder {
    TempFolder() : test_support::TempFolder("reliability") {}
};
using test_support::ReadBytes;
using test_support::WriteBytes;

/// How a child ended.
struct Outcome {
    bool exited = false;     // returned from main or called exit()
    int exitCode = -1;       // when exited
    int signal = 0;          // when killed by a signal
    bool timedOut = false;   // the harness had to kill it
    std::string out, err;    // what it printed

    std::string Describe() const {
        std::string text = exited ? "exit code " + std::to_string(exitCode) : "signal " + std::to_string(signal);
        if (timedOut) text += " (timed out)";
        if (exited && exitCode == 127) text += " (could not start " SUSHIYA_BINARY ")";
        return text + "\n--- stdout ---\n" + out + "\n--- stderr ---\n" + err;
    }
};

/// The program, started with `args`; stdout and stderr go to files in `logs`.
/// `beforeExec` runs in the child between fork and exec (limits, signal dispositions).
class Child {
public:
    /// `program` is the built program unless a copy is given (one another user can reach).
    Child(const std::vector<std::string>& args, const fs::path& logs, std::function<void()> beforeExec = {},
          const fs::path& program = SUSHIYA_BINARY)
        : outFile(logs / "child.out"), errFile(logs / "child.err") {
        std::vector<std::string> all{program.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0) _exit(126);
            dup2(out, 1);
            dup2(err, 2);
            if (beforeExec) beforeExec();
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child() {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid > 0; }

    /// True if it has ended by itself (then Wait() returns at once).
    bool Ended() {
        if (reaped) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) Reap(status);
        return reaped;
    }

    /// SIGKILL now (if still running) and collect it.
    Outcome Kill() {
        if (!Ended()) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            Reap(status);
        }
        return Collect();
    }

    /// Waits for it to end by itself; after `timeout` it is killed and marked timed out.
    Outcome Wait(std::chrono::duration<double> timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!Ended()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                timedOut = true;
                return Kill();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Collect();
    }

private:
    void Reap(int status) {
        reaped = true;
        outcome.exited = WIFEXITED(status);
        outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    Outcome Collect() {
        outcome.timedOut = timedOut;
        outcome.out = ReadBytes(outFile);
        outcome.err = ReadBytes(errFile);
        return outcome;
    }

    fs::path outFile, errFile;
    pid_t pid = -1;
    bool reaped = false, timedOut = false;
    Outcome outcome;
};

/// Runs the program to its end (at most `timeout`).
inline Outcome RunProgram(const std::vector<std::string>& args, const fs::path& logs,
                   std::chrono::duration<double> timeout = std::chrono::seconds(120),
                   std::function<void()> beforeExec = {}, const fs::path& program = SUSHIYA_BINARY) {
    Child child(args, logs, std::move(beforeExec), program);
    return child.Wait(timeout);
}

/// A copy of the program and its content in `folder`, readable and runnable by every user,
/// for runs as another user: the checkout may lie where only its owner can enter (a clone
/// in a `mktemp -d` folder). Returns the program's path, or "" with `error`.
inline fs::path PlaceProgramFor(const fs::path& folder, std::string& error) {
    std::error_code code;
    fs::create_directories(folder / "content", code);
    fs::path program = folder / "sushiya";
    if (!code) fs::copy_file(SUSHIYA_BINARY, program, fs::copy_options::overwrite_existing, code);
    if (!code) fs::copy(SUSHIYA_CONTENT_DIR, folder / "content", fs::copy_options::recursive, code);
    for (auto it = fs::recursive_directory_iterator(folder, code); !code && it != fs::end(it); it.increment(code))
        fs::permissions(it->path(), it->is_directory() ? fs::perms(0755) : fs::perms(0644), code);
    if (!code) fs::permissions(program, fs::perms(0755), code);
    if (!code) fs::permissions(folder, fs::perms(0755), code);
    if (code) {
        error = "cannot copy the program and its content to " + folder.string() + ": " + code.message();
        return {};
    }
    return program;
}

/// One row of the store as it lies in the file.
struct Row {
    std::string kind;   // "int", "float", "string" (as stored, unchecked)
    int sqliteType = 0; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, ...
    std::int64_t integer = 0;
    double real = 0.0;
    std::string text;
};

/// The whole store file, read read-only; `error` says why it could not be read.
struct StoreFile {
    std::map<std::string, Row> rows;
    std::string error;

    bool Has(const std::string& key) const { return rows.count(key) != 0; }
    const Row* Find(const std::string& key) const {
        auto it = rows.find(key);
        return it == rows.end() ? nullptr : &it->second;
    }
};

inline StoreFile ReadStore(const fs::path& file) {
    StoreFile store;
    sqlite3* db = nullptr;
    auto fail = [&](const std::string& what) {
        store.error = what + ": " + (db ? sqlite3_errmsg(db) : "no connection");
        sqlite3_close(db);
        return store;
    };
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return fail("open");
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) != SQLITE_OK) return fail("integrity_check");
    std::string verdict;
    while (sqlite3_step(check) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(check, 0);
        verdict += text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    sqlite3_finalize(check);
    if (verdict != "ok") {
        store.error = "integrity_check says: " + verdict;
        sqlite3_close(db);
        return store;
    }
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &rows, nullptr) != SQLITE_OK)
        return fail("select");
    int result;
    while ((result = sqlite3_step(rows)) == SQLITE_ROW) {
        auto text = [&](int column) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(rows, column));
            return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(rows, column))) : std::string();
        };
        Row row;
        row.kind = text(1);
        row.sqliteType = sqlite3_column_type(rows, 2);
        row.integer = sqlite3_column_int64(rows, 2);
        row.real = sqlite3_column_double(rows, 2);
        row.text = text(2);
        store.rows[text(0)] = row;
    }
    sqlite3_finalize(rows);
    if (result != SQLITE_DONE) return fail("reading rows");
    sqlite3_close(db);
    return store;
}

/// Writes rows straight into a new store file (the format save editors use).
inline std::string MakeStore(const fs::path& file, const std::string& extraSql) {
    sqlite3* db = nullptr;
    std::string error;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string sql =
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK(kind IN ('int','float','string')), "
        "value NOT NULL);" +
        extraSql;
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : "sqlite3_exec failed";
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
}

/// Whole decimal 64-bit number, the whole text and nothing else.
inline std::optional<std::int64_t> ParseWhole(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

/// Files beside `file` whose names start with its name and `infix` (".bad-", ".before-new-").
inline std::vector<fs::path> Beside(const fs::path& file, const std::string& infix) {
    std::vector<fs::path> found;
    std::string prefix = file.filename().string() + infix;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(file.parent_path(), error)) {
        std::string name = item.path().filename().string();
        if (name.rfind(prefix, 0) == 0) found.push_back(item.path());
    }
    return found;
}

}  // namespace reliability
