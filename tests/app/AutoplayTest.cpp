// The built-in player finishes level 1 from an empty store through the
// joystick alone, and the next level starts from a wiped store; on level 2
// it must hire through the panel's buy button, or the second chef place and
// with it the stairs never open. Its walk grid finds a way round what stands
// on the floor, over what lies on it and past what is pushed aside, and none
// where there is none.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/autoplay/WalkGrid.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Scene.h"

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

// A floor with walls on it; what the player's body (radius 0.35) would touch.
class WalkGridTest : public ::testing::Test {
protected:
    engine::Scene scene;
    engine::PhysicsWorld& physics = scene.System<engine::PhysicsWorld>();
    std::vector<engine::Collider*> hits;

    WalkGridTest() { Box("Floor", {0, -0.05f, 0}, {30, 0.1f, 30}); }
    engine::GameObject& Box(const std::string& name, glm::vec3 at, glm::vec3 size, bool dynamic = false) {
        engine::GameObject& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(at);
        o.AddComponent<engine::BoxCollider>().size = size;
        if (dynamic) o.AddComponent<engine::Rigidbody>();
        return o;
    }
    /// Whether a body standing at `p` would touch a solid that does not move.
    bool Touches(glm::vec3 p) {
        physics.OverlapSphere({p.x, 0.9f, p.z}, 0.35f, hits, false);
        return std::any_of(hits.begin(), hits.end(), [](engine::Collider* c) { return !c->AttachedRigidbody(); });
    }
    /// Whether walking from `from` along `corners` touches one.
    bool WalkTouches(glm::vec3 from, const std::vector<glm::vec3>& corners) {
        for (const glm::vec3& to : corners) {
            for (int i = 0; i <= 50; ++i)
                if (Touches(from + (to - from) * (static_cast<float>(i) / 50.0f))) return true;
            from = to;
        }
        return false;
    }
};

TEST_F(WalkGridTest, GoesRoundAWallOverTheFloorAndPastWhatIsPushedAside) {
    // A wall across the way, open only from x = 2 to 3.6, and a loose crate in the opening.
    Box("WallWest", {-4, 0.5f, 0}, {12, 1, 0.4f});
    Box("WallEast", {6.3f, 0.5f, 0}, {5.4f, 1, 0.4f});
    Box("Crate", {2.8f, 0.4f, 0}, {0.8f, 0.8f, 0.8f}, true);
    app::WalkGrid grid;
    grid.Build(physics, {-5, -5}, {5, 5}, 0.45f);
    std::vector<glm::vec3> corners;
    const glm::vec3 from(0, 0, -2), to(0, 0, 2);
    ASSERT_TRUE(grid.FindPath(from, to, {}, 0.0f, corners));
    ASSERT_GE(corners.size(), 2u) << "not straight through the wall";
    EXPECT_EQ(corners.back(), to);
    EXPECT_FALSE(WalkTouches(from, corners));
    EXPECT_TRUE(std::any_of(corners.begin(), corners.end(), [](const glm::vec3& c) { return c.x > 2.0f; }))
        << "through the opening";
}

TEST_F(WalkGridTest, KeepsAwayFromPilesWhereThereIsAnotherWay) {
    // A wall with two openings, round x = -1 and x = 3.
    Box("WallWest", {-5, 0.5f, 0}, {6, 1, 0.4f});
    Box("WallMiddle", {1, 0.5f, 0}, {2, 1, 0.4f});
    Box("WallEast", {5.5f, 0.5f, 0}, {3, 1, 0.4f});
    app::WalkGrid grid;
    grid.Build(physics, {-5, -5}, {5, 5}, 0.45f);
    const glm::vec3 from(0, 0, -2), to(0, 0, 2);
    auto through = [](const std::vector<glm::vec3>& corners, float x) {
        return std::any_of(corners.begin(), corners.end(), [x](const glm::vec3& c) { return std::abs(c.x - x) < 0.8f; });
    };
    std::vector<glm::vec3> corners;
    ASSERT_TRUE(grid.FindPath(from, to, {}, 0.0f, corners));
    EXPECT_TRUE(through(corners, -1.0f)) << "the nearer opening";
    ASSERT_TRUE(grid.FindPath(from, to, {{-1, 0, 0}}, 1.4f, corners));
    EXPECT_TRUE(through(corners, 3.0f)) << "the opening without a pile";
    EXPECT_FALSE(WalkTouches(from, corners));
    ASSERT_TRUE(grid.FindPath(from, to, {{-1, 0, 0}, {3, 0, 0}}, 1.4f, corners)) << "piles in both: through one";
    EXPECT_FALSE(WalkTouches(from, corners));
}

TEST_F(WalkGridTest, FindsNoWayIntoAClosedRoom) {
    Box("North", {0, 0.5f, 2}, {4, 1, 0.4f});
    Box("South", {0, 0.5f, -2}, {4, 1, 0.4f});
    Box("East", {2, 0.5f, 0}, {0.4f, 1, 4});
    Box("West", {-2, 0.5f, 0}, {0.4f, 1, 4});
    app::WalkGrid grid;
    grid.Build(physics, {-5, -5}, {5, 5}, 0.45f);
    std::vector<glm::vec3> corners{{9, 9, 9}};
    EXPECT_FALSE(grid.FindPath({-4, 0, -4}, {0, 0, 0}, {}, 0.0f, corners));
    EXPECT_TRUE(corners.empty());
    EXPECT_TRUE(grid.FindPath({-4, 0, -4}, {4, 0, 4}, {}, 0.0f, corners)) << "outside it, round it";
}

}  // namespace
