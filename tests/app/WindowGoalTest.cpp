// The pointer to the next goal: what it points at on a real level 1, that
// reading the game for it writes nothing to the store, and when it shows;
// the prices drawn red and the pad label that makes room for the chef.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <memory>
#include <vector>

#include "app/window/GameView.h"
#include "app/window/GoalPointer.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIText.h"
#include "game/GameComponents.h"
#include "game/core/Level.h"
#include "game/core/SaveManager.h"
#include "game/player/PlayerController.h"
#include "game/progression/UnlockManager.h"
#include "game/progression/UnlockUI.h"

namespace {

class WindowGoal : public ::testing::Test {
protected:
    static void SetUpTestSuite() { game::RegisterGameComponents(); }
    void SetUp() override {
        runtime = std::make_unique<engine::Runtime>(SUSHIYA_CONTENT_DIR, *prefs);
        runtime->LoadSceneNow(1);
        for (int i = 0; i < 30; ++i) {
            runtime->Simulate(1.0 / 120.0);
            runtime->EndFrame();
        }
    }
    engine::Scene& Scene() { return *runtime->CurrentScene(); }
    /// The store keeper the level registered, or null.
    game::SaveManager* Keeper() {
        const game::Level* level = Scene().FindSystem<game::Level>();
        return level ? level->Save() : nullptr;
    }

    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    std::unique_ptr<engine::Runtime> runtime;
};

TEST_F(WindowGoal, PointsAtThePadThatEarnsFirstAndWritesNothing) {
    game::SaveManager* save = Keeper();
    ASSERT_NE(save, nullptr);
    std::vector<game::UnlockManager*> pads;
    Scene().FindObjectsOfType(pads);
    // Level 1 offers a sushi station (its dishes sell to the first table's customers) and a
    // cheaper cutting station whose slices only a shelf of the sushi station takes, once bought.
    const game::UnlockManager *sushi = nullptr, *cutting = nullptr;
    for (const game::UnlockManager* p : pads) {
        if (p->savestr == "make1") sushi = p;
        if (p->savestr == "cut1") cutting = p;
    }
    ASSERT_NE(sushi, nullptr);
    ASSERT_NE(cutting, nullptr);
    ASSERT_FALSE(sushi->Unlocked());
    ASSERT_FALSE(cutting->Unlocked());
    ASSERT_LT(cutting->needVale, sushi->needVale) << "the trap is the cheaper pad";
    ASSERT_GE(save->MyMoney(), sushi->needVale) << "a new player can pay the sushi station";

    // Everything the window reads for a frame, many times over, with the store sealed:
    // a single write would be dropped and counted.
    prefs->SetSealed(true);
    app::GameView view;
    for (int i = 0; i < 50; ++i) app::ReadGameView(*runtime, view);
    app::GoalPointer pointer;
    pointer.Update(view, 0.1f);
    std::vector<app::FloorMark> marks;
    pointer.Marks(view, 1.0, marks);
    EXPECT_EQ(prefs->DroppedWrites(), 0u);
    prefs->SetSealed(false);

    EXPECT_TRUE(view.firstLevel);
    EXPECT_EQ(view.goal.kind, app::GoalKind::Pad);
    const glm::vec3 pad = sushi->GetTransform().Position();
    EXPECT_NEAR(view.goal.at.x, pad.x, 1e-4f);
    EXPECT_NEAR(view.goal.at.z, pad.z, 1e-4f);
    EXPECT_TRUE(pointer.Visible()) << "always on the first level";
    EXPECT_GT(marks.size(), 2u) << "a ring and arrows";

    // Enough for the cutting station only: it is still no goal, its slices would earn nothing.
    save->UpdateMoney(cutting->needVale - save->MyMoney());
    ASSERT_EQ(save->MyMoney(), cutting->needVale);
    const app::Goal onlyTheTrap = app::NextGoal(Scene());
    const glm::vec3 trap = cutting->GetTransform().Position();
    EXPECT_FALSE(onlyTheTrap.kind == app::GoalKind::Pad && std::abs(onlyTheTrap.at.x - trap.x) < 1e-3f &&
                 std::abs(onlyTheTrap.at.z - trap.z) < 1e-3f);

    // Short of every pad: no pad to point at.
    save->UpdateMoney(-save->MyMoney());
    ASSERT_EQ(save->MyMoney(), 0);
    EXPECT_NE(app::NextGoal(Scene()).kind, app::GoalKind::Pad);
}

// A pad's price is drawn red exactly while the wallet holds less than what is left to pay,
// frame after frame; the label of the pad under the chef is the one marked as his.
TEST_F(WindowGoal, MarksThePricesTheWalletCannotPayAndThePadUnderTheChef) {
    game::SaveManager* save = Keeper();
    ASSERT_NE(save, nullptr);
    struct Offered {
        const game::UnlockManager* pad;
        engine::ObjectId price;
        std::int64_t left;
    };
    std::vector<Offered> offered;
    std::vector<game::UnlockManager*> pads;
    Scene().FindObjectsOfType(pads);
    const game::UnlockManager* sushi = nullptr;
    for (const game::UnlockManager* p : pads) {
        if (p->savestr == "make1") sushi = p;
        if (!p->Unlocked() && p->unlockUI && p->unlockUI->textMesh)
            offered.push_back({p, p->unlockUI->textMesh.Id(), p->needVale - p->Paid()});
    }
    ASSERT_NE(sushi, nullptr);
    ASSERT_GE(offered.size(), 2u) << "level 1 offers a sushi and a cutting station";
    const auto [cheapest, dearest] = std::minmax_element(
        offered.begin(), offered.end(), [](const Offered& a, const Offered& b) { return a.left < b.left; });
    ASSERT_LT(cheapest->left, dearest->left);

    // Read every frame, as the window does, for longer than the view keeps its lists: each
    // price is listed once at most, however often the lists were found again.
    app::GameView view;
    auto red = [&](engine::ObjectId text) { return std::count(view.unaffordable.begin(), view.unaffordable.end(), text); };
    for (const std::int64_t wallet : {std::int64_t{0}, cheapest->left - 1, cheapest->left, dearest->left - 1, dearest->left}) {
        save->UpdateMoney(wallet - save->MyMoney());
        ASSERT_EQ(save->MyMoney(), wallet);
        for (int frame = 0; frame < 40; ++frame) {
            runtime->Simulate(1.0 / 120.0);
            runtime->EndFrame();
            app::ReadGameView(*runtime, view);
        }
        for (const Offered& o : offered)
            EXPECT_EQ(red(o.price), o.left > wallet ? 1 : 0) << o.pad->savestr << " with " << wallet << " in the wallet";
    }

    EXPECT_FALSE(view.standingLabel.IsValid()) << "the chef starts off every pad";
    const game::Level* level = Scene().FindSystem<game::Level>();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->Player(), nullptr);
    level->Player()->GetTransform().SetPosition(sushi->GetTransform().Position());
    for (int i = 0; i < 6; ++i) {
        runtime->Simulate(1.0 / 120.0);
        runtime->EndFrame();
    }
    ASSERT_TRUE(sushi->unlocking) << "the chef stands on the sushi pad";
    app::ReadGameView(*runtime, view);
    EXPECT_EQ(view.standingLabel, sushi->unlockUI->GetObject().Id());
}

