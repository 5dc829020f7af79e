// The progress store: first-run keys, the step-key scheme, the upgrade
// bounds and the helper purchases, through the SaveManager of a level scene.

#include <string>
#include <utility>
#include <vector>

#include "game/player/FoodBox.h"
#include "tests/game/core/CoreFixture.h"

namespace {

using coretest::CoreScene;

class SaveKeys : public CoreScene {};

TEST_F(SaveKeys, FreshInstallWritesTheFirstRunKeys) {
    LoadLevel(1);
    EXPECT_EQ(prefs->GetString("Money"), "200");
    struct IntKey {
        const char* key;
        int value;
    };
    // Keys with the "1关" prefix belong to level 1, while cashtip and the helper keys have no
    // level. Helper speed and carry start at 1, the helper count at 0. Chef keys are sampled at
    // the two ends of the range, 0 and 9.
    const IntKey ints[] = {{"cashtip", 0},          {"helpernum", 0},         {"helperspeed", 1},
                           {"helpercarry", 1},      {"1关玩家堆叠", 0},       {"1关玩家速度", 0},
                           {"1关传送带速度", 0},    {"1关雇用厨师", 0},       {"1关雇用切菜工", 0},
                           {"1关0厨师堆叠高度", 0}, {"1关9厨师堆叠高度", 0},  {"1关0厨师产出数量", 0},
                           {"1关9厨师产出数量", 0}};
    for (const IntKey& k : ints) {
        // Presence is checked apart from the value, so a key that was never written fails here
        // even if reading it gives 0.
        EXPECT_TRUE(prefs->HasKey(k.key)) << k.key;
        EXPECT_EQ(prefs->GetInt(k.key), k.value) << k.key;
    }
    for (int chef = 0; chef <= 9; ++chef) {
        const std::string key = "1关" + std::to_string(chef) + "厨师做菜速度";
        EXPECT_TRUE(prefs->HasKey(key)) << key;
        EXPECT_EQ(prefs->GetInt(key), 0) << key;
    }
    // The neighbours on both sides of the range 0 to 9 must not be written.
    EXPECT_FALSE(prefs->HasKey("1关10厨师做菜速度"));
    EXPECT_FALSE(prefs->HasKey("1关-1厨师做菜速度"));
    EXPECT_FLOAT_EQ(prefs->GetFloat("camrot"), -15.0f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("offsetz"), -9.0f) << "the camera rig's own offset z";
    // The camera targets come back from the store.
    EXPECT_FLOAT_EQ(Save().camrot, -15.0f);
    // Turning +z by -15 degrees about the y axis gives x = sin(-15°) = -0.2588.
    const glm::vec3 forward = Save().rotnow * glm::vec3(0, 0, 1);
    EXPECT_NEAR(forward.x, -0.2588f, 1e-4) << "turned 15 degrees to the left";
}

TEST_F(SaveKeys, ALevelChangeStartsTheNextLevelAsAFirstRun) {
    StartLevel(1);
    // The wallet goes from 200 to 700 and the stack step from 0 to 1, so the first-run values
    // checked below cannot be leftovers of level 1.
    Save().UpdateMoney(500);
    Save().SetValue("玩家堆叠", -1);
    // What the level end does to the store, then the next level scene.
    prefs->DeleteAll();
    // Has to come after DeleteAll, which would erase the level number too.
    prefs->SetInt("Level", 2);
    LoadLevel(2);
    EXPECT_EQ(prefs->GetString("Money"), "200");
    EXPECT_EQ(prefs->GetInt("2关玩家堆叠"), 0);
    EXPECT_TRUE(prefs->HasKey("2关9厨师产出数量"));
    // Starting level 2 writes only that level's step keys; those of level 1 stay deleted.
    EXPECT_FALSE(prefs->HasKey("1关玩家堆叠"));
    EXPECT_EQ(Save().StepKey("玩家堆叠", -1), "2关玩家堆叠");
}

TEST_F(SaveKeys, AnExistingSaveIsKept) {
    // Each stored value differs from its first-run default, so any key that gets overwritten on
    // load shows up below. The stored "1关玩家堆叠" is what marks level 1 as already begun.
    prefs->SetString("Money", "1234");
    prefs->SetInt("helperspeed", 4);
    prefs->SetInt("cashtip", 1);
    prefs->SetInt("1关玩家堆叠", 3);
    prefs->SetInt("1关5厨师做菜速度", 2);
    prefs->SetFloat("camrot", 20.0f);
    LoadLevel(1);
    EXPECT_EQ(prefs->GetString("Money"), "1234");
    EXPECT_EQ(prefs->GetInt("helperspeed"), 4);
    EXPECT_EQ(prefs->GetInt("cashtip"), 1);
    EXPECT_EQ(prefs->GetInt("1关玩家堆叠"), 3);
    EXPECT_EQ(prefs->GetInt("1关5厨师做菜速度"), 2);
    EXPECT_FLOAT_EQ(Save().camrot, 20.0f);
}

TEST_F(SaveKeys, OnlyThePlayerStackKeyDecidesALevelsFirstRun) {
    // A save that lost "玩家堆叠" but kept other steps starts the level's steps over.
    prefs->SetString("Money", "500");
    prefs->SetInt("2关玩家速度", 2);
    prefs->SetInt("2关3厨师堆叠高度", 1);
    prefs->SetInt("1关玩家堆叠", 4);  // another level's steps are not this level's
    LoadLevel(2);
    // Both keys existed before the load with steps 2 and 1, so reading 0 proves they were
    // overwritten and not merely filled in where absent.
    EXPECT_EQ(prefs->GetInt("2关玩家速度"), 0);
    EXPECT_EQ(prefs->GetInt("2关3厨师堆叠高度"), 0);
    EXPECT_TRUE(prefs->HasKey("2关玩家堆叠"));
    EXPECT_EQ(prefs->GetInt("1关玩家堆叠"), 4);
    EXPECT_EQ(prefs->GetString("Money"), "500") << "the wallet is not a per-level key";
}

TEST_F(SaveKeys, StepKeysFollowTheLevelAndTheChef) {
    struct Case {
        int level;
        const char* stat;
        int index;
        const char* key;
    };
    // A key is the level number, "关", the index and the stat name; an index of -1 leaves the
    // number out. StepKey sets no upper bound on the index: 12 is put into the key although
    // first-run keys stop at chef 9.
    const Case cases[] = {
        {3, "厨师堆叠高度", 0, "3关0厨师堆叠高度"},
        {2, "厨师做菜速度", 3, "2关3厨师做菜速度"},
        {1, "玩家速度", -1, "1关玩家速度"},
        {5, "雇用厨师", -1, "5关雇用厨师"},
        {4, "厨师产出数量", 12, "4关12厨师产出数量"},
    };
    LoadLevel(1);
    for (const Case& c : cases) {
        prefs->SetInt("Level", c.level);  // read afresh on every call
        EXPECT_EQ(Save().StepKey(c.stat, c.index), c.key);
    }
    // The key read is the key written: level 3, chef 0 at step 2 reads the third height.
    prefs->SetInt("Level", 3);
    prefs->SetInt("3关0厨师堆叠高度", 2);
    // Step 2 selects the third entry of the height list. Level 3 was never loaded, so chef 1 has
    // no stored step there; that counts as step 0 and gives the first height, 3.
    EXPECT_FLOAT_EQ(Save().GetValue("厨师堆叠高度", 0), 5.0f);
    EXPECT_FLOAT_EQ(Save().GetValue("厨师堆叠高度", 1), 3.0f) << "another chef keeps its own step";
    // Raises chef 1 from the missing step, taken as 0, to 1, and leaves chef 0 at 2.
    Save().SetValue("厨师堆叠高度", 1);
    EXPECT_EQ(prefs->GetInt("3关1厨师堆叠高度"), 1);
    EXPECT_EQ(prefs->GetInt("3关0厨师堆叠高度"), 2);
}

// The fixture's lists (see fixtures/content/scenes/level.json):
//   玩家堆叠 5 values, 5 costs     玩家速度 1 value, 1 cost      传送带速度 1 value, 2 costs
//   厨师堆叠高度 3 and 3             厨师产出数量 empty            雇用厨师cost 3 (also its values)
class Upgrades : public CoreScene {};

TEST_F(Upgrades, ValueCostAndStepTextAtEachStep) {
    struct Case {
        const char* stat;
        int step;
        float value;
        float cost;
        const char* level;
    };
    // The cost at step s is entry s + 1 of the cost list, the price of the next step, and -999
    // when there is no such entry. 玩家堆叠 has 5 costs, so step 4 has no next price. The step text is
    // the step over the last index of the value list: 5 values give "4/4". 传送带速度 has 1 value but 2
    // costs, so it shows "0/0" and still has a price of 50. 雇用厨师 uses one list for both, so its
    // cost at step 1 is its value at step 2, 900.
    const Case cases[] = {
        {"玩家堆叠", 0, 10, 100, "0/4"},   {"玩家堆叠", 2, 14, 300, "2/4"},
        {"玩家堆叠", 4, 18, -999, "4/4"},  {"玩家速度", 0, 5, -999, "0/0"},
        {"传送带速度", 0, 1, 50, "0/0"},   {"雇用厨师", 1, 500, 900, "1/2"},
        {"雇用厨师", 2, 900, -999, "2/2"}, {"雇用切菜工", 0, 0, 300, "0/1"},
    };
    LoadLevel(1);
    for (const Case& c : cases) {
        prefs->SetInt(std::string("1关") + c.stat, c.step);
        EXPECT_FLOAT_EQ(Save().GetValue(c.stat, -1), c.value) << c.stat << " step " << c.step;
        EXPECT_FLOAT_EQ(Save().GetCost(c.stat, -1), c.cost) << c.stat << " step " << c.step;
        EXPECT_EQ(Save().GetLevel(c.stat, -1), c.level) << c.stat << " step " << c.step;
    }
}

TEST_F(Upgrades, SetValueRaisesOneStepUpToTheLast) {
    struct Case {
        const char* stat;
        int index;
        const char* key;
        // Entry i is the expected state after call i + 1. Both vectors need the same length,
        // because the loop counts by this one and indexes the other with it.
        std::vector<int> stepsAfterEachCall;
        std::vector<float> costsAfterEachCall;
    };
    // The value list alone sets the limit. 雇用厨师 has 3 values, so its step goes 1, 2 and stays at
    // 2. 传送带速度 has one value, so it stays at 0 even though a price of 50 is still listed for a
    // next step.
    const Case cases[] = {
        {"雇用厨师", -1, "1关雇用厨师", {1, 2, 2}, {900, -999, -999}},
        {"玩家速度", -1, "1关玩家速度", {0, 0}, {-999, -999}},
        {"传送带速度", -1, "1关传送带速度", {0}, {50}},
        {"厨师堆叠高度", 7, "1关7厨师堆叠高度", {1, 2, 2}, {60, -999, -999}},
    };
    LoadLevel(1);
    for (const Case& c : cases) {
        // The cases share one level without a reset, which works because each uses its own key,
        // still at the 0 written on the first run.
        ASSERT_EQ(prefs->GetInt(c.key), 0) << c.key;
        for (std::size_t call = 0; call < c.stepsAfterEachCall.size(); ++call) {
            Save().SetValue(c.stat, c.index);
            EXPECT_EQ(prefs->GetInt(c.key), c.stepsAfterEachCall[call]) << c.stat << " call " << call + 1;
            EXPECT_FLOAT_EQ(Save().GetCost(c.stat, c.index), c.costsAfterEachCall[call]) << c.stat;
        }
    }
}

TEST_F(Upgrades, PlayerStatsPlayTheUpgradeEffectEvenAtTheLastStep) {
    struct Case {
        const char* stat;
        int index;
        const char* key;
        int stepAfter;
        // A running total over the cases, not a count for each one, so adding or moving a row
        // changes the numbers of the rows after it.
        int replaysAfter;
    };
    // Only 玩家速度 and 玩家堆叠 with index -1 replay the effect, bringing the total to 1 and then 2. The
    // later rows leave it at 2, even where the step does rise, as for 玩家堆叠 with index 3.
    const Case cases[] = {
        {"玩家速度", -1, "1关玩家速度", 0, 1},  // one value only: nothing to raise, the effect still plays
        {"玩家堆叠", -1, "1关玩家堆叠", 1, 2},
        {"传送带速度", -1, "1关传送带速度", 0, 2},  // not a player stat
        {"玩家堆叠", 3, "1关3玩家堆叠", 1, 2},   // a chef index is never the player
        {"雇用厨师", -1, "1关雇用厨师", 1, 2},
    };
    LoadLevel(1);
    for (const Case& c : cases) {
        Save().SetValue(c.stat, c.index);
        EXPECT_EQ(prefs->GetInt(c.key), c.stepAfter) << c.stat << ", " << c.index;
        EXPECT_EQ(Replays("UpgradeEffect"), c.replaysAfter) << c.stat << ", " << c.index;
    }
}

TEST_F(Upgrades, NamesOutsideTheEightAndStepsOutsideTheListsReadSafely) {
    LoadLevel(1);
    testing::internal::CaptureStderr();
    // Exact names only: a near miss selects no list.
    for (const char* name : {"", "玩家", "玩家堆叠 ", "厨师做菜速度cost", "player"}) {
        // An unknown name has no list, and each reader has its own fallback for that: value 0,
        // cost -999 and the text "0/0".
        EXPECT_EQ(Save().根据str获取集合(name), nullptr) << name;
        EXPECT_FLOAT_EQ(Save().GetValue(name, -1), 0.0f) << name;
        EXPECT_FLOAT_EQ(Save().GetCost(name, -1), -999.0f) << name;
        EXPECT_EQ(Save().GetLevel(name, -1), "0/0") << name;
        Save().SetValue(name, 2);
        // SetValue on an unknown name must not create a key, or misspelt stats would pile up in
        // the save.
        EXPECT_FALSE(prefs->HasKey(Save().StepKey(name, 2))) << name;
    }
    struct Case {
        const char* stat;
        int index;
        const char* key;
        int step;
        float value;
        float cost;
    };
    const Case stored[] = {
        {"玩家堆叠", -1, "1关玩家堆叠", 9, 18, -999},        // list shortened under a save: last value
        {"玩家堆叠", -1, "1关玩家堆叠", -3, 10, 100},        // edited negative step: first value and price
        {"厨师产出数量", 0, "1关0厨师产出数量", 0, 0, -999},  // empty list
        {"厨师产出数量", 0, "1关0厨师产出数量", 4, 0, -999},
    };
    for (const Case& c : stored) {
        // Written straight into the store, since SetValue would not produce steps such as 9 or -3.
        prefs->SetInt(c.key, c.step);
        EXPECT_FLOAT_EQ(Save().GetValue(c.stat, c.index), c.value) << c.key << " = " << c.step;
        EXPECT_FLOAT_EQ(Save().GetCost(c.stat, c.index), c.cost) << c.key << " = " << c.step;
    }
    // The loop left -3 under this key, so step 9 is stored again before trying to raise it.
    // SetValue neither raises it nor pulls it back to the last valid step, 4.
    prefs->SetInt("1关玩家堆叠", 9);
    Save().SetValue("玩家堆叠", -1);
    EXPECT_EQ(prefs->GetInt("1关玩家堆叠"), 9) << "a step past the end is not raised further";
    // Ends the capture begun at the top of the test, so the log covers the unknown names as well
    // as the bad steps. The checks match the message wording, so rewording a message in the code
    // means changing it here too.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("'player' is not an upgrade name"), std::string::npos) << log;
    EXPECT_NE(log.find("step 9 of \"1关玩家堆叠\" is outside its 5 values"), std::string::npos) << log;
    EXPECT_NE(log.find("the value list of '厨师产出数量' is empty"), std::string::npos) << log;
}

class Helpers : public CoreScene {};

TEST_F(Helpers, EachStepIsPricedByItsBaseAndItsCount) {
    struct Case {
        // A pointer to the purchase handler, so one loop can drive all three through the same
        // SaveManager.
        void (game::SaveManager::*buy)();
        const char* key;
        int firstValue;
        long long firstPrice;
        long long secondPrice;
    };
    // A price is the base times the current count + 1. The helper count starts at 0 with base 800,
    // giving 800 and then 1600. Speed starts at 1 with base 350, giving 2 × 350 = 700 and then 3 ×
    // 350 = 1050. Carry starts at 1 with base 750, giving 1500 and then 2250.
    const Case cases[] = {
        {&game::SaveManager::HR_点击雇佣, "helpernum", 0, 800, 1600},
        {&game::SaveManager::HR_点击升级速度, "helperspeed", 1, 700, 1050},
        {&game::SaveManager::HR_点击升级搬运, "helpercarry", 1, 1500, 2250},
    };
    for (const Case& c : cases) {
        // Clearing the store makes each case a first run, so every count starts from its default
        // and the first price applies.
        prefs->DeleteAll();
        StartLevel(1);
        ASSERT_EQ(prefs->GetInt(c.key), c.firstValue);
        // One short of the price: refused silently.
        prefs->SetString("Money", std::to_string(c.firstPrice - 1));
        // Pulses are counted relative to this point, so any recorded earlier do not matter.
        const std::size_t pulsesBefore = Pulses().size();
        (Save().*c.buy)();
        EXPECT_EQ(Pulses().size(), pulsesBefore) << c.key << ": a refusal does not vibrate";
        EXPECT_EQ(prefs->GetInt(c.key), c.firstValue) << c.key;
        EXPECT_EQ(prefs->GetString("Money"), std::to_string(c.firstPrice - 1)) << c.key;
        // Exactly the price, then the next price is the base times the new count + 1.
        prefs->SetString("Money", std::to_string(c.firstPrice + c.secondPrice));
        (Save().*c.buy)();
        EXPECT_EQ(prefs->GetInt(c.key), c.firstValue + 1) << c.key;
        // The wallet held exactly both prices, so the second price is left after the first
        // purchase and 0 after the second. For the helper count that is 2400, 1600, 0.
        EXPECT_EQ(prefs->GetString("Money"), std::to_string(c.secondPrice)) << c.key;
        (Save().*c.buy)();
        EXPECT_EQ(prefs->GetInt(c.key), c.firstValue + 2) << c.key;
        EXPECT_EQ(prefs->GetString("Money"), "0") << c.key;
        // Two purchases add two pulses; the refused attempt before them added none.
        EXPECT_EQ(Pulses().size(), pulsesBefore + 2) << c.key;
        EXPECT_EQ(Pulses().back(), 20) << c.key << ": each step bought vibrates 20 ms";
    }
}

TEST_F(Helpers, SettersRaiseWithoutPayingAndTheHandlersAreCallableByName) {
    StartLevel(1);
    // The wallet holds 200, less than any first price (800, 700 and 1500), yet all three setters
    // take effect and leave the money untouched.
    Save().SetHelperNum();
    Save().SetHelperSpeed();
    Save().SetHelperCarry();
    EXPECT_EQ(prefs->GetInt("helpernum"), 1);
    EXPECT_EQ(prefs->GetInt("helperspeed"), 2);
    EXPECT_EQ(prefs->GetInt("helpercarry"), 2);
    EXPECT_EQ(prefs->GetString("Money"), "200");
    // UI buttons reach the handlers by name.
    prefs->SetString("Money", "1600");
    // The setter above already brought the count to 1, so this helper costs 2 × 800 = 1600,
    // exactly what the wallet holds.
    EXPECT_TRUE(Save().CallMethod("HR_点击雇佣"));
    EXPECT_EQ(prefs->GetInt("helpernum"), 2);
    EXPECT_EQ(prefs->GetString("Money"), "0");
}

TEST_F(Helpers, PanelsComeFromTheSceneReferences) {
    // Each getter and reference must yield the very object of that name in the scene, as pointers
    // are compared.
    engine::Scene& scene = LoadLevel(1);
    EXPECT_EQ(Save().玩家升级面板获取(), scene.FindByName("PlayerPanel"));
    EXPECT_EQ(Save().厨师升级面板获取(), scene.FindByName("ChefPanel"));
    EXPECT_EQ(Save().雇用面板获取(), scene.FindByName("HirePanel"));
    EXPECT_EQ(Save().efxx.Get(), scene.FindByName("MoneyEffect"));
    EXPECT_EQ(Save().camFollow.Get(), scene.FindByName("CamFollow"));
}

class Fridges : public CoreScene {};

TEST_F(Fridges, ListedBoxesOfTheNamedItemAppearAndStay) {
    engine::Scene& scene = StartLevel(1);
    using Kind = game::ItemKind;
    const std::pair<const char*, Kind> kinds[] = {{"NoriBox1", Kind::紫菜}, {"FishBox", Kind::鱼片},
                                                  {"NoriBox2", Kind::紫菜}, {"GoneBox", Kind::米饭},
                                                  {"RiceBox", Kind::米饭}};
    // The kinds are set here after the level has started, so the results below rest on this table
    // and not on what the scene file gives the boxes.
    for (const auto& [box, kind] : kinds) scene.FindByName(box)->GetComponent<game::FoodBox>()->type = kind;
    // GoneBox is listed but destroyed; RiceBox supplies 米饭 but is not listed.
    scene.Destroy(*scene.FindByName("GoneBox"));
    // Lets the destruction of GoneBox take effect, so the list holds a reference to a box that is
    // gone when 监测冰箱 goes through it.
    runtime.Frame(kFrame);
    // Writes one digit for each box in the order NoriBox1, FishBox, NoriBox2, RiceBox, with 1 for
    // active. GoneBox is left out because it can no longer be looked up by name and dereferenced.
    auto shown = [&] {
        std::string s;
        for (const char* box : {"NoriBox1", "FishBox", "NoriBox2", "RiceBox"})
            s += scene.FindByName(box)->ActiveSelf() ? '1' : '0';
        return s;
    };
    // All four boxes must start hidden, or the strings below would not show what 监测冰箱 switched on.
    ASSERT_EQ(shown(), "0000");
    struct Case {
        const char* tagg;
        const char* after;
    };
    // The rows build on each other, since nothing hides a box again. 紫菜 shows both nori boxes,
    // "1010"; 鱼片 then adds the second digit, "1110"; asking for 紫菜 once more changes nothing. 米饭
    // shows no box, because one supplier is destroyed and the other is not listed.
    const Case cases[] = {
        {"寿司_A", "0000"},  // no box supplies it
        {"紫菜 ", "0000"},   // exact names only
        {"米饭", "0000"},    // only listed boxes
        {"紫菜", "1010"},    // every listed box of the kind, by its name, not its value
        {"鱼片", "1110"},    // earlier boxes stay shown
        {"紫菜", "1110"},
    };
    for (const Case& c : cases) {
        Save().监测冰箱(c.tagg);
        EXPECT_EQ(shown(), c.after) << c.tagg;
    }
}

}  // namespace
