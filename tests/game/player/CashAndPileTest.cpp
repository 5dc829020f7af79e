// Cash pickups and set-down piles collected by walking into them.

#include "PlayerFixture.h"
#include "engine/scene/Scene.h"
#include "game/core/Item.h"
#include "game/player/Drop.h"
#include "game/player/Money.h"
#include "tests/game/LevelOf.h"

namespace playertest {
namespace {

// Walks the avatar into bills and set-down piles and checks what reaches the wallet, the hand or
// the back, and when. A loose bill has two paths: normally contact sets canadd and the credit
// follows after a delay, but with 钱背着 set it is credited at contact and moves to the back. A pile
// is collected only by a contact that begins after its tag has become "Drop", so these tests wait
// for the tag before walking in. Waiting loops have a frame cap, so a missing contact fails the
// test instead of hanging it.
class Cash : public PlayerScene {
protected:
    std::int64_t Wallet() { return gametest::LevelOf(Scene()).Save()->MyMoney(); }
};

TEST_F(Cash, ABillIsCreditedOnceAFifthOfASecondAfterContactThenGoes) {
    engine::GameObject& bill = Spawn("Others/money", {2, 0.3f, 0});
    // The bill is destroyed before the test ends, so its end is checked through a Ref and not
    // through the plain reference.
    const engine::Ref<engine::GameObject> ref(bill);
    const std::int64_t start = Wallet();
    const int pulses = VibrationCount();
    Stick({1, 0});
    auto* money = bill.GetComponent<game::Money>();
    int frames = 0;
    while (!money->canadd && frames++ < 240) runtime.Frame(kFrame);
    ASSERT_TRUE(money->canadd) << "the avatar never touched the bill";
    Release();
    // The credit from the first contact is still pending here. This call must neither add a second
    // credit nor restart the delay.
    money->FlyToPlayer(Avatar());  // a second contact before it leaves
    const std::uint64_t contact = Scene().FrameCount();
    while (Wallet() == start && Scene().FrameCount() < contact + 60) runtime.Frame(kFrame);
    EXPECT_NEAR(static_cast<double>(Scene().FrameCount() - contact) * kFrame, 0.15, 1e-6);
    EXPECT_EQ(Wallet(), start + 10);
    // One pulse for the bill, although FlyToPlayer was called again.
    EXPECT_EQ(VibrationCount(), pulses + 1);
    RunSeconds(0.3);
    EXPECT_EQ(Wallet(), start + 10) << "credited once";
    EXPECT_FALSE(ref) << "gone 0.35 s after contact";
}

TEST_F(Cash, WithMoneyOnTheBackABillBecomesABillOnTheBack) {
    Pick().钱背着 = true;
    engine::GameObject& bill = Spawn("Others/money", {1.2f, 0.3f, 0});
    const std::int64_t start = Wallet();
    Stick({1, 0});
    int frames = 0;
    while (Pick().currentCountMoy == 0 && frames++ < 240) runtime.Frame(kFrame);
    Release();
    ASSERT_EQ(Pick().currentCountMoy, 1);
    // Checked in the frame where the count first becomes 1, so a delayed credit would fail here.
    EXPECT_EQ(Wallet(), start + 10) << "credited at contact";
    RunSeconds(1.0);
    // The very object that lay on the floor is moved to the back; it is not replaced by a new one.
    EXPECT_EQ(bill.GetTransform().Parent(), &Find("Back").GetTransform());
    EXPECT_EQ(bill.Tag(), "Untagged");
    EXPECT_FALSE(bill.GetComponent<game::Money>()->canadd) << "it never flies off";
    // The first bill takes row 0 of column 0, which is the origin of Back.
    EXPECT_NEAR(glm::distance(bill.GetTransform().LocalPosition(), glm::vec3(0.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(Wallet(), start + 10);
}

class Piles : public PlayerScene {
protected:
    /// A set-down pile holding items of these names, where the avatar is not.
    engine::GameObject& Pile(const glm::vec3& at, std::initializer_list<const char*> names) {
        engine::GameObject& pile = Spawn("Others/丢弃", at);
        float y = 0.0f;
        for (const char* n : names) {
            // Items sit 0.15 apart, the first at 0.15. They join the pile in the order of names,
            // and that order later becomes the order in the hand.
            engine::GameObject& item = Spawn(std::string("Food/") + n, at + glm::vec3(0, y += 0.15f, 0));
            item.GetTransform().SetParent(&pile.GetTransform(), true);
        }
        return pile;
    }
};

TEST_F(Piles, AreTaggedForCollectingHalfASecondAfterTheyAppear) {
    engine::GameObject& pile = Pile({0, 0, 0}, {"三文鱼", "米饭"});  // right where the avatar stands
    const std::string tag = pile.Tag();
    runtime.Frame(kFrame);  // the pile's first activation
    // Together with the frame above this makes exactly 0.5 s, the last moment at which the old tag
    // must still be there.
    RunSeconds(0.5 - kFrame);
    EXPECT_EQ(pile.Tag(), tag);
    runtime.Frame(kFrame);
    EXPECT_EQ(pile.Tag(), "Drop");
    RunSeconds(0.5);
    EXPECT_EQ(pile.GetTransform().ChildCount(), 2u) << "a contact that began before the tag does not collect";
    EXPECT_EQ(Pick().currentCount, 0);

    // Leaving ends the old contact, so the way back starts a new one, this time with the tag in
    // place.
    WalkToX(-3.0f);
    WalkToX(0.0f);
    RunSeconds(0.3);
    EXPECT_EQ(Pick().currentCount, 2);
    EXPECT_EQ(Find("Hold").GetTransform().ChildCount(), 2u + 1u) << "both items and the full marker";
}

TEST_F(Piles, WalkingIntoOneBringsTheWholePileBackWhateverTheLimit) {
    engine::GameObject& pile = Pile({3, 0, 0}, {"紫菜", "三文鱼", "米饭"});
    const engine::Ref<engine::GameObject> ref(pile);
    // Longer than the 0.5 s before tagging, so the pile can be collected when the avatar arrives.
    RunSeconds(0.6);
    // A limit below the pile's three items shows that collecting a pile ignores it.
    Pick().最多拿 = 1;
    WalkToX(3.0f);
    RunSeconds(0.3);
    EXPECT_FALSE(ref) << "the pile is destroyed once collected";
    ASSERT_EQ(Pick().itemList.size(), 3u);
    EXPECT_EQ(game::NameOf(Pick().itemList[0]->type), "紫菜");
    EXPECT_EQ(game::NameOf(Pick().itemList[2]->type), "米饭");
    // 紫菜 adds 0.25 and 三文鱼 0.15, so the third item lies at 0.40.
    EXPECT_NEAR(Pick().itemList[2]->GetTransform().LocalPosition().y, 0.40f, 1e-5f);
    EXPECT_TRUE(Pick().hold);
}

}  // namespace
}  // namespace playertest
