// Station setup from the store: the first unlock, reloads, buying a further
// shelf, the chef values polled every 0.1 s and the chef-upgrade arrow.

#include <glm/geometric.hpp>

#include "engine/scene/Transform.h"
#include "game/core/FoodValue.h"
#include "game/core/SaveManager.h"
#include "game/progression/UnlockManager.h"
#include "game/progression/UnlockSort.h"
#include "game/progression/UpgradeUI.h"
#include "tests/game/kitchen/KitchenFixture.h"
#include "tests/game/LevelOf.h"

namespace {

using kitchentest::Assembling;
using kitchentest::Cutting;
using kitchentest::KitchenScene;
using kitchentest::StationData;

// Drives stations through the same store keys the game uses: counts under the station's savestr
// plus "need" or "out" and an index, and the stage under "currUnlockIdx_" plus savestr. A test
// writes its keys first, then calls StartLevel and Build, and compares the live shelves, pads and
// output with the store. Chef steps are set only after StartLevel, because their key comes from
// the running level. Shelf purchases are made either by calling the station's unlock method
// directly or by walking the avatar onto the pad. Loops that reload the level wipe the store
// between cases, so nothing carries over.
class Setup : public KitchenScene {
protected:
    /// Raises a chef upgrade of chef index 0 to `step`, as a panel purchase does.
    void SetChefStep(std::string_view stat, int step) {
        // Only the stored step changes here. A station built earlier notices it at its next poll,
        // so a test must let time run before it checks the effect.
        prefs->SetInt(gametest::LevelOf(Scene()).Save()->StepKey(stat, 0), step);
    }
    /// The shelf pads standing on the station's input rack.
    std::vector<engine::GameObject*> Pads(game::Station& s) {
        // The pads come out in the order of the rack's children, so callers that expect several
        // take the last one as the newest.
        std::vector<engine::GameObject*> out;
        for (engine::Transform* child : s.输入架子位置->GetTransform().Children())
            if (child->GetObject().Name() == "ShelfPad") out.push_back(&child->GetObject());
        return out;
    }
    // Local x of each input shelf in list order, so one comparison checks the number, the order
    // and the 1.35 spacing of the shelves.
    static std::vector<float> ShelfPositions(game::Station& s) {
        std::vector<float> x;
        for (const auto& shelf : s.needStations) x.push_back(shelf->GetTransform().LocalPosition().x);
        return x;
    }
};

TEST_F(Setup, AFirstUnlockStartsWithTheDefaultCount) {
    StartLevel();
    struct Case {
        StationData data;
        bool sellsShelves;
    };
    StationData make = Assembling();
    // Both stations stand in the same level, so the second is moved 10 along x to keep it clear of
    // the first.
    make.position = {10, 0, 0};
    for (const Case& c : {Case{Cutting(), false}, Case{make, true}}) {
        SCOPED_TRACE(c.data.kind);
        const std::string& s = c.data.savestr;
        game::Station& station = Build(c.data);
        // An assertion that stops the test, because the lines below index shelf 0.
        ASSERT_EQ(station.needStations.size(), 1u);
        EXPECT_EQ(Shelf(station, 0).curcount, c.data.defaultCount);
        EXPECT_EQ(Shelf(station, 0).curItemList.size(), static_cast<std::size_t>(c.data.defaultCount));
        EXPECT_EQ(prefs->GetInt(s + "need0"), c.data.defaultCount);
        EXPECT_EQ(Out(station).curcount, 0);
        // The count is 0, so its value alone would not tell a stored zero from a key that was
        // never written. HasKey makes that difference, here and for "haveCraft" below.
        EXPECT_TRUE(prefs->HasKey(s + "out0"));
        EXPECT_EQ(prefs->GetInt("currUnlockIdx_" + s), 0);
        EXPECT_TRUE(prefs->HasKey("haveCraft" + s));
        EXPECT_EQ(prefs->GetInt("haveCraft" + s), 0);
        EXPECT_FALSE(station.craftAI);

        const auto pads = Pads(station);
        ASSERT_EQ(pads.size(), c.sellsShelves ? 1u : 0u);
        if (c.sellsShelves) {
            EXPECT_NEAR(glm::distance(pads[0]->GetTransform().LocalPosition(), glm::vec3(1.35f, 0, 0)), 0.0f, 1e-5f)
                << "the pad stands where the next shelf will";
            game::UnlockManager& pad = *pads[0]->GetComponent<game::UnlockManager>();
            EXPECT_EQ(station.unlockManager.Get(), &pad);
            // The pad's key carries the current stage, 0, while its price belongs to the shelf it
            // sells, 1. After that purchase the next pad is "make1_caijia_1" with the price of
            // shelf 2.
            EXPECT_EQ(pad.savestr, "make1_caijia_0");
            EXPECT_EQ(pad.needVale, 150) << "the price of shelf 1";
            EXPECT_EQ(pad.station.Get(), &station);
        }
    }
}

TEST_F(Setup, AReloadRebuildsEveryUnlockedShelfWithItsStoredCount) {
    // The stored index is that of the highest unlocked shelf, not a number of shelves: 2 means
    // shelves 0, 1 and 2. Shelf 2 is left without a stored count.
    prefs->SetInt("currUnlockIdx_make1", 2);
    prefs->SetInt("make1need0", 3);
    prefs->SetInt("make1need1", 1);
    StartLevel();
    game::Station& station = Build(Assembling());
    EXPECT_EQ(ShelfPositions(station), (std::vector<float>{0.0f, 1.35f, 2.7f}));
    // Shelves 0 and 1 take their stored 3 and 1, and shelf 2, which has no key, falls back to the
    // default.
    const int expected[] = {3, 1, Assembling().defaultCount};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Shelf(station, i).curcount, expected[i]) << "shelf " << i;
        EXPECT_EQ(Shelf(station, i).needStr, Assembling().needs[i]);
    }
    EXPECT_EQ(prefs->GetInt("make1need2"), Assembling().defaultCount) << "only the highest shelf gets the default";
    // There is one output shelf, whatever the stage. The stage picks both its product and its key,
    // so stage 2 gives outs[2] and "make1out2".
    EXPECT_EQ(Out(station).outStr, Assembling().outs[2]);
    EXPECT_EQ(Out(station).savestr, "make1out2");
    EXPECT_TRUE(prefs->HasKey("make1out2"));
    EXPECT_TRUE(Pads(station).empty()) << "every shelf is bought";
}

