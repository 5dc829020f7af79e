// The cooking cycle: gathering the ingredients from the last shelf to the
// first, the progress of the player and the worker adding up, completion onto
// the output shelf or over it to the belts, running out, and a full output.

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UIImage.h"
#include "game/core/FoodValue.h"
#include "game/core/SaveManager.h"
#include "game/core/Waiting.h"
#include "game/core/Level.h"
#include "tests/game/kitchen/KitchenFixture.h"
#include "tests/game/LevelOf.h"

namespace {

using kitchentest::Assembling;
using kitchentest::Cutting;
using kitchentest::KitchenScene;
using kitchentest::StationData;

// Drives stations frame by frame and checks how long each stage takes and what it leaves in the
// scene and the store. A test writes shelf counts, unlock index or hire flag into prefs, calls
// StartLevel, builds the station, starts it through InWorking or a restored worker, then steps
// time with Run or RunUntil. Shelf counts and hire flags must be stored before Build, because Init
// sets the station up from them. Gathering is over when 备菜完成 turns true, and the cooking time is
// counted from there.
class Cooking : public KitchenScene {
protected:
    /// A sushi station at its second stage: shelf 0 rice, shelf 1 salmon.
    static StationData RiceAndSalmon() {
        // Cuts Assembling() down to two ingredients and two products. The unlock stage picks the
        // product: with currUnlockIdx_make1 at 1 the station makes outs[1], 寿司_A, so a 寿司_0 would
        // reveal the wrong stage.
        StationData d = Assembling();
        d.needs = {"米饭", "三文鱼"};
        d.outs = {"寿司_0", "寿司_A"};
        return d;
    }
    /// Seconds from the ingredients reaching the board to the product.
    double SecondsToProduct(game::Station& s, const std::string& product) {
        // Gives -1 when gathering does not end within 5 s, and also when no product follows within
        // 20 s, so a stalled station fails the time check instead of hanging. Counting after the
        // gathering lets only a newly made product end the wait.
        if (RunUntil([&] { return s.备菜完成; }, 5.0) < 0) return -1.0;
        const std::size_t before = Named(product).size();
        return RunUntil([&] { return Named(product).size() > before; }, 20.0);
    }
    static float RingFill(game::Station& s) { return s.waiting->fillImg->FillAmount(); }
};

// Timeline from InWorking at 0 s: the salmon leaves at once, the rice at 0.15 s, putfood drops at
// 0.30 s and the product comes at 5.15 s, so cooking overlaps the tail of the gathering.
TEST_F(Cooking, TwoShelvesGatherFromTheLastToTheFirstThenCookForFiveSeconds) {
    prefs->SetInt("currUnlockIdx_make1", 1);
    prefs->SetInt("make1need0", 2);
    prefs->SetInt("make1need1", 2);
    StartLevel();
    game::Station& station = Build(RiceAndSalmon());
    game::StationLink& riceShelf = Shelf(station, 0);
    game::StationLink& salmonShelf = Shelf(station, 1);
    // Fetched now because a gathered item leaves curItemList. back() is the item its shelf gives
    // next, which the later checks on 当前准备食物 and on the salmon's parent rely on.
    engine::GameObject* rice = riceShelf.curItemList.back().Get();
    engine::GameObject* salmon = salmonShelf.curItemList.back().Get();
    const glm::vec3 board = station.案板位置->GetTransform().Position();

    station.InWorking(true, nullptr);
    EXPECT_TRUE(station.putfood);
    EXPECT_EQ(salmonShelf.curcount, 1) << "the last shelf gives first";
    EXPECT_EQ(prefs->GetInt("make1need1"), 1);
    EXPECT_EQ(riceShelf.curcount, 2);
    EXPECT_FALSE(station.备菜完成);

    Run(0.1);
    EXPECT_EQ(riceShelf.curcount, 2) << "0.15 s between two shelves";
    // 12 + 18 frames put the clock at 0.25 s, past the 0.15 s step but short of the end of
    // gathering at 0.30 s.
    Run(0.15);
    EXPECT_EQ(riceShelf.curcount, 1);
    EXPECT_EQ(prefs->GetInt("make1need0"), 1);
    EXPECT_TRUE(station.备菜完成);
    EXPECT_EQ(station.当前准备食物.Get(), rice);
    EXPECT_EQ(salmon->GetTransform().Parent(), &rice->GetTransform()) << "the salmon landed on the rice";
    EXPECT_NEAR(glm::distance(salmon->GetTransform().LocalPosition(), glm::vec3(0, 0.2f, 0)), 0.0f, 1e-4f);
    Run(0.15);
    EXPECT_FALSE(station.putfood) << "the gathering ends 0.15 s after the last shelf";
    EXPECT_NEAR(glm::distance(rice->GetTransform().Position(), board), 0.0f, 1e-3f);

    // The ring fills from the frame after the rice left, 0.15 s after the start.
    const double seconds = RunUntil([&] { return !Named("寿司_A").empty(); });
    // The three runs above used 0.4 s, so RunUntil should return about 4.75 s: 0.4 + 4.75 = 5.15.
    EXPECT_NEAR(0.4 + seconds, 0.15 + 5.0, 2 * kFrame) << "5 s of work at the default speed";
    EXPECT_TRUE(Named("寿司_0").empty()) << "the product of the current stage";
    Run(kFrame);
    // Each shelf began with two items and gave one, so one of each name is left.
    EXPECT_EQ(Named("米饭").size(), 1u) << "the gathered ingredients are gone";
    EXPECT_EQ(Named("三文鱼").size(), 1u);
    EXPECT_EQ(Out(station).curcount, 0) << "a dish for the belts is not counted";
    Run(0.3);
    EXPECT_EQ(Named("寿司_A").front()->GetTransform().Parent(), &Tagged("sushipool").GetTransform());
}

TEST_F(Cooking, PlayerAndWorkerRatesAddUp) {
    struct Case {
        const char* name;
        bool cutting, player, worker;
        int chefSpeedStep;  // "厨师做菜速度" 1 then 3
        double seconds;
    };
    // A full ring is 10 units. The player adds 2 a second, a cutting worker also 2, a sushi worker
    // 1 at chef speed 1 and 3 at chef speed 3. Player and sushi worker together make 2 + 1 = 3 a
    // second and need 10 / 3 s.
    const Case cases[] = {
        {"cut, player", true, true, false, 0, 5.0},
        {"cut, worker", true, false, true, 0, 5.0},
        {"cut, both", true, true, true, 0, 2.5},
        {"make, player", false, true, false, 0, 5.0},
        {"make, worker at chef speed 1", false, false, true, 0, 10.0},
        {"make, both", false, true, true, 0, 10.0 / 3.0},
        {"make, worker at chef speed 3", false, false, true, 1, 10.0 / 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // prefs outlives the reload in StartLevel, so counts and hire flags of the previous case
        // would leak into this one.
        prefs->DeleteAll();
        prefs->SetInt("Level", 1);
        StationData d = c.cutting ? Cutting() : Assembling();
        prefs->SetInt(d.savestr + "need0", 3);
        prefs->SetInt("haveCraft" + d.savestr, c.worker ? 1 : 0);
        StartLevel();
        // The key comes from the loaded level's SaveManager, so it can be written only after
        // StartLevel.
        prefs->SetInt(gametest::LevelOf(Scene()).Save()->StepKey("厨师做菜速度", d.chefIndex), c.chefSpeedStep);
        game::Station& station = Build(d);
        // The restored worker acts 0.5 s after it was set up; the player starts with it.
        if (c.worker) RunUntil([&] { return station.craftAI->ok; });
        if (c.player) station.InWorking(true, nullptr);
        // With no unlock index stored, Build writes 0, which makes outs[0] the product to wait
        // for.
        EXPECT_NEAR(SecondsToProduct(station, d.outs[0]), c.seconds, 2 * kFrame);
    }
}

TEST_F(Cooking, LeavingMidCookFreezesTheProgressAndTheRing) {
    prefs->SetInt("cut1need0", 1);
    StartLevel();
    game::Station& station = Build(Cutting());
    station.InWorking(true, nullptr);
    RunUntil([&] { return station.备菜完成; });
    Run(2.0);
    station.InWorking(false, nullptr);
    const float progress = station.curCookProgress;
    const float fill = RingFill(station);
    // 2 s at 2 units a second give 4 of 10, hence the fill of 0.4. The remaining 6 units are the 3
    // s expected after the player returns.
    EXPECT_NEAR(progress, 4.0f, 0.05f);
    EXPECT_NEAR(fill, 0.4f, 0.01f);

    Run(3.0);
    // Compared exactly, not within a tolerance: an abandoned station may not add even one frame's
    // share.
    EXPECT_EQ(station.curCookProgress, progress);
    EXPECT_EQ(RingFill(station), fill);
    EXPECT_TRUE(station.infoUI->ActiveSelf()) << "the ring stays up at its fill";
    EXPECT_TRUE(Named("鱼片").empty());

    station.InWorking(true, nullptr);
    EXPECT_NEAR(RunUntil([&] { return !Named("鱼片").empty(); }), 3.0, 2 * kFrame);
    EXPECT_FALSE(station.infoUI->ActiveSelf()) << "the ring goes off at completion";
}

TEST_F(Cooking, CuttingProductsStackOnTheOutputShelfAndAreStored) {
    prefs->SetInt("cut1need0", 2);
    StartLevel();
    game::Station& station = Build(Cutting());
    station.InWorking(true, nullptr);
    // One InWorking call covers both products, since the station gathers again by itself after the
    // first. Two 5 s cycles fit in the 15 s limit.
    RunUntil([&] { return Out(station).curcount == 2; }, 15.0);
    // The count rises as soon as a product is made, so 0.2 s pass before the resting positions are
    // read.
    Run(0.2);
    game::StationLink& out = Out(station);
    EXPECT_EQ(prefs->GetInt("cut1out0"), 2);
    ASSERT_EQ(out.curItemList.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(out.curItemList[i]->Name(), "鱼片");
        // Places are 0.35 apart and the first is one step up: y is 0.35 for i = 0 and 0.70 for i =
        // 1.
        EXPECT_NEAR(out.curItemList[i]->GetTransform().LocalPosition().y, 0.35f * static_cast<float>(i + 1), 1e-4f);
        EXPECT_EQ(out.curItemList[i]->GetComponent<game::FoodValue>()->level, 0) << "the template's portion";
    }
}

TEST_F(Cooking, EachProductIsHeardInTheFrameItAppearsWithItsKindAndPortions) {
    prefs->SetInt("cut1need0", 2);
    prefs->SetInt("currUnlockIdx_make1", 1);
    // One rice and one salmon allow exactly one dish, which the count of 寿司_A after the loop
    // depends on.
    prefs->SetInt("make1need0", 1);
    prefs->SetInt("make1need1", 1);
    StartLevel();
    game::Station& cutting = Build(Cutting());
    StationData sushi = RiceAndSalmon();
    // Moved aside, since both data sets default to the origin.
    sushi.position = {6.0f, 0.0f, 0.0f};
    game::Station& making = Build(sushi);
    std::vector<game::LevelEvent> made;
    game::Level& level = game::Level::Of(cutting);
    // Collects the products of both stations in one list, which the loop below compares with the
    // scene after each frame.
    level.Listen(game::LevelEventKind::ProductMade, cutting, [&](const game::LevelEvent& e) { made.push_back(e); });
    cutting.InWorking(true, nullptr);
    making.InWorking(true, nullptr);

    auto heard = [&](game::ItemKind kind) {
        return static_cast<std::size_t>(
            std::count_if(made.begin(), made.end(), [kind](const game::LevelEvent& e) { return e.item == kind; }));
    };
    // Stepping one frame at a time matters: an event sent a frame early or late breaks the
    // equalities, while a check at the end would miss it. The loop stops at the second cut product
    // or after 15 s.
    for (int frame = 0; frame < static_cast<int>(15.0 / kFrame) && Out(cutting).curcount < 2; ++frame) {
        Run(kFrame);
        // A cut product is counted on its shelf when made; a dish leaves for the belts.
        ASSERT_EQ(heard(game::ItemKind::鱼片), static_cast<std::size_t>(Out(cutting).curcount)) << "frame " << frame;
        ASSERT_EQ(heard(game::ItemKind::寿司_A), Named("寿司_A").size()) << "frame " << frame;
        ASSERT_EQ(level.PendingEvents(), 0u) << "every event of a frame goes out within it";
    }
    ASSERT_EQ(Out(cutting).curcount, 2);
    ASSERT_EQ(heard(game::ItemKind::寿司_A), 1u);
    for (const game::LevelEvent& e : made) {
        // The two stations make different kinds, so the item alone tells which one must be the
        // source.
        const game::Station& by = e.item == game::ItemKind::鱼片 ? cutting : making;
        EXPECT_EQ(e.source, by.Id());
        EXPECT_EQ(e.amount, by.厨师制作品质) << "its portions";
    }
}

TEST_F(Cooking, RunningOutStopsTheWorkerUntilEveryShelfHasAnItemAgain) {
    // A single portion makes the shelf run dry with the first product.
    prefs->SetInt("cut1need0", 1);
    prefs->SetInt("haveCraft" + Cutting().savestr, 1);
    StartLevel();
    game::Station& station = Build(Cutting());
    game::CraftAI& worker = *station.craftAI;
    engine::Animator& anim = *worker.anim;
    RunUntil([&] { return worker.working; });
    EXPECT_TRUE(anim.GetBool("Cut"));
    EXPECT_TRUE(worker.dao->ActiveSelf());
    EXPECT_FALSE(station.刀->ActiveSelf()) << "the station's knife is in the worker's hand";
    EXPECT_FALSE(station.无食材感叹号->ActiveSelf());

    RunUntil([&] { return !Named("鱼片").empty(); }, 10.0);
    Run(2 * kFrame);
    EXPECT_FALSE(worker.working);
    EXPECT_FALSE(anim.GetBool("Cut"));
    EXPECT_FALSE(worker.dao->ActiveSelf());
    EXPECT_FALSE(worker.ganmianhzang->ActiveSelf());
    EXPECT_TRUE(station.刀->ActiveSelf());
    EXPECT_TRUE(station.无食材感叹号->ActiveSelf()) << "nothing to do: the warning shows";

    Run(3.0);
    EXPECT_TRUE(station.无食材感叹号->ActiveSelf());
    Shelf(station, 0).PutOnOne(&Spawn("Food/三文鱼"), true);
    Run(2 * kFrame);
    EXPECT_TRUE(worker.working) << "it resumes by itself";
    EXPECT_FALSE(station.无食材感叹号->ActiveSelf());
    // Two frames after restocking, the gathering may still be running or already be complete;
    // either one proves that a new cycle has begun.
    EXPECT_TRUE(station.备菜完成 || station.putfood);
}

TEST_F(Cooking, AFullCuttingOutputStopsTheStationUntilAProductIsTaken) {
    prefs->SetInt("cut1need0", 6);
    prefs->SetInt("haveCraft" + Cutting().savestr, 1);
    StartLevel();
    // The limit goes in through tune, so it is in place before Init. The third product would be
    // the first one without a place.
    game::Station& station = Build(Cutting(), [](game::Station& s) { s.输出限制 = 2; });
    game::StationLink& in = Shelf(station, 0);
    game::StationLink& out = Out(station);
    ASSERT_GT(RunUntil([&] { return out.curcount == 2; }), 0.0);

    // 10 s would be enough for two more 5 s cycles, so unchanged counts mean the station really
    // stopped: 6 stored minus 2 used leaves 4.
    Run(10.0);
    EXPECT_EQ(out.curcount, 2);
    EXPECT_EQ(in.curcount, 4) << "nothing is taken off the shelves while the output is full";
    EXPECT_EQ(prefs->GetInt("cut1need0"), 4);
    EXPECT_FALSE(station.备菜完成);
    EXPECT_EQ(Named("鱼片").size(), 2u) << "no product is left lying at the board";
    EXPECT_FALSE(station.CanWork());
    EXPECT_FALSE(station.craftAI->working);
    EXPECT_TRUE(station.无食材感叹号->ActiveSelf());

    ASSERT_NE(out.GivePlayerWhatIHave(), nullptr);
    Run(2 * kFrame);
    EXPECT_TRUE(station.craftAI->working) << "a free place lets the worker go on";
    // The wait starts after the 2 frames already run, so it can come out slightly under 5 s; the
    // tolerance of 3 frames covers that.
    EXPECT_NEAR(RunUntil([&] { return out.curcount == 2; }), 5.0, 3 * kFrame);
    EXPECT_EQ(in.curcount, 3);
    // Two on the shelf plus the one handed out, which still exists in the scene.
    EXPECT_EQ(Named("鱼片").size(), 3u);
}

TEST_F(Cooking, AChopSquashesTheFoodAndTheWorkersSplashIsSilent) {
    prefs->SetInt("cut1need0", 3);
    StartLevel();
    game::Station& station = Build(Cutting());
    station.ShakeFoodByCutting(false);
    EXPECT_TRUE(Named("Splash").empty()) << "nothing on the board, nothing to chop";

    station.InWorking(true, nullptr);
    RunUntil([&] { return station.备菜完成; });
    Run(0.5);  // the ingredients have landed and settled
    for (bool ai : {false, true}) {
        SCOPED_TRACE(ai);
        station.ShakeFoodByCutting(ai);
        // A pass lasts about 0.175 s and a splash 2 s, so the first splash is still there in the
        // second pass; back() takes the later one.
        engine::GameObject& splash = *Named("Splash").back();
        EXPECT_EQ(splash.GetTransform().Parent(), &station.GetTransform());
        EXPECT_NEAR(glm::distance(splash.GetTransform().Position(), station.案板位置->GetTransform().Position()), 0.0f,
                    1e-4f);
        EXPECT_EQ(splash.GetComponent<engine::AudioSource>()->Enabled(), !ai);
        // 9 frames are 0.075 s, just before the squash reaches its lowest point. The 0.1 s after
        // that covers the return to full height.
        Run(9 * kFrame);  // the squash takes 0.08 s
        EXPECT_NEAR(station.当前准备食物->GetTransform().LocalScale().y, 0.6f, 0.01f);
        Run(0.1);
        // By the end of the second pass only about 0.85 s of the 5 s of cooking have gone by, so
        // 当前准备食物 is still on the board.
        EXPECT_NEAR(station.当前准备食物->GetTransform().LocalScale().y, 1.0f, 1e-4f);
    }
    Run(2.0);
    EXPECT_TRUE(Named("Splash").empty()) << "splashes are removed after 2 s";
}

}  // namespace