// Which station pads earn: what no shelf takes is a dish; what only a shelf takes waits for it.
TEST(StationPadWorth, DishesFirstThenWhatFeedsAnOpenShelfAndNeverWhatFeedsNone) {
    using W = app::PadWorth;
    const std::vector<std::string> none;
    const std::vector<std::string> sushiShelves = {"rice", "slice", "nori"};  // one open, two still to buy
    const std::vector<std::string> riceOpen = {"rice"};
    const std::vector<std::string> sliceOpen = {"rice", "slice"};
    struct Case {
        const char* name;
        std::vector<std::string> products, takenNow, takenAnywhere;
        W expected;
    } cases[] = {
        {"a dish nobody takes in", {"sushi_0", "sushi_A"}, riceOpen, sushiShelves, W::EarnsNow},
        {"a dish on an empty level", {"sushi_0"}, none, none, W::EarnsNow},
        {"slices before their shelf is open", {"slice"}, riceOpen, sushiShelves, W::NotYet},
        {"slices before the station that takes them", {"slice"}, none, sushiShelves, W::NotYet},
        {"slices once their shelf is open", {"slice"}, sliceOpen, sushiShelves, W::Helps},
        {"a later stage is a dish", {"slice", "grilled"}, riceOpen, sushiShelves, W::EarnsNow},
        {"nothing made", {}, riceOpen, sushiShelves, W::Helps},
    };
    for (const Case& c : cases) EXPECT_EQ(app::StationPadWorth(c.products, c.takenNow, c.takenAnywhere), c.expected) << c.name;
}

TEST(GoalPointerShows, OnTheFirstLevelAndAfterStandingIdleElsewhere) {
    struct Step {
        const char* what;
        glm::vec3 chef;
        float dt;
        bool visible;
    };
    app::GameView view;
    view.hasChef = true;
    view.goal = {app::GoalKind::Box, {5, 0, 5}};
    app::GoalPointer pointer;
    const Step steps[] = {
        {"first frame", {0, 0, 0}, 0.0f, false},
        {"standing 2 s", {0, 0, 0}, 2.0f, false},
        {"standing past the idle time", {0.01f, 0, 0}, 2.5f, true},
        {"walking hides it", {1, 0, 0}, 0.1f, false},
        {"a moment's rest is not idle", {1, 0, 0}, 1.0f, false},
    };
    for (const Step& s : steps) {
        view.chef = s.chef;
        pointer.Update(view, s.dt);
        EXPECT_EQ(pointer.Visible(), s.visible) << s.what;
    }
    view.firstLevel = true;
    pointer.Update(view, 0.1f);
    EXPECT_TRUE(pointer.Visible()) << "the first level, walking or not";
    view.goal = {};
    pointer.Update(view, 0.1f);
    EXPECT_FALSE(pointer.Visible()) << "nothing to point at";

    // The arrows run from the chef toward the goal and stop short of it.
    view.goal = {app::GoalKind::Pad, {0, 0, 6}};
    view.chef = {0, 0, 0};
    pointer.Update(view, 0.1f);
    std::vector<app::FloorMark> marks;
    pointer.Marks(view, 0.0, marks);
    int arrows = 0;
    for (const app::FloorMark& m : marks) {
        if (m.shape != app::FloorMark::Shape::Chevron) continue;
        ++arrows;
        const glm::vec3 at(m.model[3]);
        EXPECT_NEAR(at.x, 0.0f, 1e-4f);
        EXPECT_GT(at.z, 0.5f);
        EXPECT_LT(at.z, 6.0f);
        const glm::vec3 tip(m.model * glm::vec4(0, 0, 0.5f, 1));
        EXPECT_GT(tip.z, at.z) << "it points at the goal";
    }
    EXPECT_GE(arrows, 4);
}

}  // namespace