TEST_F(Setup, SavedCountsSurviveAReloadWhole) {
    // The chef's stack height is the capacity of a sushi station's shelves; a reload
    // must not cut a count that the raised capacity allowed (nor one the level data
    // has lowered since), and must leave no refused items lying about.
    struct Case {
        int stackStep;  // capacity 60 or 80
        int stored;
    };
    // With step 1 the stored 70 fits into 80. With step 0 it is 10 above the capacity of 60, so
    // the shelf has to start overfull.
    for (const Case& c : {Case{1, 70}, Case{0, 70}}) {
        SCOPED_TRACE(c.stackStep);
        prefs->DeleteAll();
        // DeleteAll has removed the level number as well, so it is written again before the level
        // starts.
        prefs->SetInt("Level", 1);
        prefs->SetInt("make1need0", c.stored);
        StartLevel();
        // This has to stand between StartLevel and Build: the key needs a running level, and the
        // station takes its chef values at set-up.
        SetChefStep("厨师堆叠高度", c.stackStep);
        game::Station& station = Build(Assembling());
        game::StationLink& shelf = Shelf(station, 0);
        EXPECT_EQ(shelf.curcount, c.stored);
        EXPECT_EQ(prefs->GetInt("make1need0"), c.stored);
        const auto rice = Named("米饭");
        // Named searches by item name and not by shelf, so an item that was spawned but refused
        // would push this above 70.
        EXPECT_EQ(rice.size(), static_cast<std::size_t>(c.stored));
        for (engine::GameObject* item : rice) EXPECT_EQ(item->GetTransform().Parent(), &shelf.putpos->GetTransform());
        // Long enough for several polls at 0.1 s, so a refresh that trimmed the shelf to the
        // chef's capacity would show.
        Run(0.3);
        EXPECT_EQ(shelf.curcount, c.stored) << "and the first chef refresh keeps them";
    }
}

