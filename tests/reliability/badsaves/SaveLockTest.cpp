// One game per save, end to end: a second program started on a save that a
// game is playing refuses with a message naming the file, and leaves the
// first game's progress alone; once the first is killed, the save is free.

#include <gtest/gtest.h>

#include "reliability/Harness.h"
#include "reliability/Progress.h"

namespace {

using namespace reliability;

TEST(SaveLock, ASecondGameOnTheSameSaveRefusesAndAKilledOneFreesIt) {
    TempFolder folder;
    const fs::path store = folder.path / "prefs.sqlite3";
    const fs::path firstLogs = folder.path / "first";
    const fs::path secondLogs = folder.path / "second";
    fs::create_directories(firstLogs);
    fs::create_directories(secondLogs);

    // The first game plays on (the built-in player earns and spends) until killed.
    Child first({"--headless", "--autoplay", "--prefs", store.string(), "--seconds", "100000"}, firstLogs);
    ASSERT_TRUE(first.Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadBytes(firstLogs / "child.out").find("level 1 started") == std::string::npos) {
        ASSERT_FALSE(first.Ended()) << "the first game ended by itself";
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the first game did not start its level";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    for (const char* extra : {"--autoplay", "--new"}) {
        SCOPED_TRACE(extra);
        Outcome second = RunProgram({"--headless", "--quiet", extra, "--prefs", store.string(), "--seconds", "5"},
                                    secondLogs, std::chrono::seconds(60));
        EXPECT_TRUE(second.exited && second.exitCode == 2) << second.Describe();
        EXPECT_NE(second.err.find(store.string()), std::string::npos) << second.err;
        EXPECT_NE(second.err.find("in use by another game"), std::string::npos) << second.err;
        EXPECT_TRUE(Beside(store, ".before-new-").empty()) << "--new moved the playing game's save away";
        EXPECT_FALSE(first.Ended()) << "the first game stopped";
    }

    Outcome killed = first.Kill();
    ASSERT_EQ(killed.signal, SIGKILL) << killed.Describe();
    std::vector<std::string> problems;
    StoreFile left = ReadStore(store);
    ASSERT_EQ(left.error, "");
    Observe(left, problems);
    EXPECT_TRUE(problems.empty()) << Lines(problems);

    Outcome after = RunProgram({"--headless", "--quiet", "--prefs", store.string(), "--seconds", "1"}, secondLogs,
                               std::chrono::seconds(60));
    EXPECT_TRUE(after.exited && after.exitCode == 0) << "a killed game left its save locked: " << after.Describe();
    EXPECT_EQ(after.err.find("in use"), std::string::npos) << after.err;
}

}  // namespace
