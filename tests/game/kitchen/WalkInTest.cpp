// The avatar, steered with the joystick, at the kitchen: filling an input
// shelf, emptying an output shelf, and working stations until they run out.

#include <algorithm>
#include <map>

#include "engine/anim/Animator.h"
#include "engine/scene/Transform.h"
#include "game/core/GameManager.h"
#include "game/core/Item.h"
#include "game/player/Drop.h"
#include "game/player/FoodBox.h"
#include "tests/game/kitchen/KitchenFixture.h"

namespace {

using kitchentest::Cutting;
using kitchentest::KitchenScene;
using kitchentest::StationData;

// The cutting station at the origin: its input shelf at (-3, 1.5), reached from
// z = 0; its output shelf at (3, 1.5); its work trigger around (0, -1).
constexpr float kInputX = -3.0f, kOutputX = 3.0f, kShelfFrontZ = 0.0f;
constexpr float kWorkZ = -1.0f;

class WalkIn : public KitchenScene {
protected:
    /// Puts a new item of `name` into the avatar's hand, as a box would.
    engine::GameObject& Hand(const std::string& name) {
        engine::GameObject& item = Spawn("Food/" + name);
        item.GetTransform().SetPosition(Avatar().GetTransform().Position());
        Pick().FlyToHand(&item, false, 0.15f);
        return item;
    }
    bool Working() { return Pick().InDrop(); }
    /// The most items the hands take now (a box gives none beyond it).
    int HandCapacity() { return Scene().FindObjectOfType<game::GameManager>()->最多徒手搬运; }
    /// Set-down piles lying about, and the items in them.
    std::vector<game::Drop*> Piles() {
        std::vector<game::Drop*> piles;
        Scene().FindObjectsOfType(piles);
        return piles;
    }
    std::size_t ItemsIn(const game::Drop& pile) { return pile.GetTransform().ChildCount(); }
};

TEST_F(WalkIn, AnInputShelfTakesTheLowestMatchingItemUntilNoneIsLeft) {
    prefs->SetInt("cut1need0", 0);
    StartLevel();
    StationData d = Cutting();
    d.needs = {"米饭"};
    game::Station& station = Build(d);
    game::StationLink& shelf = Shelf(station, 0);
    engine::GameObject& salmon = Hand("三文鱼");
    engine::GameObject& lowerRice = Hand("米饭");
    engine::GameObject& upperRice = Hand("米饭");
    Run(0.3);

    WalkTo(kInputX, kShelfFrontZ);
    Run(1.0);
    ASSERT_EQ(shelf.curItemList.size(), 2u);
    EXPECT_EQ(shelf.curItemList[0].Get(), &lowerRice) << "the lowest match goes first";
    EXPECT_EQ(shelf.curItemList[1].Get(), &upperRice);
    EXPECT_EQ(prefs->GetInt("cut1need0"), 2);
    EXPECT_FALSE(shelf.infoUI->ActiveSelf());
    ASSERT_EQ(Pick().itemList.size(), 1u) << "the salmon stays in the hand";
    EXPECT_EQ(&Pick().itemList[0]->GetObject(), &salmon);
    EXPECT_FALSE(Pick().fillstation) << "filling stops once the rice is used up";
}

TEST_F(WalkIn, AnOutputShelfGivesUntilTheStackIsFullCountingItemsInFlight) {
    prefs->SetInt("cut1need0", 0);
    prefs->SetInt("cut1out0", 5);
    StartLevel();
    game::Station& station = Build(Cutting());
    game::StationLink& out = Out(station);
    Hand("三文鱼");
    Run(0.3);
    ASSERT_EQ(Pick().最多拿, 3);
    const std::size_t soundsBefore = Sounds().CountOf("shiqu");
    const std::size_t pulsesBefore = Pulses().Pulses().size();

    WalkTo(kOutputX, kShelfFrontZ);
    RunUntil([&] { return Pick().currentCount == 3; }, 2.0);
    EXPECT_EQ(out.curcount, 3) << "two taken: one item was already in the hand";
    Run(1.0);
    EXPECT_EQ(out.curcount, 3) << "a full stack takes no more";
    EXPECT_EQ(prefs->GetInt("cut1out0"), 3);
    EXPECT_EQ(Pick().currentCount, 3);

    // Each take sounds the pick-up cue twice and pulses twice, in one frame.
    std::map<std::uint64_t, int> cuesByFrame, pulsesByFrame;
    for (const auto& play : Sounds().Plays())
        if (play.ClipName() == "shiqu") ++cuesByFrame[play.frame];
    for (std::size_t i = pulsesBefore; i < Pulses().Pulses().size(); ++i) ++pulsesByFrame[Pulses().Pulses()[i].frame];
    EXPECT_EQ(Sounds().CountOf("shiqu") - soundsBefore, 4u);
    EXPECT_EQ(cuesByFrame.size(), 2u);
    for (const auto& [frame, n] : cuesByFrame) {
        EXPECT_EQ(n, 2) << "frame " << frame;
        EXPECT_EQ(pulsesByFrame[frame], 2) << "frame " << frame;
    }
}

TEST_F(WalkIn, ACompletionWithAnEmptyShelfEndsThePlayersWork) {
    prefs->SetInt("cut1need0", 1);
    StartLevel();
    game::Station& station = Build(Cutting());
    engine::Animator& anim = *Avatar().GetComponent<engine::Animator>();

    WalkTo(0.0f, kWorkZ);
    ASSERT_TRUE(Working());
    EXPECT_TRUE(station.inRange);
    EXPECT_TRUE(anim.GetBool("Cut"));
    EXPECT_TRUE(Pick().kniefObj->ActiveSelf()) << "the knife at a cutting station";
    EXPECT_FALSE(station.刀->ActiveSelf());

    ASSERT_GT(RunUntil([&] { return Out(station).curcount == 1; }, 6.0), 4.5);
    Run(kFrame);
    EXPECT_FALSE(Working());
    EXPECT_FALSE(station.inRange);
    EXPECT_FALSE(anim.GetBool("Cut"));
    EXPECT_FALSE(Pick().kniefObj->ActiveSelf());
    Run(1.0);
    EXPECT_FALSE(Working()) << "a station that cannot work does not take the player back";
}

TEST_F(WalkIn, AStationRunningOutReleasesOnlyThePlayerWorkingIt) {
    prefs->SetInt("cut1need0", 2);
    prefs->SetInt("cut2need0", 20);
    StartLevel();
    game::Station& first = Build(Cutting());
    StationData d = Cutting();
    d.savestr = "cut2";
    d.position = {10, 0, 0};
    game::Station& second = Build(d);

    // The player works the first station for a while, then leaves it to a hired worker.
    WalkTo(0.0f, kWorkZ);
    ASSERT_TRUE(Working());
    Run(1.0);
    WalkTo(0.0f, -4.0f);
    ASSERT_FALSE(Working());
    first.刷新雇用厨师();

    WalkTo(10.0f, kWorkZ);
    ASSERT_TRUE(Working());
    ASSERT_EQ(Pick().station.Get(), &second);
    // Checked every frame: a released player would step back into work at the next
    // physics step, so only the frame of the release shows it.
    bool interrupted = false;
    ASSERT_GT(RunUntil([&] {
                  interrupted |= !Working();
                  return Out(first).curcount == 2 && !first.CanWork();
              },
              20.0),
              0.0);
    Run(0.5);
    EXPECT_FALSE(first.craftAI->working) << "the worker used up the first station";
    EXPECT_FALSE(interrupted) << "the player at the other station goes on";
    EXPECT_TRUE(Working());
    EXPECT_EQ(Pick().station.Get(), &second);
    EXPECT_TRUE(second.inRange);
}

// Hands full of what no shelf takes: no box gives more, so the salmon the station
// lacks could never be fetched. A station the player cannot work (its worker has it,
// or it has nothing to work with) takes such a stack off his hands when he stands
// there; any other stack stays in the hand, as at a station he can work but does not.
TEST_F(WalkIn, AtAStationThePlayerCannotWorkOnlyAStackNoShelfTakesIsSetDown) {
    struct Case {
        const char* what;
        bool worker;
        int salmonOnShelf;
        int slices;  ///< 鱼片 in the hand (no shelf here takes them); -1: as many as the hands take
        int salmon;  ///< 三文鱼 in the hand, which the input shelf takes while it has room
        bool setDown;
    } cases[] = {
        {"full of slices, worker waiting for salmon", true, 0, -1, 0, true},
        {"full of slices, no worker, no salmon", false, 0, -1, 0, true},
        {"full of slices, worker cutting", true, 4, -1, 0, true},
        {"one short of full", true, 0, 3, 0, false},
        {"full, one of them for the shelf", true, 0, -1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs->DeleteAll();
        prefs->SetInt("cut1need0", c.salmonOnShelf);
        prefs->SetInt("haveCraft" + Cutting().savestr, c.worker ? 1 : 0);
        StartLevel();
        game::Station& station = Build(Cutting());
        Run(0.3);
        const int full = HandCapacity();
        ASSERT_GT(full, 1);
        const int slices = c.slices < 0 ? full - c.salmon : c.slices;
        for (int i = 0; i < slices; ++i) Hand("鱼片");
        for (int i = 0; i < c.salmon; ++i) Hand("三文鱼");
        Run(0.3);
        const int carried = slices + c.salmon;

        WalkTo(0.0f, kWorkZ);
        Run(0.5);
        EXPECT_FALSE(Working());
        EXPECT_FALSE(station.inRange);
        const std::vector<game::Drop*> piles = Piles();
        if (c.setDown) {
            EXPECT_EQ(Pick().currentCount, 0);
            EXPECT_TRUE(Pick().itemList.empty());
            EXPECT_EQ(piles.size(), 1u);
            if (!piles.empty()) {
                EXPECT_EQ(ItemsIn(*piles[0]), static_cast<std::size_t>(carried));
            }
        } else {
            EXPECT_EQ(Pick().currentCount, carried);
            EXPECT_TRUE(piles.empty());
        }
    }
}

// The stuck state and its end, as a player lives it: the worker waits for salmon, the
// hands are full of slices, the salmon box gives nothing. Standing at the station sets
// the slices down; then the box gives, the shelf is stocked, the worker cuts again,
// and walking into the pile brings the slices back.
TEST_F(WalkIn, FullHandsSetDownAtAHiredStationLetTheMissingIngredientBeFetched) {
    prefs->SetInt("cut1need0", 0);
    prefs->SetInt("haveCraft" + Cutting().savestr, 1);
    StartLevel();
    game::Station& station = Build(Cutting());
    engine::GameObject& box = Spawn("Kitchen/box");
    box.GetTransform().SetPosition({-6.0f, 0.0f, -4.0f});
    Run(0.3);
    const int full = HandCapacity();
    for (int i = 0; i < full; ++i) Hand("鱼片");
    Run(0.3);

    WalkTo(-6.0f, -4.0f);
    Run(1.0);
    EXPECT_EQ(Pick().currentCount, full) << "full hands: the box gives nothing";
    EXPECT_FALSE(Pick().DoIHaveIt("三文鱼"));

    WalkTo(0.0f, kWorkZ);
    Run(0.5);
    ASSERT_EQ(Pick().currentCount, 0) << "the slices are set down at the hired station";
    ASSERT_EQ(Piles().size(), 1u);
    const glm::vec3 pile = Piles()[0]->GetTransform().Position();

    WalkTo(-6.0f, -4.0f);
    ASSERT_GT(RunUntil([&] { return Pick().currentCount >= 3; }, 3.0), 0.0) << "the box gives again";
    WalkTo(kInputX, kShelfFrontZ);
    Run(1.0);
    EXPECT_GE(Shelf(station, 0).curcount, 2);
    EXPECT_GT(RunUntil([&] { return Out(station).curcount >= 1; }, 10.0), 0.0) << "the worker cuts again";

    WalkTo(pile.x, pile.z);
    Run(0.3);
    EXPECT_TRUE(Piles().empty());
    EXPECT_GE(Pick().currentCount, full) << "the slices come back";
}

}  // namespace
