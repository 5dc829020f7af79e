// A sixth floor made the way content/README.md says, in a copy of the content:
// level 3's file with a new floor name and look, its west side split into bars
// of 10 and 6 where level 3 has two of 8, a lift price of its own, listed in
// build.json. The checker
// finds nothing wrong with it, and the built-in player plays it from its first
// pad to its lift, after which the last floor comes round again; also with its
// station pads priced in another order, so they are bought in another order.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

/// A sixth level in a fresh copy of the content under `dir`, with these changes to its
/// station pads (by pad id: UnlockManager fields, such as the price `needVale` and the
/// shelf prices `解锁菜架花费`; the others keep level 3's). Returns the content folder.
fs::path MakeSixthLevel(const fs::path& dir, const std::map<std::string, json>& padChanges) {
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
    EXPECT_NE(beltLoop, nullptr);
    json* first = Named(objects, "Table0_WestBar");
    json* second = Named(objects, "Table1_WestBar");
    EXPECT_TRUE(first && second);
    if (!beltLoop || !first || !second) return content;
    json& runs = (*beltLoop)["components"][0]["runs"];
    EXPECT_EQ(runs[0]["table"], "t0");
    EXPECT_EQ(runs[1]["table"], "t1");
    runs[0]["straight"] = 10;
    runs[1]["straight"] = 6;
    (*first)["params"]["length"] = 10;
    (*first)["params"]["padZ"] = -1;
    (*second)["params"]["length"] = 6;
    (*second)["params"]["padZ"] = 3.9;
    // 4. Its prices: a cheaper lift, and the station pads' own.
    objects[0]["edit"]["Stairs/LiftPad"]["override"]["UnlockManager"]["needVale"] = 1500;
    std::size_t changed = 0;
    if (json* kitchen = Named(objects, "Kitchen"))
        for (json& pad : (*kitchen)["children"])
            if (auto change = padChanges.find(pad.value("id", "")); change != padChanges.end()) {
                pad["override"]["UnlockManager"].update(change->second);
                ++changed;
            }
    EXPECT_EQ(changed, padChanges.size()) << "every changed pad is in the kitchen";
    Save(content / "scenes/level6.json", level);
    // 5. Listed in build.json.
    json build = Load(content / "build.json");
    build["scenes"].push_back("scenes/level6.json");
    Save(content / "build.json", build);
    return content;
}

/// Plays the sixth level of `content` from its start through its lift with the built-in
/// player, at most two hours of game time, and checks the last floor came round again.
void PlayToTheLift(const fs::path& dir, const fs::path& content) {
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
}

fs::path TempDir(const std::string& name) {
    return fs::temp_directory_path() / ("sushiya-" + name + "-" + std::to_string(::getpid()));
}

// Named a playthrough: the sanitizer run leaves whole levels to the debug run.
TEST(SixthLevelPlaythrough, MadeFromTheReadmeItChecksCleanAndItsLiftIsReached) {
    const fs::path dir = TempDir("sixth");
    PlayToTheLift(dir, MakeSixthLevel(dir, {}));
    fs::remove_all(dir);
}

// Level 3 prices its pads cut1 80, make5 120, cut2 600, make6 1200 (make5's shelves
// 400, 800, 1200), so they are bought in about that order. Priced otherwise, the
// built-in player still takes the lift: it walks round the boxes and stations that come
// up in its way as the kitchen grows in another order, and leaves a shelf whose
// ingredient nothing makes yet (make5's slices) until a cutting station stands.
TEST(SixthLevelPlaythrough, PadsPricedInAnotherOrderAreBoughtThroughToTheLift) {
    const struct {
        const char* what;
        std::map<std::string, json> pads;
    } cases[] = {
        {"make6 the cheapest after the first two", {{"make6", {{"needVale", 100}}}}},
        {"the slices' shelf cheaper than the cutting station",
         {{"make5", {{"needVale", 60}, {"解锁菜架花费", {0, 50, 800, 1200}}}}, {"cut1", {{"needVale", 140}}}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = TempDir("sixth-order" + std::to_string(n++));
        PlayToTheLift(dir, MakeSixthLevel(dir, c.pads));
        fs::remove_all(dir);
    }
}

}  // namespace
