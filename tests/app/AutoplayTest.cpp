// The built-in player finishes level 1 from an empty store through the
// joystick alone, and the next level starts from a wiped store; on level 2
// it must hire through the panel's buy button, or the second chef place and
// with it the stairs never open.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

int RunGame(const std::string& args, const fs::path& log) {
    std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(SUSHIYA_BINARY) + "' --headless " + args +
                          " > '" + log.string() + "' 2>&1";
    return std::system(command.c_str());
}

std::string Read(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Autoplay, FinishesLevelOneAndArrivesOnLevelTwo) {
    fs::path dir = fs::temp_directory_path() / ("sushiya-autoplay-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path store = dir / "prefs.sqlite3";
    ASSERT_EQ(RunGame("--new --autoplay --until-level 2 --seconds 5400 --prefs '" + store.string() + "'", dir / "a.txt"), 0)
        << Read(dir / "a.txt");
    std::string log = Read(dir / "a.txt");
    ASSERT_NE(log.find("level 2 started"), std::string::npos) << "level 1 was not finished in 90 minutes:\n" << log;
    {
        std::string error;
        auto prefs = engine::PreferenceStore::Open(store, error);
        ASSERT_TRUE(prefs) << error;
        EXPECT_EQ(prefs->GetInt("Level"), 2);
        EXPECT_EQ(prefs->GetString("Money"), "200") << "the new level starts from a wiped store";
        EXPECT_EQ(prefs->GetInt("Level_dt2"), 0) << "the arrival has not played yet";
        EXPECT_FALSE(prefs->HasKey("1关玩家堆叠")) << "nothing of level 1 is left";
        EXPECT_TRUE(prefs->HasKey("2关玩家堆叠"));
        EXPECT_EQ(prefs->GetString("currBuildValue_cut1"), "0") << "level 2's pads start unpaid";
    }
    // Continue: the lift brings the player up, the player walks off, the lift leaves.
    ASSERT_EQ(RunGame("--autoplay --seconds 20 --prefs '" + store.string() + "'", dir / "b.txt"), 0) << Read(dir / "b.txt");
    {
        std::string error;
        auto prefs = engine::PreferenceStore::Open(store, error);
        ASSERT_TRUE(prefs) << error;
        EXPECT_EQ(prefs->GetInt("Level"), 2);
        EXPECT_EQ(prefs->GetInt("Level_dt2"), 1) << Read(dir / "b.txt");
    }
    fs::remove_all(dir);
}

// Named a playthrough: the sanitizer run leaves whole levels to the debug run.
TEST(AutoplayPlaythrough, HiresOnLevelTwoAndTakesItsLift) {
    fs::path dir = fs::temp_directory_path() / ("sushiya-autoplay2-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path store = dir / "prefs.sqlite3";
    {
        std::string error;
        auto prefs = engine::PreferenceStore::Open(store, error);
        ASSERT_TRUE(prefs) << error;
        prefs->SetInt("Level", 2);
        ASSERT_TRUE(prefs->Close());
    }
    ASSERT_EQ(RunGame("--autoplay --until-level 3 --seconds 7200 --prefs '" + store.string() + "'", dir / "a.txt"), 0)
        << Read(dir / "a.txt");
    std::string log = Read(dir / "a.txt");
    ASSERT_NE(log.find("level 3 started"), std::string::npos) << "level 2 was not finished in two hours:\n" << log;
    std::string error;
    auto prefs = engine::PreferenceStore::Open(store, error);
    ASSERT_TRUE(prefs) << error;
    EXPECT_EQ(prefs->GetInt("Level"), 3);
    fs::remove_all(dir);
}

}  // namespace
