// The level of a scene: what registers with it is seen by that scene only,
// a subsystem that goes reads as absent, and the live bills it keeps are the
// active ones, where they lie now.

#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/Level.h"
#include "game/player/Money.h"
#include "game/progression/Tip.h"

namespace {

TEST(Level, EachSceneSeesItsOwnSubsystemsAndAGoneOneReadsAsAbsent) {
    engine::Scene first, second;
    engine::GameObject& holder = first.CreateObject("tip");
    game::Tip& tip = holder.AddComponent<game::Tip>();
    first.Frame(1.0 / 120.0);
    second.CreateObject("nothing");
    second.Frame(1.0 / 120.0);

    EXPECT_EQ(game::Level::Of(tip).Tips(), &tip);
    const engine::Component& elsewhere = second.CreateObject("probe").AddComponent<game::Money>();
    EXPECT_EQ(game::Level::Of(elsewhere).Tips(), nullptr) << "another scene's tip is not this scene's";

    first.Destroy(holder);
    first.Frame(1.0 / 120.0);
    engine::Component& stillThere = first.CreateObject("probe").AddComponent<game::Money>();
    EXPECT_EQ(game::Level::Of(stillThere).Tips(), nullptr) << "a destroyed subsystem reads as absent";
}

TEST(Level, LiveBillsAreTheActiveOnesWhereTheyLieNow) {
    engine::Scene scene;
    engine::GameObject& bill = scene.CreateObject("bill");
    game::Money& money = bill.AddComponent<game::Money>();
    scene.Frame(1.0 / 120.0);
    const game::Level& level = game::Level::Of(money);
    const glm::vec3 top{4.0f, 1.0f, 0.0f};

    struct Case {
        const char* name;
        glm::vec3 at;
        bool active;
        bool near;
    };
    const Case cases[] = {
        {"on the top", top, true, true},
        {"just inside the distance", top + glm::vec3(0.99f, 0.0f, 0.0f), true, true},
        {"just outside it", top + glm::vec3(1.01f, 0.0f, 0.0f), true, false},
        {"on the top but switched off", top, false, false},
        {"back on", top, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bill.GetTransform().SetPosition(c.at);
        bill.SetActive(c.active);
        EXPECT_EQ(level.AnyBillWithin(top, 1.0f), c.near);
    }
    scene.Destroy(bill);
    scene.Frame(1.0 / 120.0);
    EXPECT_FALSE(level.AnyBillWithin(top, 1.0f)) << "a destroyed bill is gone from the level";
}

}  // namespace