TEST_F(Setup, ChangesMadeInPlaySurviveAReload) {
    prefs->SetInt("cut1need0", 4);
    StartLevel();
    game::Station& first = Build(Cutting());
    first.InWorking(true, nullptr);
    RunUntil([&] { return Out(first).curcount == 1; }, 10.0);
    first.InWorking(false, nullptr);
    Run(0.5);
    // Copied into a plain int before the level is loaded again, so that nothing is read through
    // `first` after the second StartLevel.
    const int input = Shelf(first, 0).curcount;

    StartLevel();  // the next load: the pad builds the station again
    game::Station& again = Build(Cutting());
    EXPECT_EQ(Shelf(again, 0).curcount, input);
    EXPECT_EQ(Out(again).curcount, 1);
    // One slice was stored, so exactly one may exist. A second would mean that an item of the
    // earlier load survived beside the restored one.
    EXPECT_EQ(Named("鱼片").size(), 1u);
}

TEST_F(Setup, BuyingAShelfAddsItSwitchesTheProductAndOffersTheNext) {
    prefs->SetInt("make1need0", 2);
    StartLevel();
    game::Station& station = Build(Assembling());
    game::StationLink& out = Out(station);
    engine::GameObject& leftover = Spawn("Food/寿司_0");
    out.PutOnOne(&leftover, true);

    // Called directly, without paying a pad. It moves the stage on by one, which adds a shelf,
    // changes the product and offers the next pad.
    station.当解锁菜架时保存();
    EXPECT_EQ(prefs->GetInt("currUnlockIdx_make1"), 1);
    EXPECT_EQ(station.当前解锁idx, 1);
    ASSERT_EQ(station.needStations.size(), 2u);
    game::StationLink& added = Shelf(station, 1);
    EXPECT_EQ(added.needStr, "三文鱼");
    EXPECT_EQ(added.curcount, 0) << "a bought shelf starts empty";
    EXPECT_TRUE(added.infoUI->ActiveSelf()) << "with its need icon";
    EXPECT_NEAR(added.GetTransform().LocalPosition().x, 1.35f, 1e-5f);
    EXPECT_EQ(Shelf(station, 0).curcount, 2);

    EXPECT_EQ(station.outStationLink.Get(), &out) << "the output shelf stays";
    EXPECT_EQ(out.outStr, "寿司_A");
    // The output key moves on with the product, from "make1out0" to "make1out1", while the shelf
    // object and its items stay the same.
    EXPECT_EQ(out.savestr, "make1out1");
    EXPECT_EQ(out.curItemList.front().Get(), &leftover) << "and keeps what it held";

    auto pads = Pads(station);
    ASSERT_EQ(pads.size(), 2u);  // the first pad was not paid here, so it stays
    EXPECT_NEAR(pads.back()->GetTransform().LocalPosition().x, 2.7f, 1e-5f);

    station.当解锁菜架时保存();
    EXPECT_EQ(station.needStations.size(), 3u);
    EXPECT_EQ(Pads(station).size(), 2u) << "no pad beyond the last shelf";
    // A third call at stage 2 has to leave everything alone. A stored index of 3 would lie beyond
    // the three ingredients at the next load.
    station.当解锁菜架时保存();
    EXPECT_EQ(station.needStations.size(), 3u) << "nothing beyond the last product";
    EXPECT_EQ(prefs->GetInt("currUnlockIdx_make1"), 2);
}

