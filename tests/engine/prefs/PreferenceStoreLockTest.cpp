// One store per save file at a time, a lock that goes with the process that
// held it, and paths that are not store files refused without touching them.

#include "engine/prefs/PreferenceStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <map>

#include "PrefsTestHelpers.h"

namespace {

using engine::PreferenceStore;
using namespace prefs_test;

// ASSERT macros work only in functions that return void, so a failed open is recorded here and
// null is returned. Callers assert on the result before using it.
std::unique_ptr<PreferenceStore> OpenOrFail(const fs::path& file) {
    std::string error;
    auto store = PreferenceStore::Open(file, error);
    EXPECT_NE(store, nullptr) << error;
    return store;
}

// Every entry of the folder with its bytes or link target, to show that nothing changed.
std::map<std::string, std::string> Listing(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& item : fs::directory_iterator(folder)) {
        std::string name = item.path().filename().string();
        // Links are tested first because is_regular_file follows them and would report the target
        // instead. Pipes, devices and folders are never read, since reading a pipe could block;
        // only their presence is compared.
        if (item.is_symlink())
            entries[name] = "-> " + fs::read_symlink(item.path()).string();
        else if (item.is_regular_file())
            entries[name] = ReadBytes(item.path());
        else
            entries[name] = "(special)";
    }
    return entries;
}

TEST(PreferenceStoreLockTest, ASecondStoreOnTheSameFileIsRefusedUntilTheFirstCloses) {
    TempFolder folder;
    fs::path file = folder.path / "prefs.sqlite3";
    auto first = OpenOrFail(file);
    ASSERT_NE(first, nullptr);
    first->SetString("Money", "350");
    ASSERT_TRUE(first->Commit());

    std::string error;
    EXPECT_EQ(PreferenceStore::Open(file, error), nullptr) << "two stores would overwrite each other's progress";
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find("in use by another game"), std::string::npos) << error;
    // The refused one changed nothing: the first goes on saving.
    first->SetString("Money", "400");
    EXPECT_TRUE(first->Commit());
    EXPECT_TRUE(first->TakeMessages().empty());

    // Close alone has to release the lock: the first store object still exists when the second one
    // opens.
    ASSERT_TRUE(first->Close());
    auto second = OpenOrFail(file);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetString("Money"), "400");
}

TEST(PreferenceStoreLockTest, AKilledHolderLeavesTheSaveFreeAndItsCommitsKept) {
    TempFolder folder;
    fs::path file = folder.path / "prefs.sqlite3";
    // The pipe tells the parent when the holder has opened the store and committed. Without it the
    // parent could try first and get the lock itself.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    // The child leaves this branch only through _exit or a signal, so it never runs the parent's
    // half of the test.
    if (holder == 0) {
        close(ready[0]);
        std::string error;
        auto store = PreferenceStore::Open(file, error);
        if (store == nullptr) _exit(3);
        store->SetInt("Level", 2);
        store->SetString("Money", "1234");
        if (!store->Commit()) _exit(4);
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(5);
        for (;;) pause();  // holds the store until killed
    }
    // With this end closed, a holder that exits early makes the read return 0 instead of leaving
    // the parent waiting.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the holder did not open the store";
    close(ready[0]);

    std::string error;
    EXPECT_EQ(PreferenceStore::Open(file, error), nullptr) << "opened a store another process holds";
    EXPECT_NE(error.find("in use by another game"), std::string::npos) << error;
    // The holder's number comes from /proc/locks when it can be matched to the file (not on
    // every file system); a message that names a process must name the holder.
    if (error.find("(process ") != std::string::npos) {
        EXPECT_NE(error.find("(process " + std::to_string(holder) + ")"), std::string::npos)
            << "the message names another process than the holder: " << error;
    }

    // SIGKILL gives the holder no chance to close anything, so the lock has to vanish with the
    // process. Waiting for its end first keeps the reopening from racing with it.
    kill(holder, SIGKILL);
    int status = 0;
    waitpid(holder, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto store = OpenOrFail(file);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("Level"), 2);
    EXPECT_EQ(store->GetString("Money"), "1234");
    EXPECT_TRUE(store->TakeMessages().empty()) << Joined(store->TakeMessages());
}

