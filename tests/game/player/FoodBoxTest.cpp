// Ingredient boxes and the box walk-in rules: the lid, the sample, the items
// handed out one by one up to the carrying limit, and nothing while walking.

#include <vector>

#include "PlayerFixture.h"
#include "engine/scene/Scene.h"
#include "game/core/Item.h"
#include "game/player/FoodBox.h"

namespace playertest {
namespace {

// Moves the avatar into, out of and through two boxes and follows the lid, the sample and the
// items created. Standing in a box opens it and starts a pick: an item appears above the box,
// waits, flies to the hand, and only then may the next one start, until the player's limit is
// reached. inloading and curPickFood mark a pick in progress. Tests tell the boxes' samples from
// handed-out items with Loose, which goes by the parent's name.
class Boxes : public PlayerScene {
protected:
    Boxes() { RunSeconds(1.1); }  // the game manager's first refresh: carrying limit 5

    game::FoodBox& Box(std::string_view name) { return *Find(name).GetComponent<game::FoodBox>(); }
    float LidZ(std::string_view box) {
        return Find(box).GetTransform().Find("Lid")->LocalEulerAngles().z;
    }
    /// Food items of this name that are not the boxes' samples.
    std::vector<engine::GameObject*> Loose(std::string_view name) {
        // Counts items waiting above a box, in the air and in the hand alike, so the number does
        // not change when one lands. Samples are left out because their parent is named "Put".
        std::vector<engine::GameObject*> out;
        for (const auto& o : Scene().Objects())
            if (o->Name() == name && !o->IsDestroying() && o->GetComponent<game::Item>() &&
                !(o->GetTransform().Parent() && o->GetTransform().Parent()->GetObject().Name() == "Put"))
                out.push_back(o.get());
        return out;
    }
};

TEST_F(Boxes, ShowTheirItemAndHandOutFreshOnesAboveThemselves) {
    struct Case {
        const char* box;
        const char* item;
        game::ItemKind type;
    } cases[] = {{"SalmonBox", "三文鱼", game::ItemKind::三文鱼}, {"NoriBox", "紫菜", game::ItemKind::紫菜}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        engine::Transform& put = *Find(c.box).GetTransform().Find("Put");
        ASSERT_EQ(put.ChildCount(), 1u);
        EXPECT_EQ(put.Child(0)->GetObject().GetComponent<game::Item>()->type, c.type);
        EXPECT_EQ(put.Child(0)->LocalPosition(), glm::vec3(0.0f));

        engine::GameObject* fresh = Box(c.box).GetOneFood();
        ASSERT_NE(fresh, nullptr);
        // With no parent the item is neither a second sample under Put nor tied to the box.
        EXPECT_EQ(fresh->GetTransform().Parent(), nullptr);
        EXPECT_EQ(fresh->GetComponent<game::Item>()->type, c.type);
        EXPECT_NEAR(glm::distance(fresh->GetTransform().Position(),
                                  Find(c.box).GetTransform().Position() + glm::vec3(0, 1, 0)),
                    0.0f, 1e-6f);
    }
}

TEST_F(Boxes, LidOpensOnceWhileStoodInAndClosesOnLeaving) {
    WalkToX(5.0f);
    RunSeconds(0.5);
    EXPECT_TRUE(Box("SalmonBox")._open);
    for (int i = 0; i < 20; ++i) {
        runtime.Frame(kFrame);
        // Each frame spent inside may ask the box to open again. If that restarted the movement,
        // the angle would leave 108 in some of these frames.
        ASSERT_NEAR(LidZ("SalmonBox"), 108.0f, 1e-3f) << "repeated opens must not restart the lid";
    }
    // The display is shrunk to nothing while the lid is open, and gets its 0.8 back on closing.
    EXPECT_NEAR(Find("SalmonBox").GetTransform().Find("Display")->LocalScale().x, 0.0f, 1e-6f);

    WalkToX(2.0f);
    RunSeconds(0.4);
    EXPECT_FALSE(Box("SalmonBox")._open);
    EXPECT_NEAR(LidZ("SalmonBox"), 0.0f, 1e-3f);
    EXPECT_NEAR(Find("SalmonBox").GetTransform().Find("Lid")->LocalScale().y, 1.0f, 1e-5f);
    EXPECT_NEAR(Find("SalmonBox").GetTransform().Find("Display")->LocalScale().x, 0.8f, 1e-5f);
}

TEST_F(Boxes, SteppingIntoTheNextBoxMovesTheOpenLid) {
    WalkToX(5.0f);
    RunSeconds(0.3);
    ASSERT_TRUE(Box("SalmonBox")._open);
    bool bothOpenLonger = false;
    int bothOpenFrames = 0;
    for (int i = 0; i < 600 && AvatarAt().x < 7.0f; ++i) {
        Stick({1, 0});
        runtime.Frame(kFrame);
        // One shared frame is allowed, the second sets the flag. The count is not reset, so two
        // such frames anywhere on the way are enough and the flag then stays set.
        if (Box("SalmonBox")._open && Box("NoriBox")._open) bothOpenLonger = ++bothOpenFrames > 1;
    }
    Release();
    RunSeconds(0.5);
    EXPECT_FALSE(bothOpenLonger) << "the old box closes in the frame after the new one opens";
    EXPECT_FALSE(Box("SalmonBox")._open);
    EXPECT_TRUE(Box("NoriBox")._open) << "re-opened by the next step inside after the exit closed it";
    // The player's current box must be the new one, although the exit from the old one came after
    // the entry.
    EXPECT_EQ(Pick().GetFoodBox(), &Box("NoriBox"));
}

TEST_F(Boxes, WalkingThroughTakesNothingButRefreshesTheLimit) {
    Avatar().GetTransform().SetPosition({3, 0, 0});
    // The player's own limit is still 2 even after the wait in the constructor. Touching a box is
    // what brings it up to 5.
    ASSERT_EQ(Pick().最多拿, 2);
    for (int i = 0; i < 600 && AvatarAt().x < 9.0f; ++i) {
        Stick({1, 0});
        runtime.Frame(kFrame);
    }
    Release();
    // Gives a pick started on the way time to show up before the hand is checked.
    RunSeconds(0.5);
    EXPECT_EQ(Pick().currentCount, 0);
    EXPECT_TRUE(Loose("三文鱼").empty());
    EXPECT_TRUE(Loose("紫菜").empty());
    EXPECT_EQ(Pick().最多拿, 5);
    EXPECT_FALSE(Box("SalmonBox")._open);
}

TEST_F(Boxes, StandingFillsTheHandOneItemAtATimeUpToTheLimit) {
    WalkToX(5.0f);
    // Each item: 0.1 s waiting above the box, 0.2 s in the air, the next only after it landed.
    std::vector<std::uint64_t> created;
    // Items may already have been created during the walk. They are not in created, which is why
    // four entries are enough below.
    std::size_t seen = Loose("三文鱼").size();
    for (int i = 0; i < 300; ++i) {
        runtime.Frame(kFrame);
        const std::size_t loose = Loose("三文鱼").size();
        // The count only grows when the box creates an item, so this frame is the item's creation
        // time.
        if (loose > seen) created.push_back(Scene().FrameCount());
        seen = loose;
        ASSERT_LE(Loose("三文鱼").size(), 5u);
    }
    ASSERT_EQ(seen, 5u);
    ASSERT_GE(created.size(), 4u);
    for (std::size_t i = 1; i < created.size(); ++i) {
        const double gap = static_cast<double>(created[i] - created[i - 1]) * kFrame;
        // 0.1 s of waiting and 0.2 s of flight make 0.3 s, so a shorter gap would mean two picks
        // overlap. The upper bound leaves two frames for starting the next pick.
        EXPECT_GE(gap, 0.3 - 1e-6) << "item " << i;
        EXPECT_LE(gap, 0.3 + 2 * kFrame) << "item " << i;
    }
    EXPECT_EQ(Pick().currentCount, 5);
    for (engine::GameObject* item : Loose("三文鱼"))
        EXPECT_EQ(item->GetTransform().Parent(), &Find("Hold").GetTransform()) << "nothing left above the box";
    EXPECT_TRUE(Find("MaxShow").ActiveSelf());
    // Five items at the normal gap: 5 × 0.15.
    EXPECT_NEAR(Find("MaxShow").GetTransform().LocalPosition().y, 0.75f, 1e-5f);
    EXPECT_FALSE(Pick().inloading);
}

TEST_F(Boxes, AnotherItemLandingDuringABoxPickDoesNotStartASecondPick) {
    WalkToX(5.0f);
    // Wait for a pick whose item still waits above the box.
    for (int i = 0; i < 100 && !(Pick().inloading && Pick().curPickFood &&
                                 Pick().curPickFood->GetTransform().Parent() == nullptr);
         ++i)
        runtime.Frame(kFrame);
    // The loop above also ends when its 100 frames run out, so the state it waited for is
    // confirmed here.
    ASSERT_TRUE(Pick().inloading);
    // A flight time of 0 completes a landing in the middle of the pick. If that landing started
    // another pick, the item already waiting would be left behind above the box.
    Pick().FlyToHand(&Spawn("Food/米饭", AvatarAt()), false, 0.0f);  // lands at once
    RunSeconds(3.0);
    for (engine::GameObject* item : Loose("三文鱼"))
        EXPECT_EQ(item->GetTransform().Parent(), &Find("Hold").GetTransform()) << "an item floats above the box";
    EXPECT_EQ(Pick().currentCount, 5);
    // The rice takes one of the five places, which leaves four for the box.
    EXPECT_EQ(Loose("三文鱼").size(), 4u);
}

}  // namespace
}  // namespace playertest
