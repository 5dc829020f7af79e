// The pointer to the next goal: what it points at on a real level 1, that
// reading the game for it writes nothing to the store, and when it shows.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "app/window/GameView.h"
#include "app/window/GoalPointer.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/GameComponents.h"
#include "game/core/SaveManager.h"
#include "game/progression/UnlockManager.h"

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

    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    std::unique_ptr<engine::Runtime> runtime;
};

TEST_F(WindowGoal, PointsAtTheCheapestPadTheWalletPaysAndWritesNothing) {
    game::SaveManager* save = game::SaveManager::instance.Get();
    ASSERT_NE(save, nullptr);
    std::vector<game::UnlockManager*> pads;
    Scene().FindObjectsOfType(pads);
    const game::UnlockManager* cheapest = nullptr;
    std::int64_t dearest = 0;
    for (const game::UnlockManager* p : pads) {
        if (p->Unlocked() || !p->GetObject().ActiveInHierarchy() || p->电梯) continue;
        const std::int64_t left = p->needVale - p->Paid();
        dearest = std::max(dearest, left);
        if (!cheapest || left < cheapest->needVale - cheapest->Paid()) cheapest = p;
    }
    ASSERT_NE(cheapest, nullptr) << "level 1 starts with pads to buy";
    ASSERT_GE(save->MyMoney(), cheapest->needVale - cheapest->Paid()) << "a new player can pay the first pad";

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
    const glm::vec3 pad = cheapest->GetTransform().Position();
    EXPECT_NEAR(view.goal.at.x, pad.x, 1e-4f);
    EXPECT_NEAR(view.goal.at.z, pad.z, 1e-4f);
    EXPECT_TRUE(pointer.Visible()) << "always on the first level";
    EXPECT_GT(marks.size(), 2u) << "a ring and arrows";

    // Short of every pad: no pad to point at.
    save->UpdateMoney(-save->MyMoney());
    ASSERT_EQ(save->MyMoney(), 0);
    EXPECT_NE(app::NextGoal(Scene()).kind, app::GoalKind::Pad);
    EXPECT_GT(dearest, 0);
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