TEST_F(Setup, ChefUpgradesReachTheStationWithinATenthOfASecond) {
    prefs->SetInt("make1need0", 10);
    StartLevel();
    game::Station& station = Build(Assembling());
    EXPECT_EQ(station.输入限制, 60) << "the chef values are taken at set-up";
    EXPECT_EQ(station.厨师制作查询速度, 1.0f);
    EXPECT_EQ(station.厨师制作品质, 1);
    // Stops about halfway between two polls at 0.1 s, so the 0.1 s after the upgrades contains one
    // poll.
    Run(0.25);

    SetChefStep("厨师堆叠高度", 1);
    SetChefStep("厨师做菜速度", 1);
    SetChefStep("厨师产出数量", 1);
    Run(0.1);
    EXPECT_EQ(station.输入限制, 80);
    EXPECT_EQ(station.厨师制作查询速度, 3.0f);
    EXPECT_EQ(station.厨师制作品质, 2);
    EXPECT_FALSE(Shelf(station, 0).Full());

    station.InWorking(true, nullptr);
    RunUntil([&] { return !Named("寿司_0").empty(); }, 10.0);
    game::FoodValue& dish = *Named("寿司_0").front()->GetComponent<game::FoodValue>();
    // The level counts from zero, so a chef output of 2 portions gives level 1.
    EXPECT_EQ(dish.level, 1) << "two portions";
    EXPECT_EQ(dish.GetValue(), 30);
}