// Opening with startFresh while another game plays on the file must not move its save away.
TEST(PreferenceStoreLockTest, StartingFreshMovesTheOldFileAsideOnlyUnderTheLock) {
    TempFolder folder;
    fs::path file = folder.path / "prefs.sqlite3";
    auto playing = OpenOrFail(file);
    ASSERT_NE(playing, nullptr);
    playing->SetString("Money", "90");
    ASSERT_TRUE(playing->Commit());
    PreferenceStore::Options fresh;
    fresh.startFresh = true;
    std::string error;
    // The first game still holds the file, so the request is refused and the file must stay under
    // its own name.
    EXPECT_EQ(PreferenceStore::Open(file, error, fresh), nullptr);
    EXPECT_TRUE(fs::exists(file));
    ASSERT_TRUE(playing->Close());

    // The same options succeed once the lock is free. The old save is moved aside, so the new
    // store knows nothing of Money.
    auto empty = PreferenceStore::Open(file, error, fresh);
    ASSERT_NE(empty, nullptr) << error;
    EXPECT_FALSE(empty->HasKey("Money"));
    auto messages = empty->TakeMessages();
    ASSERT_TRUE(AnyContains(messages, ".before-new-")) << Joined(messages);
    ASSERT_TRUE(empty->Close());
    int kept = 0;
    for (const auto& item : fs::directory_iterator(folder.path)) {
        std::string name = item.path().filename().string();
        // Journal files of the copy carry the same mark in their names; counting them would make
        // one saved copy look like several.
        bool journal = name.ends_with("-wal") || name.ends_with("-shm");
        if (name.find(".before-new-") == std::string::npos || journal) continue;
        ++kept;
        EXPECT_EQ(Query(item.path(), "SELECT value FROM prefs WHERE key = 'Money'"),
                  (std::vector<std::vector<std::string>>{{"90"}}));
    }
    EXPECT_EQ(kept, 1);
}

// One kind of path that must be refused. The gist is a piece of text the error has to contain, so
// each row also proves that the refusal has the right reason.
struct SpecialCase {
    const char* name;
    // Makes the thing at `file` (the store path) inside `folder`; "" when done, else why it cannot.
    std::function<std::string(const fs::path& folder, const fs::path& file)> make;
    const char* gist;
};

const SpecialCase kSpecialCases[] = {
    {"a link to /dev/null",
     [](const fs::path&, const fs::path& file) {
         fs::create_symlink("/dev/null", file);
         return std::string();
     },
     "is a character device (a symbolic link to '/dev/null')"},
    {"a named pipe",
     [](const fs::path&, const fs::path& file) {
         return mkfifo(file.c_str(), 0644) == 0 ? std::string() : std::string("mkfifo failed");
     },
     "is a named pipe"},
    {"a link to nothing",
     [](const fs::path& folder, const fs::path& file) {
         // The target's folder is missing too, so the test can tell from the folder gone whether
         // opening the store created anything through the link.
         fs::create_symlink(folder / "gone" / "prefs.sqlite3", file);
         return std::string();
     },
     "which does not exist"},
    {"a folder",
     [](const fs::path&, const fs::path& file) {
         fs::create_directories(file / "inside");
         return std::string();
     },
     "is a folder"},
    {"a journal linked to /dev/null",
     [](const fs::path&, const fs::path& file) {
         // The store path itself is an ordinary empty file here, so the refusal has to come from
         // the journal beside it.
         WriteBytes(file, "");
         fs::create_symlink("/dev/null", Sibling(file, "-wal"));
         return std::string();
     },
     "its journal"},
};

TEST(PreferenceStoreLockTest, PathsThatAreNotStoreFilesAreRefusedAndLeftAsTheyWere) {
    // Noted beforehand so that a file already in /dev is not blamed on this test. A store that
    // followed the link to /dev/null could put its journal there, outside the folder that Listing
    // watches.
    const bool devJournalBefore = fs::exists("/dev/null-journal") || fs::exists("/dev/null-wal");
    for (const SpecialCase& c : kSpecialCases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::path file = folder.path / "prefs.sqlite3";
        ASSERT_EQ(c.make(folder.path, file), "");
        auto before = Listing(folder.path);
        std::string error;
        EXPECT_EQ(PreferenceStore::Open(file, error), nullptr);
        // The message has to name the path as the caller gave it, even where that is a link to
        // something else.
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.gist), std::string::npos) << error;
        EXPECT_EQ(Listing(folder.path), before) << "the folder changed";
        EXPECT_FALSE(fs::exists(folder.path / "gone")) << "the link's target was created";
    }
    if (!devJournalBefore) {
        EXPECT_FALSE(fs::exists("/dev/null-journal") || fs::exists("/dev/null-wal")) << "a journal beside /dev/null";
    }
}

// A link to a real store is followed: the lock is on the file, whichever name reaches it.
TEST(PreferenceStoreLockTest, TwoNamesForOneFileShareOneLock) {
    TempFolder folder;
    fs::path file = folder.path / "prefs.sqlite3";
    fs::path other = folder.path / "alias.sqlite3";
    auto first = OpenOrFail(file);
    ASSERT_NE(first, nullptr);
    first->SetInt("Level", 3);
    ASSERT_TRUE(first->Commit());
    // The target is a bare file name, which resolves from the link's own folder. The link is made
    // while the first store is open, so the second attempt differs from the first only in the
    // name.
    fs::create_symlink(file.filename(), other);
    std::string error;
    EXPECT_EQ(PreferenceStore::Open(other, error), nullptr) << "the same save through a link was opened twice";
    ASSERT_TRUE(first->Close());
    // Opening through the link after the close finds the value saved under the real name, so both
    // names lead to the same data as well as the same lock.
    auto second = OpenOrFail(other);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetInt("Level"), 3);
}

}  // namespace
