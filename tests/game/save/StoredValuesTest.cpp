// Values read back from a save are bounded before they build anything: each
// case writes one bad value into an otherwise good level-1 save, starts the
// real level on it and looks at what the game made of the value, what the
// store holds afterwards, what was said and that the file as it was is kept.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/GameComponents.h"
#include "game/core/Problems.h"
#include "game/core/SaveManager.h"
#include "game/kitchen/Station.h"
#include "game/kitchen/StationLink.h"
#include "game/player/PlayerController.h"
#include "game/progression/UnlockManager.h"
#include "tests/support/TempFiles.h"
#include "tests/game/LevelOf.h"

namespace {

namespace fs = std::filesystem;
// Simulated time per frame, so the tests run a fixed number of steps whatever the speed of the
// machine.
constexpr double kFrame = 1.0 / 120.0;

// A level-1 game with both kitchen stations bought and some money.
void GoodSave(engine::PreferenceStore& prefs) {
    // The amounts stored for make1 and cut1, 100 and 60, are the full prices of their pads, so
    // both stations are built on loading. Each case then spoils one value of this save, and
    // anything unusual that follows comes from that value.
    prefs.SetInt("Level", 1);
    prefs.SetInt("Level_dt1", 1);
    prefs.SetString("Money", "500");
    prefs.SetString("currBuildValue_make1", "100");
    prefs.SetString("currBuildValue_cut1", "60");
    prefs.SetInt("1关玩家堆叠", 0);  // the level's upgrade steps were set up
}

template <class T>
T* Find(engine::Scene& scene, const std::function<bool(T&)>& which) {
    // Gives the first match in scene order, or null. Of each object just the one component that
    // GetComponent returns is tested. T has to be named by the caller, since it cannot be deduced
    // from a lambda.
    for (const auto& object : scene.Objects())
        if (T* c = object->GetComponent<T>(); c && which(*c)) return c;
    return nullptr;
}

// What a case may look at while the level is running. It owns neither pointer, so it must not be
// used after the runtime or the store has gone.
struct Played {
    engine::Scene* scene = nullptr;
    engine::PreferenceStore* prefs = nullptr;
    game::Station* Station(const char* savestr) const {
        return Find<game::Station>(*scene, [&](game::Station& s) { return s.savestr == savestr; });
    }
    // Null once the pad is paid, as a station then stands in its place.
    game::UnlockManager* Pad(const char* savestr) const {
        return Find<game::UnlockManager>(*scene, [&](game::UnlockManager& p) { return p.savestr == savestr; });
    }
};

std::string Text(std::int64_t n) { return std::to_string(n); }

// A value to spoil, together with two readings taken after the run: `game` shows what the level
// built from it, `stored` what the store then holds. They are kept apart because a value can be
// bounded in the game while the store keeps the old one.
struct Case {
    const char* name;
    std::function<void(engine::PreferenceStore&)> write;  // the bad value
    const char* key;                                       // the key that holds it
    std::function<std::string(const Played&)> stored;      // what the store holds afterwards
    std::function<std::string(const Played&)> game;        // what the game made of it
    const char* expected;                                  // ... which must be this
    const char* storedAfter;                               // "" : not looked at
    const char* said;                                      // part of the one line about the key
    bool copied = true;  // the game writes over the value, so the file as it was is copied first
};

// Answers with words when a station or shelf is missing, so that a failure says what was not there
// instead of showing a misleading 0. The input side looks at the first shelf only.
std::string ShelfItems(const Played& p, const char* station, bool output) {
    game::Station* s = p.Station(station);
    if (!s) return "no station";
    if (output) return s->outStationLink ? Text(s->outStationLink->curcount) : "no output shelf";
    return s->needStations.empty() || !s->needStations[0] ? "no shelf" : Text(s->needStations[0]->curcount);
}

std::string Int(const Played& p, const char* key) { return Text(p.prefs->GetInt(key)); }

TEST(StoredValues, EachOutOfRangeValueIsBoundedSaidOnceAndTheFileKept) {
    // Done once, ahead of the first runtime, because all the cases load scenes with these
    // components.
    game::RegisterGameComponents();
    const int kIntMax = std::numeric_limits<int>::max();
    // Shelf counts end at the nearer bound: 1000000 becomes 20, -3 becomes 0 and 50000 cut pieces
    // become 12. Infinity as a yaw does not become 360 but is stored again as -15. A pad's amount
    // is bounded for the game while its stored text stays as it was, so 99999 counts as the full
    // 60 and the station is built.
    const Case cases[] = {
        {"a million items on a shelf", [](auto& s) { s.SetInt("make1need0", 1000000); }, "make1need0",
         [](const Played& p) { return Int(p, "make1need0"); }, [](const Played& p) { return ShelfItems(p, "make1", false); },
         "20", "20", "= 1000000 is outside the shelf capacities the level reaches"},
        {"the largest int of items on a shelf", [=](auto& s) { s.SetInt("make1need0", kIntMax); }, "make1need0",
         [](const Played& p) { return Int(p, "make1need0"); }, [](const Played& p) { return ShelfItems(p, "make1", false); },
         "20", "20", "= 2147483647 is outside the shelf capacities the level reaches (输入限制 or the top 厨师堆叠高度): 0..20"},
        {"fewer than no items on a shelf", [](auto& s) { s.SetInt("make1need0", -3); }, "make1need0",
         [](const Played& p) { return Int(p, "make1need0"); }, [](const Played& p) { return ShelfItems(p, "make1", false); },
         "0", "0", "= -3 is outside the shelf capacities the level reaches (输入限制 or the top 厨师堆叠高度): 0..20"},
        {"fifty thousand cut pieces", [](auto& s) { s.SetInt("cut1out0", 50000); }, "cut1out0",
         [](const Played& p) { return Int(p, "cut1out0"); }, [](const Played& p) { return ShelfItems(p, "cut1", true); },
         "12", "12", "= 50000 is outside the output shelf's capacity (输出限制): 0..12"},
        {"a shelf index at the top of int", [=](auto& s) { s.SetInt("currUnlockIdx_make1", kIntMax); },
         "currUnlockIdx_make1", [](const Played& p) { return Int(p, "currUnlockIdx_make1"); },
         [](const Played& p) {
             // Shelves are counted from index 0, so the bounded index 2 must give three of them.
             game::Station* s = p.Station("make1");
             return s ? Text(static_cast<std::int64_t>(s->needStations.size())) : "no station";
         },
         "3", "2", "= 2147483647 is outside the 3 ingredients and 3 products of station make1: 0..2"},
        {"a camera yaw of infinity",
         [](auto& s) { s.SetFloat("camrot", std::numeric_limits<float>::infinity()); }, "camrot",
         [](const Played& p) { return std::to_string(p.prefs->GetFloat("camrot")); },
         [](const Played& p) {
             // The sine or cosine of an infinite angle is not a number, so a yaw that reached the
             // avatar's movement unbounded would show in its position.
             game::PlayerController* player = gametest::LevelOf(*p.scene).Player();
             if (!player) return std::string("no player");
             const glm::vec3 at = player->GetTransform().Position();
             return std::string(std::isfinite(at.x) && std::isfinite(at.z) ? "finite" : "not finite");
         },
         "finite", "-15.000000", "= infinity is outside one turn either way: -360..360"},
        {"a camera offset of minus infinity",
         [](auto& s) { s.SetFloat("offsetz", -std::numeric_limits<float>::infinity()); }, "offsetz",
         [](const Played& p) { return std::isfinite(p.prefs->GetFloat("offsetz")) ? "finite" : "not finite"; },
         [](const Played& p) { return std::isfinite(gametest::LevelOf(*p.scene).Save()->taroffsetz) ? "finite" : "not finite"; },
         "finite", "finite", "= -infinity is outside the camera offsets a level's rig takes: -100..100"},
        {"a pad paid below nothing", [](auto& s) { s.SetString("currBuildValue_make1", "-1000"); },
         "currBuildValue_make1", [](const Played& p) { return p.prefs->GetString("currBuildValue_make1"); },
         [](const Played& p) {
             // Compares what is still owed. Taken as it stands, -1000 would raise the debt to
             // 1100; counted as nothing paid it stays at 100.
             game::UnlockManager* pad = p.Pad("make1");
             return pad ? Text(pad->needVale - pad->Paid()) : "no pad";
         },
         "100", "-1000", "= -1000 is outside nothing paid up to the pad's price (needVale): 0..100"},
        {"a pad paid past its price", [](auto& s) { s.SetString("currBuildValue_cut1", "99999"); },
         "currBuildValue_cut1", [](const Played& p) { return p.prefs->GetString("currBuildValue_cut1"); },
         [](const Played& p) { return std::string(p.Station("cut1") ? "built" : "not built"); }, "built", "99999",
         "= 99999 is outside nothing paid up to the pad's price (needVale): 0..60"},
        {"the wallet stored as an int", [](auto& s) { s.SetInt("Money", 500); }, "Money",
         [](const Played& p) { return Int(p, "Money"); },
         [](const Played& p) { return Text(gametest::LevelOf(*p.scene).Save()->MyMoney()); }, "0", "500",
         "is stored as int 500"},
        {"an upgrade step at the top of int", [=](auto& s) { s.SetInt("1关0厨师堆叠高度", kIntMax); }, "1关0厨师堆叠高度",
         [](const Played& p) { return Int(p, "1关0厨师堆叠高度"); },
         [](const Played& p) {
             // The step is seen through the shelf limit it leads to, which must be the top
             // capacity of 20. The stored step is left alone here, so no copy of the file is
             // expected.
             game::Station* s = p.Station("make1");
             return s ? Text(s->输入限制) : "no station";
         },
         "20", "2147483647", "step 2147483647", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that neither values nor a kept copy can pass from one
        // case to the next.
        test_support::TempFolder folder("stored-values");
        const fs::path file = folder.path / "prefs.sqlite3";
        std::string error;
        {
            // This store is closed before the game's own is opened, so the game reads the spoiled
            // value from the file and not from memory.
            auto prefs = engine::PreferenceStore::Open(file, error);
            ASSERT_TRUE(prefs) << error;
            GoodSave(*prefs);
            c.write(*prefs);
            ASSERT_TRUE(prefs->Close());
        }
        auto prefs = engine::PreferenceStore::Open(file, error);
        ASSERT_TRUE(prefs) << error;
        // Created before the runtime so that it also catches what is said while the scenes load.
        // It is declared outside the inner block because its lines are read after the runtime has
        // ended.
        game::ProblemLog said;
        {
            engine::Runtime runtime{SUSHIYA_CONTENT_DIR, *prefs};
            // Goes through the loading scene instead of straight to the level, so the stored level
            // number takes part as in a real start.
            runtime.LoadSceneNow(0);  // the loading scene, which starts the saved level
            // 240 frames of 1/120 s are two simulated seconds, in which the loading scene must
            // have handed over to level 1. The name check below fails the case if it has not.
            for (int i = 0; i < 240; ++i) runtime.Frame(kFrame);
            Played played{runtime.CurrentScene(), prefs.get()};
            ASSERT_EQ(played.scene->Name().find("level1") != std::string::npos, true) << played.scene->Name();
            EXPECT_EQ(c.game(played), c.expected);
            // Compared while the runtime is still alive, since the readings go through its scene
            // and the open store.
            if (*c.storedAfter) {
                EXPECT_EQ(c.stored(played), c.storedAfter);
            }
            // Still a game: the money is still there to spend, the wallet shows it.
            if (std::string(c.key) != "Money") {
                EXPECT_EQ(gametest::LevelOf(*played.scene).Save()->MyMoney(), 500);
            }
        }
        std::size_t lines = 0;
        // Looks for an opening quote followed by the key, so a line about a longer key that begins
        // the same way would count too. Each line counts once however often it names the key.
        for (const std::string& line : said.Lines())
            if (line.find(std::string("\"") + c.key + "\"") != std::string::npos ||
                line.find(std::string("\"") + c.key) != std::string::npos)
                ++lines;
        EXPECT_EQ(lines, 1u) << "one line names the key";
        EXPECT_EQ(said.Count(c.said), 1u) << "the line says: " << c.said;
        // A bad count or index could otherwise bring one complaint for each item or shelf it
        // implies, up to two thousand million of them.
        EXPECT_EQ(said.Count("index "), 0u) << "nothing is said per index";
        bool kept = false;
        // rfind with position 0 tests whether the name begins with this text. What follows the
        // prefix differs from copy to copy and is not compared.
        for (const auto& entry : fs::directory_iterator(folder.path))
            kept = kept || entry.path().filename().string().rfind("prefs.sqlite3.kept-", 0) == 0;
        // Compared both ways, so a copy made without need fails just as a missing one does.
        EXPECT_EQ(kept, c.copied) << "the file as it was is kept when the game writes over the value";
    }
}

}  // namespace