TEST_F(Setup, BadLevelDataIsReportedWithoutACrash) {
    struct Case {
        const char* name;
        int storedIndex;
        // Entry i is the price of shelf i. At stage 0 the next pad needs entry 1, so a list
        // holding only {0} has no price for it.
        std::vector<std::int32_t> prices;
        int chefOutputStep;  // "厨师产出数量" 1, 2, 3; the dishes have 2 portion variants
        const char* message;
    };
    const Case cases[] = {
        {"stage beyond the lists", 5, {0, 150, 300}, 0, "outside the 3 ingredients"},
        {"no price for the next shelf", 0, {0}, 0, "has no price"},
        {"more portions than the dish has", 0, {0, 150}, 2, "has only 2 portion variants"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->DeleteAll();
        prefs->SetInt("Level", 1);
        prefs->SetInt("currUnlockIdx_make1", c.storedIndex);
        StartLevel();
        SetChefStep("厨师产出数量", c.chefOutputStep);
        StationData d = Assembling();
        d.prices = c.prices;
        // The capture covers the set-up and six seconds of work, so a message from either is
        // found. It has to be ended in each pass before the next one starts a new capture.
        testing::internal::CaptureStderr();
        game::Station& station = Build(d);
        station.InWorking(true, nullptr);
        Run(6.0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_NE(log.find("make1"), std::string::npos) << "the message names the station";
    }
    // The portions are capped at what the dish offers.
    const auto dishes = Named("寿司_0");
    // Runs on the level left by the last case. Output step 2 asks for 3 portions, the dish has 2
    // variants, so the level stops at 1 instead of reaching 2.
    ASSERT_FALSE(dishes.empty());
    EXPECT_EQ(dishes.front()->GetComponent<game::FoodValue>()->level, 1);
}

TEST_F(Setup, PayingTheShelfPadBuysTheShelfAndOpensHiring) {
    prefs->SetString("Money", "1000");
    StartLevel();
    game::Station& station = Build(Assembling());
    engine::GameObject& hiring = *gametest::LevelOf(Scene()).Sequence()->雇人系统;
    ASSERT_FALSE(hiring.ActiveSelf());
    // The position is copied because the pad itself disappears once it is paid.
    const glm::vec3 pad = Pads(station).at(0)->GetTransform().Position();

    WalkTo(pad.x, pad.z);
    ASSERT_GT(RunUntil([&] { return station.needStations.size() == 2; }, 3.0), 0.0);
    // Money is stored as text: 1000 less the price of 150 for shelf 1 leaves "850".
    EXPECT_EQ(prefs->GetString("Money"), "850");
    EXPECT_EQ(Shelf(station, 1).curcount, 0);
    EXPECT_EQ(Out(station).outStr, "寿司_A");
    EXPECT_TRUE(hiring.ActiveSelf());
    EXPECT_EQ(prefs->GetInt("雇人系统1"), 1);
    // Gives the removal of the paid pad one frame to take effect before the pads are counted.
    Run(kFrame);
    const auto pads = Pads(station);
    ASSERT_EQ(pads.size(), 1u) << "the paid pad is gone, the next one offered";
    EXPECT_EQ(pads[0]->GetComponent<game::UnlockManager>()->savestr, "make1_caijia_1");
    EXPECT_EQ(pads[0]->GetComponent<game::UnlockManager>()->needVale, 300);
}

TEST_F(Setup, TheLastShelfOfTheLevelsStationOpensTheStairs) {
    struct Case {
        int level;
        const char* savestr;
        int shelvesBought;
        bool stairs;
    };
    // Both the station and the number of purchases count. Levels 1 and 2 need make1 and make2,
    // levels 3 and 5 need make6, each with two purchases, which reach the last of three shelves.
    const Case cases[] = {
        {1, "make1", 2, true}, {1, "make1", 1, false}, {2, "make1", 2, false}, {2, "make2", 2, true},
        {3, "make2", 2, false}, {3, "make6", 2, true}, {5, "make6", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.savestr + " " + std::to_string(c.shelvesBought));
        prefs->DeleteAll();
        prefs->SetInt("Level", c.level);
        prefs->SetInt("Level_dt" + std::to_string(c.level), 1);  // no arrival lift
        StartLevel();
        StationData d = Assembling();
        d.savestr = c.savestr;
        game::Station& station = Build(d);
        for (int i = 0; i < c.shelvesBought; ++i) station.当解锁菜架时保存();
        EXPECT_EQ(gametest::LevelOf(Scene()).Sequence()->楼梯->ActiveSelf(), c.stairs);
        // The key ends in the level number, so opened stairs are recorded for each level
        // separately.
        EXPECT_EQ(prefs->GetInt("楼梯" + std::to_string(c.level)), c.stairs ? 1 : 0);
    }
}

TEST_F(Setup, TheChefUpgradeArrowPopsUpNearThePlayer) {
    StartLevel();
    game::Station& station = Build(Assembling());
    engine::GameObject& zone = *station.升级系统obj;  // 3 in front of the station, at (0, 0, -3)
    engine::GameObject& arrow = zone.GetTransform().Child(0)->GetObject();
    WalkTo(7.5f, -3.0f);
    Run(0.3);
    EXPECT_FALSE(arrow.ActiveSelf()) << "the zone acts only once the chef-upgrade system opened it";

    // Stands in for the chef-upgrade system, which opens the zone in play.
    zone.SetActive(true);
    struct Step {
        float x, z;
        bool arrowShown;
        float scale;
    };
    // The zone is at (0, -3), so the steps are 7.5, 6 and 7 away, and only 6 is near enough. The
    // scale is still 1 before the first approach, grows to 1.1 when the arrow shows, and shrinks
    // to 0 on leaving.
    const Step steps[] = {
        {7.5f, -3.0f, false, 1.0f},
        {6.0f, -3.0f, true, 1.1f},  // no panel has been set yet: not at the top
        {0.0f, -10.0f, false, 0.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.x);
        WalkTo(step.x, step.z);
        Run(0.3);
        EXPECT_EQ(arrow.ActiveSelf(), step.arrowShown);
        EXPECT_NEAR(zone.GetTransform().LocalScale().y, step.scale, 1e-4f);
        // Even at scale 0 the zone object stays active, otherwise it could not react when the
        // player returns.
        EXPECT_TRUE(zone.ActiveSelf());
    }

    // Once the zone has set its panel and every chef upgrade is bought, the zone goes.
    station.upgradeUI = Scene().FindByName("ChefPanel")->GetComponent<game::UpgradeUI>();
    WalkTo(6.0f, -3.0f);
    Run(0.3);
    // Having a panel is not enough to remove the zone; the chef's upgrades must also be at their
    // top.
    EXPECT_TRUE(zone.ActiveSelf());
    SetChefStep("厨师堆叠高度", 1);
    SetChefStep("厨师做菜速度", 1);
    // The top step differs by stat: 1 for the first two, 2 for this one.
    SetChefStep("厨师产出数量", 2);
    Run(0.05);
    EXPECT_FALSE(zone.ActiveSelf());
    EXPECT_TRUE(station.maxLevel);
    EXPECT_TRUE(station.SelfWork()) << "a fully upgraded chef lets the player work too";
}

}  // namespace
