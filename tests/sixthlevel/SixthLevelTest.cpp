// A sixth floor made the way content/README.md says, in a copy of the content:
// level 3's file with a new floor name and look, its west side split into bars
// of 10 and 6 where level 3 has two of 8, a lift price of its own, listed in
// build.json. The checker
// finds nothing wrong with it, and the built-in player plays it from its first
// pad to its lift, after which the last floor comes round again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Read(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
json Load(const fs::path& f) { return json::parse(Read(f)); }
void Save(const fs::path& f, const json& j) { std::ofstream(f) << j.dump(1); }

int RunGame(const std::string& args, const fs::path& log) {
    std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(SUSHIYA_BINARY) + "' " + args + " > '" +
                          log.string() + "' 2>&1";
    int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

json* Named(json& objects, const std::string& name) {
    for (json& o : objects)
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

// Named a playthrough: the sanitizer run leaves whole levels to the debug run.
TEST(SixthLevelPlaythrough, MadeFromTheReadmeItChecksCleanAndItsLiftIsReached) {
    const fs::path dir = fs::temp_directory_path() / ("sushiya-sixth-" + std::to_string(::getpid()));
    const fs::path content = dir / "content";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(SUSHIYA_SOURCE_DIR) / "content", content, fs::copy_options::recursive);

    // 1. Start from level 3.
    json level = Load(content / "scenes/level3.json");
    level["name"] = "level6";
    // 2. Its floor name and look.
    level["params"]["floorName"] = "Floor 6";
    json& look = level["params"]["look"];
    look["sky"] = "#1f2a44";
    look["floor"] = "#3b4a6b";
    look["wall"] = "#2d3a5a";
    look["trim"] = "#f6c945";
    look["belt"] = "#222222";
    json& objects = level["objects"];
    for (json& o : objects)
        if (o.value("template", "").rfind("Looks/", 0) == 0) o["template"] = "Looks/lanterns";
    // 3. The west side split 10 + 6 where level 3 has 8 + 8; the pads stay where they were.
    json* beltLoop = Named(objects, "BeltLoop");
    ASSERT_NE(beltLoop, nullptr);
    json& runs = (*beltLoop)["components"][0]["runs"];
    ASSERT_EQ(runs[0]["table"], "t0");
    ASSERT_EQ(runs[1]["table"], "t1");
    runs[0]["straight"] = 10;
    runs[1]["straight"] = 6;
    json* first = Named(objects, "Table0_WestBar");
    json* second = Named(objects, "Table1_WestBar");
    ASSERT_TRUE(first && second);
    (*first)["params"]["length"] = 10;
    (*first)["params"]["padZ"] = -1;
    (*second)["params"]["length"] = 6;
    (*second)["params"]["padZ"] = 3.9;
    // 4. Its prices: a cheaper lift.
    objects[0]["edit"]["Stairs/LiftPad"]["override"]["UnlockManager"]["needVale"] = 1500;
    Save(content / "scenes/level6.json", level);
    // 5. Listed in build.json.
    json build = Load(content / "build.json");
    build["scenes"].push_back("scenes/level6.json");
    Save(content / "build.json", build);

    ASSERT_EQ(RunGame("--check-content --content '" + content.string() + "'", dir / "check.txt"), 0) << Read(dir / "check.txt");

    const fs::path store = dir / "prefs.sqlite3";
    {
        std::string error;
        auto prefs = engine::PreferenceStore::Open(store, error);
        ASSERT_TRUE(prefs) << error;
        prefs->SetInt("Level", 6);
        ASSERT_TRUE(prefs->Close());
    }
    ASSERT_EQ(RunGame("--headless --autoplay --level-ends 1 --seconds 7200 --content '" + content.string() + "' --prefs '" +
                      store.string() + "'",
                  dir / "play.txt"),
              0)
        << Read(dir / "play.txt");
    const std::string log = Read(dir / "play.txt");
    ASSERT_NE(log.find("level 6 started"), std::string::npos) << log;
    std::string error;
    auto prefs = engine::PreferenceStore::Open(store, error);
    ASSERT_TRUE(prefs) << error;
    EXPECT_EQ(prefs->GetInt("Level"), 6) << "the last floor comes round again\n" << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    EXPECT_FALSE(prefs->HasKey("6关玩家堆叠")) << "the lift was taken: the floor's store was wiped\n"
                                                << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    prefs.reset();
    fs::remove_all(dir);
}

}  // namespace
