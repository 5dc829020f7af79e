// The level flow: the loading scene picks the level, the arrival lift brings
// the player in once per level, and the level end wipes the store, writes
// the next level and starts it.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "game/GameComponents.h"
#include "game/core/GameManager.h"
#include "game/core/SaveManager.h"
#include "game/player/PlayerController.h"
#include "tests/game/LevelOf.h"

namespace {

using game::GameManager;
using game::PlayerController;

const std::filesystem::path kContent =
    std::filesystem::path(SUSHIYA_SOURCE_DIR) / "tests/game/levelflow/fixtures/content";
constexpr double kFrame = 1.0 / 120.0;

class LevelFlow : public ::testing::Test {
protected:
    LevelFlow() { game::RegisterGameComponents(); }
    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{kContent, *prefs};

    void Run(double seconds) {
        auto frames = static_cast<int>(seconds * 120.0 + 0.5);
        for (int i = 0; i < frames; ++i) runtime.Frame(kFrame);
    }
    /// Starts the game the way the program does: the loading scene first.
    void Boot() {
        runtime.LoadSceneNow(0);
        runtime.Frame(kFrame);  // the loading scene asks for its level at the end of this frame
    }
    GameManager& Manager() { return *gametest::LevelOf(*runtime.CurrentScene()).Game(); }
    engine::GameObject* Lift() { return Manager().dt.Get(); }
    engine::GameObject& Player() { return gametest::LevelOf(*runtime.CurrentScene()).Player()->GetObject(); }
};

TEST_F(LevelFlow, LoadingPicksTheStoredLevelAndRepairsABadOne) {
    struct Case {
        bool stored;
        int level;
        int expected;
    };
    const Case cases[] = {{false, 0, 1}, {true, 3, 3}, {true, 0, 1}, {true, 9, 5}, {true, -2, 1}};
    for (const Case& c : cases) {
        prefs->DeleteAll();
        if (c.stored) prefs->SetInt("Level", c.level);
        Boot();
        EXPECT_EQ(runtime.CurrentBuildIndex(), c.expected) << "stored " << c.level;
        EXPECT_EQ(prefs->GetInt("Level"), c.expected);
        EXPECT_TRUE(prefs->HasKey("Level_dt" + std::to_string(c.expected)));
    }
}

TEST_F(LevelFlow, FirstLevelStartsWithoutALift) {
    Boot();
    ASSERT_EQ(runtime.CurrentBuildIndex(), 1);
    EXPECT_EQ(Lift(), nullptr);
    EXPECT_FALSE(Manager().logo->ActiveSelf());
    EXPECT_TRUE(Manager().fill->ActiveSelf());
    Run(5);
    EXPECT_EQ(prefs->GetInt("Level_dt1"), 0);
    EXPECT_EQ(prefs->GetString("Money"), "200");
}

TEST_F(LevelFlow, ArrivalLiftCarriesThePlayerUpOnceALevel) {
    prefs->SetInt("Level", 2);
    Boot();
    ASSERT_EQ(runtime.CurrentBuildIndex(), 2);
    engine::GameObject* lift = Lift();
    ASSERT_NE(lift, nullptr);
    EXPECT_FALSE(Manager().fill->ActiveSelf());
    EXPECT_NEAR(lift->GetTransform().Position().y, -10.0f, 1e-4);
    EXPECT_NEAR(Player().GetTransform().Position().x, 3.0f, 1e-4) << "the lift comes up under the player's start";
    EXPECT_TRUE(gametest::LevelOf(*runtime.CurrentScene()).Player()->fraze);

    Run(1.2 - kFrame);
    EXPECT_TRUE(gametest::LevelOf(*runtime.CurrentScene()).Player()->fraze) << "still rising";
    Run(2 * kFrame);
    EXPECT_NEAR(lift->GetTransform().Position().y, 0.0f, 1e-2);
    EXPECT_FALSE(gametest::LevelOf(*runtime.CurrentScene()).Player()->fraze);
    EXPECT_TRUE(lift->GetTransform().Child(0)->GetObject().ActiveSelf()) << "doors open on arrival";
    EXPECT_NE(Player().GetTransform().Parent(), &lift->GetTransform()) << "the player steps off the lift";
    EXPECT_TRUE(Manager().leaveCheck);

    // Staying on the lift keeps it there; walking off sends it away.
    Run(1);
    EXPECT_TRUE(Manager().leaveCheck);
    Player().GetTransform().SetPosition(Player().GetTransform().Position() + glm::vec3(2.5f, 0, 0));
    runtime.Frame(kFrame);
    EXPECT_FALSE(Manager().leaveCheck);
    EXPECT_TRUE(Manager().fill->ActiveSelf());
    Run(3 - 2 * kFrame);
    EXPECT_EQ(prefs->GetInt("Level_dt2"), 0);
    Run(2 * kFrame);
    EXPECT_EQ(prefs->GetInt("Level_dt2"), 1);
    EXPECT_EQ(Lift(), nullptr);

    // A restart of the level shows no lift.
    Boot();
    EXPECT_EQ(runtime.CurrentBuildIndex(), 2);
    EXPECT_EQ(Lift(), nullptr);
}

TEST_F(LevelFlow, LevelEndWipesTheStoreAndStartsTheNextLevel) {
    struct Case {
        int from, to;
    };
    for (Case c : {Case{1, 2}, Case{3, 4}, Case{5, 5}}) {
        prefs->DeleteAll();
        prefs->SetInt("Level", c.from);
        prefs->SetInt("Level_dt" + std::to_string(c.from), 1);
        Boot();
        ASSERT_EQ(runtime.CurrentBuildIndex(), c.from);
        prefs->SetString("Money", "123456");
        prefs->SetString("currBuildValue_cut1", "40");

        engine::Scene& scene = *runtime.CurrentScene();
        engine::GameObject& lift = scene.CreateObject("EndLift");
        lift.GetTransform().SetPosition({0, 0, 4});
        scene.CreateObject("Doors", &lift.GetTransform()).SetActive(false);
        Manager().NextLevel(lift);
        Manager().NextLevel(lift);  // a second call must not start a second ending

        // Lift down 2 s, walk 3 units at 0.5 s a unit (× 0.82), 1 s, then the wipe.
        double walk = 3.0 * 0.5 * 0.82;
        Run(2.0 + walk + 1.0 - 0.05);
        EXPECT_EQ(prefs->GetString("Money"), "123456") << "nothing is wiped before the lift leaves";
        EXPECT_FALSE(Manager().AllUI->ActiveSelf());
        Run(0.1);
        EXPECT_EQ(prefs->GetInt("Level"), c.to);
        EXPECT_FALSE(prefs->HasKey("Money"));
        EXPECT_FALSE(prefs->HasKey("currBuildValue_cut1"));
        // The player's position timer keeps running in the ending scene; it must not write.
        Run(1.5);
        EXPECT_FALSE(prefs->HasKey("posx"));

        Run(1.0);  // the next level has started through the loading scene
        EXPECT_EQ(runtime.CurrentBuildIndex(), c.to);
        EXPECT_EQ(prefs->GetString("Money"), "200");
        EXPECT_EQ(prefs->GetInt("Level"), c.to);
    }
}

TEST_F(LevelFlow, RefreshAppliesTheWholeLevelUpgrades) {
    Boot();
    Run(1.0);
    EXPECT_EQ(Manager().最多徒手搬运, 10);
    gametest::LevelOf(*runtime.CurrentScene()).Save()->SetValue("玩家堆叠", -1);
    Run(0.5);
    EXPECT_EQ(Manager().最多徒手搬运, 12) << "12.9 is cut toward zero";

    engine::Scene& scene = *runtime.CurrentScene();
    auto& a = scene.CreateObject("a");
    auto& b = scene.CreateObject("b");
    a.GetTransform().SetPosition({1, 0, 0});
    b.GetTransform().SetPosition({-1, 0, 0});
    Manager().cashandeat = {&a, &b};
    EXPECT_EQ(Manager().GetNearleastPos({0, 0, 0}), glm::vec3(1, 0, 0)) << "equal distances: the first wins";
    EXPECT_EQ(Manager().GetNearleastPos({-0.9f, 0, 0}), glm::vec3(-1, 0, 0));
    Manager().cashandeat.clear();
    EXPECT_EQ(Manager().GetNearleastPos({5, 5, 5}), glm::vec3(0));
}

}  // namespace
