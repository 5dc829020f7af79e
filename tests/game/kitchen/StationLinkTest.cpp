// Station shelves: restoring from stored counts, every change stored at once,
// the capacity, the need icon and the hand-over of dishes to the belts.

#include <glm/geometric.hpp>

#include "engine/physics/Collider.h"
#include "engine/scene/Transform.h"
#include "game/core/Item.h"
#include "tests/game/kitchen/KitchenFixture.h"

namespace {

using kitchentest::Assembling;
using kitchentest::Cutting;
using kitchentest::KitchenScene;

// Checks shelves at the level of single items: each put, give or removal must leave the live
// count, the item list, the stored count and the need icon as expected. Most tests store a count,
// start the level, build a station and work on the shelves it made; the restore test sets up bare
// shelves through Init instead. The count and the list are compared separately because they can
// differ. Time is run only where items have to land or fly, while counts and stored values are
// checked straight after the call.
class Shelves : public KitchenScene {
protected:
    // Also false when the shelf has no icon at all, as on the output side, so a test that cares
    // about the difference checks infoUI itself.
    bool IconShown(game::StationLink& shelf) { return shelf.infoUI && shelf.infoUI->ActiveSelf(); }
};

TEST_F(Shelves, RestoringStacksTheSavedItemsAndWritesNothing) {
    StartLevel();
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        // Each count gets a key of its own, so the check that nothing was written cannot be
        // disturbed by another pass.
        const std::string key = "restore" + std::to_string(count);
        game::StationLink& shelf = *Spawn("Kitchen/shelf").GetComponent<game::StationLink>();
        shelf.Init(nullptr, 50, true, "NEED", game::ItemKind::三文鱼, count, key, true);
        EXPECT_FALSE(prefs->HasKey(key)) << "restoring must not write the store";
        Run(0.3);  // the items land and settle
        // Stops the test on a wrong size, because the loop below indexes the list up to `count`.
        ASSERT_EQ(shelf.curItemList.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(shelf.curcount, count);
        for (int i = 0; i < count; ++i) {
            engine::GameObject& item = *shelf.curItemList[static_cast<std::size_t>(i)];
            EXPECT_EQ(item.Name(), "三文鱼");
            EXPECT_EQ(item.GetTransform().Parent(), &shelf.putpos->GetTransform());
            // The lowest item sits one step above the put position, not on it: three items stand
            // at 0.35, 0.70 and 1.05.
            EXPECT_NEAR(item.GetTransform().LocalPosition().y, 0.35f * static_cast<float>(i + 1), 1e-4f);
            EXPECT_NEAR(item.GetTransform().LocalScale().y, 1.0f, 1e-4f);
        }
        EXPECT_EQ(IconShown(shelf), count == 0) << "the need icon marks an empty input shelf";
    }
}

TEST_F(Shelves, EveryPutGiveAndRemoveIsStoredAtOnce) {
    prefs->SetInt("cut1need0", 2);
    StartLevel();
    game::Station& station = Build(Cutting());
    game::StationLink& shelf = Shelf(station, 0);
    engine::GameObject& stranger = Spawn("Food/三文鱼");
    engine::GameObject& brought = Spawn("Food/三文鱼");
    // The back of the list is the top of the stack. It is remembered before the first step, which
    // takes it off.
    engine::GameObject* top = shelf.curItemList.back().Get();

    enum class Op { Give, Put, Remove };
    struct Step {
        Op op;
        int count;      // curcount and stored value after the step
        // Kept apart from the count because the last step separates them: the count falls to 0
        // while one item is still listed.
        std::size_t listed;
        bool icon;
    };
    const Step steps[] = {
        {Op::Give, 1, 1, false},
        {Op::Give, 0, 0, true},
        {Op::Give, 0, 0, true},    // empty: nothing given, nothing changes
        {Op::Put, 1, 1, false},
        {Op::Remove, 0, 1, true},  // an item not on the shelf still lowers the count
    };
    for (const Step& step : steps) {
        // The loop binds by reference, so the address of `step` gives its index in the array. The
        // comparisons with &steps[0] and &steps[2] below rely on this too.
        SCOPED_TRACE(static_cast<int>(&step - steps));
        engine::GameObject* given = nullptr;
        switch (step.op) {
            case Op::Give: given = shelf.GivePlayerWhatIHave(); break;
            case Op::Put: shelf.PutOnOne(&brought, true); break;
            case Op::Remove: shelf.RemoveOnFood(&stranger); break;
        }
        if (&step == &steps[0]) {
            EXPECT_EQ(given, top) << "the top of the stack goes first";
        }
        if (&step == &steps[2]) {
            EXPECT_EQ(given, nullptr);
        }
        EXPECT_EQ(shelf.curcount, step.count);
        EXPECT_EQ(prefs->GetInt("cut1need0"), step.count);
        EXPECT_EQ(shelf.curItemList.size(), step.listed);
        // The icon follows the count and not the list: after the last step it shows although
        // `brought` is still listed.
        EXPECT_EQ(IconShown(shelf), step.icon);
    }
    Run(0.2);
    EXPECT_EQ(brought.GetTransform().Parent(), &shelf.putpos->GetTransform());
    // `brought` was put on an empty shelf, so it rests in the lowest place, at 0.35.
    EXPECT_NEAR(brought.GetTransform().LocalPosition().y, 0.35f, 1e-4f);
    EXPECT_EQ(stranger.GetTransform().Parent(), nullptr) << "RemoveOnFood does not move the item";
}

TEST_F(Shelves, AFullShelfIgnoresTheItemUntilItsStationAllowsMore) {
    prefs->SetInt("cut1need0", 2);
    StartLevel();
    // Sets the capacity by hand to the two items stored. The test runs no time after Build, so the
    // polled chef values get no chance to replace it.
    game::Station& station = Build(Cutting(), [](game::Station& s) { s.输入限制 = 2; });
    game::StationLink& shelf = Shelf(station, 0);
    engine::GameObject& item = Spawn("Food/三文鱼");

    ASSERT_TRUE(shelf.Full());
    // The refusal has no return value, so it is read from what stays unchanged: the count, the
    // list, the store and the item's parent.
    shelf.PutOnOne(&item, true);
    EXPECT_EQ(shelf.curcount, 2);
    EXPECT_EQ(shelf.curItemList.size(), 2u);
    EXPECT_EQ(prefs->GetInt("cut1need0"), 2);
    EXPECT_EQ(item.GetTransform().Parent(), nullptr) << "a refused item stays where it is";

    station.输入限制 = 3;  // Full reads the capacity from the station each time
    EXPECT_FALSE(shelf.Full());
    shelf.PutOnOne(&item, true);
    EXPECT_EQ(shelf.curcount, 3);
    EXPECT_EQ(prefs->GetInt("cut1need0"), 3);
}

TEST_F(Shelves, InputAndOutputShelvesAreSetUpForTheirSide) {
    StartLevel();
    struct Case {
        kitchentest::StationData data;
        bool outputBoardShown;  // only picked-up products need a visible output shelf
    };
    kitchentest::StationData make = Assembling();
    make.position = {10, 0, 0};
    const Case cases[] = {{Cutting(), true}, {make, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.kind);
        game::Station& station = Build(c.data);
        game::StationLink& in = Shelf(station, 0);
        game::StationLink& out = Out(station);

        EXPECT_EQ(in.GetObject().Tag(), "NEED");
        EXPECT_EQ(out.GetObject().Tag(), "OUT");
        // Of the two colliders, entry 0 is on for an input shelf and entry 1 for an output shelf,
        // never both.
        EXPECT_TRUE(in.leftrightcolls.at(0)->Enabled());
        EXPECT_FALSE(in.leftrightcolls.at(1)->Enabled());
        EXPECT_FALSE(out.leftrightcolls.at(0)->Enabled());
        EXPECT_TRUE(out.leftrightcolls.at(1)->Enabled());

        EXPECT_EQ(in.spriteRenderer->visual.sprite, "FoodIcons/" + c.data.needs[0]);
        EXPECT_EQ(in.needStr, c.data.needs[0]);
        ASSERT_TRUE(in.infoUI);
        // The icon hangs under the shared UI root and not under the shelf, so it has to be reached
        // through infoUI.
        EXPECT_EQ(in.infoUI->GetTransform().Parent(), &Tagged("UIRoot2").GetTransform());

        EXPECT_FALSE(out.infoUI) << "an output shelf has no need icon";
        EXPECT_EQ(out.spriteRenderer->visual.sprite, "") << "nor an ingredient picture";
        EXPECT_EQ(out.outStr, c.data.outs[0]);
        EXPECT_EQ(out.canbepick, c.outputBoardShown);
        // Only the drawing of the board is switched off. The shelf object stays, since the station
        // still puts its products out there.
        EXPECT_EQ(out.GetTransform().Child(0)->GetObject().visual.enabled, c.outputBoardShown);
        EXPECT_TRUE(in.GetTransform().Child(0)->GetObject().visual.enabled);
    }
}

TEST_F(Shelves, AHandedOverDishIsNeitherCountedNorStored) {
    StartLevel();
    game::Station& station = Build(Assembling());
    game::StationLink& out = Out(station);
    engine::GameObject& dish = Spawn("Food/寿司_0");
    // The dish starts at the output shelf, where a finished one would be handed over.
    dish.GetTransform().SetPosition(out.GetTransform().Position());

    out.MakeOverOne(&dish);
    EXPECT_EQ(out.curcount, 0);
    EXPECT_TRUE(out.curItemList.empty());
    // A dish handed to the belts must not come back as shelf stock at the next load, so the stored
    // count stays 0.
    EXPECT_EQ(prefs->GetInt("make1out0"), 0);
    // Time for the dish to reach the pool and take its final scale of 1.25.
    Run(0.4);
    EXPECT_EQ(dish.GetTransform().Parent(), &Tagged("sushipool").GetTransform());
    EXPECT_NEAR(dish.GetTransform().LocalScale().x, 1.25f, 1e-4f);
    EXPECT_NEAR(dish.GetTransform().LocalScale().y, 1.25f, 1e-4f);
}

TEST_F(Shelves, TakingTheTopMarksItUsedWithoutRemovingIt) {
    prefs->SetInt("cut1need0", 2);
    StartLevel();
    game::StationLink& shelf = Shelf(Build(Cutting()), 0);
    engine::GameObject* top = shelf.GetTopOneFood();
    ASSERT_EQ(top, shelf.curItemList.back().Get());
    EXPECT_TRUE(top->GetComponent<game::Item>()->used);
    EXPECT_FALSE(shelf.curItemList.front()->GetComponent<game::Item>()->used);
    // The marked item still counts, so whoever takes it must also remove it from the shelf.
    EXPECT_EQ(shelf.curcount, 2);
}

}  // namespace
