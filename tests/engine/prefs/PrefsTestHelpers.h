#pragma once

// Small helpers shared by the preference store tests: a temporary folder,
// raw file access, a plain SQLite connection to look at the file as a save
// editor would, and running a body in a forked child.

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempFiles.h"

namespace prefs_test {

namespace fs = std::filesystem;

// Named for the folder, so one a crash leaves behind says whose it is.
struct TempFolder : test_support::TempFolder {
    TempFolder() : test_support::TempFolder("prefs") {}
};
using test_support::ReadBytes;
using test_support::WriteBytes;

inline fs::path Sibling(const fs::path& file, const std::string& suffix) {
    fs::path result = file;
    result += suffix;
    return result;
}

// Files in the folder of `file` whose names start with "<name>.bad-".
inline std::vector<fs::path> MovedAside(const fs::path& file) {
    std::vector<fs::path> found;
    std::string prefix = file.filename().string() + ".bad-";
    for (const auto& item : fs::directory_iterator(file.parent_path())) {
        std::string name = item.path().filename().string();
        if (name.rfind(prefix, 0) == 0) found.push_back(item.path());
    }
    return found;
}

// Runs SQL on its own connection; each row comes back as text columns
// (NULL as "NULL"). Errors come back as a single row "error: ...".
inline std::vector<std::vector<std::string>> Query(const fs::path& file, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        rows.push_back({std::string("error: ") + sqlite3_errmsg(db)});
        sqlite3_close(db);
        return rows;
    }
    const char* rest = sql.c_str();
    while (rest != nullptr && *rest != '\0') {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, rest, -1, &statement, &rest) != SQLITE_OK) {
            rows.push_back({std::string("error: ") + sqlite3_errmsg(db)});
            break;
        }
        if (statement == nullptr) break;
        int result;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                row.push_back(text == nullptr ? "NULL"
                                              : std::string(text, static_cast<std::size_t>(
                                                                      sqlite3_column_bytes(statement, column))));
            }
            rows.push_back(std::move(row));
        }
        if (result != SQLITE_DONE) rows.push_back({std::string("error: ") + sqlite3_errmsg(db)});
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

inline bool AnyContains(const std::vector<std::string>& messages, const std::string& part) {
    for (const std::string& message : messages) {
        if (message.find(part) != std::string::npos) return true;
    }
    return false;
}

inline std::string Joined(const std::vector<std::string>& messages) {
    std::string all;
    for (const std::string& message : messages) all += message + "\n";
    return all;
}

struct ChildOutcome {
    bool skipped = false;
    std::string failures;  // empty when the child found nothing wrong
};

constexpr int SkipExitCode = 77;

// Runs `body` in a forked child; the body returns failure text ("" for none)
// or calls _exit(SkipExitCode) when the test cannot apply.
inline ChildOutcome RunInChild(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return {false, "pipe failed"};
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string failures = body();
        std::size_t written = 0;
        while (written < failures.size()) {
            ssize_t count = write(channel[1], failures.data() + written, failures.size() - written);
            if (count <= 0) break;
            written += static_cast<std::size_t>(count);
        }
        close(channel[1]);
        _exit(0);
    }
    close(channel[1]);
    ChildOutcome outcome;
    char buffer[4096];
    ssize_t count;
    while ((count = read(channel[0], buffer, sizeof buffer)) > 0) outcome.failures.append(buffer, static_cast<std::size_t>(count));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == SkipExitCode) {
        outcome.skipped = true;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        outcome.failures += "child ended abnormally (status " + std::to_string(status) + ")";
    }
    return outcome;
}

}  // namespace prefs_test
