// The hand stack (heights, lowest-match lookup, re-laying, the full marker)
// and the bills on the back (columns, spending).

#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "engine/scene/Scene.h"
#include "game/core/Item.h"
#include "tests/game/LevelOf.h"

namespace playertest {
namespace {

// Fills the hand through FlyToHand and the back through SpawnToBack, then checks local heights,
// list contents and counters once the flights have landed. Carry returns the spawned objects in
// the order of their names, so an index into its result is also the expected place in the stack.
// The hand tests take an item away as a shelf does: GetItemByStr remembers an index, the test
// erases that entry, and UpdateHeight closes the gap, in that order. The back tests remove bills
// either directly with SpendOneMoney or through the wallet's UpdateMoney.
class CarryStack : public PlayerScene {
protected:
    /// Throws items of these names into the hand and lets them land.
    std::vector<engine::GameObject*> Carry(const std::vector<std::string>& names) {
        std::vector<engine::GameObject*> items;
        for (const std::string& n : names) {
            items.push_back(&Spawn("Food/" + n, AvatarAt() + glm::vec3(0, 0, 2)));
            Pick().FlyToHand(items.back(), false, 0.15f);
        }
        // The flights all start in the same frame and last 0.15 s, so after 0.4 s the heights are
        // final.
        RunSeconds(0.4);
        return items;
    }
    // Local to the parent, so for a landed item this is its height within the stack, not in the
    // world.
    static float Height(const engine::GameObject* o) { return o->GetTransform().LocalPosition().y; }
    std::vector<std::string> HandNames() {
        std::vector<std::string> names;
        for (auto& item : Pick().itemList) names.emplace_back(game::NameOf(item->type));
        return names;
    }
};

// One stack from bottom to top: heights[i] belongs to names[i], so both lists need the same
// length. next is where a further item would go.
struct StackCase {
    std::vector<std::string> names;
    std::vector<float> heights;
    float next;
};

class StackHeights : public CarryStack, public testing::WithParamInterface<StackCase> {};

TEST_P(StackHeights, BulkyItemsTakeTheBigGap) {
    const StackCase& c = GetParam();
    const auto items = Carry(c.names);
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_NEAR(Height(items[i]), c.heights[i], 1e-5f) << "item " << i;
    EXPECT_NEAR(Pick().curHeight, c.next, 1e-5f);
    EXPECT_EQ(Pick().currentCount, static_cast<int>(c.names.size()));
    EXPECT_EQ(Pick().hold, !c.names.empty());
}

// The gap above an item depends on that item: 0.25 for 紫菜, 0.15 for the others here. The first
// stack puts 紫菜 on top at 0.45, so the next place is 0.45 + 0.25 = 0.70. In the second, two 紫菜
// lift the rice to 0.50 and the next place is 0.65. The empty case pins height 0 and hold false.
INSTANTIATE_TEST_SUITE_P(Stacks, StackHeights,
                         testing::Values(StackCase{{"三文鱼", "米饭", "三文鱼", "紫菜"}, {0, 0.15f, 0.30f, 0.45f}, 0.70f},
                                         StackCase{{"紫菜", "紫菜", "米饭"}, {0, 0.25f, 0.50f}, 0.65f},
                                         StackCase{{}, {}, 0.0f}));

TEST_F(CarryStack, TheLowestMatchIsHandedOverAndTheRestIsReLaid) {
    const auto items = Carry({"三文鱼", "米饭", "米饭"});
    engine::GameObject* rice = Pick().GetItemByStr("米饭");
    // Rice lies at indexes 1 and 2, and the lookup must stop at the lower one.
    EXPECT_EQ(rice, items[1]);
    EXPECT_EQ(Pick().当前选中物品idx, 1);
    // The erase below still uses the index remembered for the rice, so DoIHaveIt must not change
    // it, not even for a name that is missing.
    EXPECT_TRUE(Pick().DoIHaveIt("三文鱼"));
    EXPECT_FALSE(Pick().DoIHaveIt("寿司_A"));

    // A shelf takes it: out of the list, then the stack closes up.
    Pick().itemList.erase(Pick().itemList.begin() + Pick().当前选中物品idx);
    // Without this call items[2] would stay at 0.30 over an empty place, and curHeight would stay
    // at 0.45.
    Pick().UpdateHeight();
    EXPECT_EQ(HandNames(), (std::vector<std::string>{"三文鱼", "米饭"}));
    EXPECT_NEAR(Height(items[0]), 0.0f, 1e-6f);
    EXPECT_NEAR(Height(items[2]), 0.15f, 1e-6f);
    EXPECT_NEAR(Pick().curHeight, 0.30f, 1e-6f);

    // A name not carried: none, no remembered index, and re-laying does nothing.
    items[2]->GetTransform().SetLocalPosition({0, 9, 0});
    EXPECT_EQ(Pick().GetItemByStr("鱿鱼"), nullptr);
    EXPECT_EQ(Pick().当前选中物品idx, -1);
    // No layout gives a height of 9, so finding it unchanged afterwards proves that index -1 makes
    // this call leave the items alone.
    Pick().UpdateHeight();
    EXPECT_EQ(Height(items[2]), 9.0f);
}

TEST_F(CarryStack, AnItemInFlightWhenOneBelowLeavesLandsInItsNewPlace) {
    const auto items = Carry({"米饭", "三文鱼", "三文鱼"});
    engine::GameObject& late = Spawn("Food/三文鱼", AvatarAt() + glm::vec3(0, 0, 2));
    // Three items of 0.15 lie below at launch, so the flight starts out towards 0.45. Once the
    // rice is gone only two are left, and it has to land at 0.30.
    Pick().FlyToHand(&late, false, 0.3f);
    Frames(6);
    Pick().GetItemByStr("米饭");  // a shelf takes the bottom item while the last one flies
    Pick().itemList.erase(Pick().itemList.begin() + Pick().当前选中物品idx);
    Pick().UpdateHeight();
    RunSeconds(0.5);
    EXPECT_NEAR(Height(items[1]), 0.0f, 1e-6f);
    EXPECT_NEAR(Height(items[2]), 0.15f, 1e-6f);
    EXPECT_NEAR(Height(&late), 0.30f, 1e-6f);
    EXPECT_NEAR(Pick().curHeight, 0.45f, 1e-6f) << "the next item goes on top, not into the last one";
}

TEST_F(CarryStack, FullMarkerSitsAboveAFullStackAtTheNormalGap) {
    engine::GameObject& marker = Find("MaxShow");
    Pick().最多拿 = 5;
    Carry({"紫菜", "三文鱼", "紫菜", "米饭"});
    EXPECT_FALSE(marker.ActiveSelf());
    Carry({"三文鱼"});
    EXPECT_TRUE(marker.ActiveSelf());
    // The marker counts items, not their real gaps: 5 × 0.15 = 0.75, while this stack is really
    // 0.25 + 0.15 + 0.25 + 0.15 + 0.15 = 0.95 high.
    EXPECT_NEAR(marker.GetTransform().LocalPosition().y, 0.75f, 1e-5f) << "bulky items do not raise it";
    Pick().FlyToHand(nullptr, false, 0.15f);
    EXPECT_TRUE(marker.ActiveSelf()) << "no item still refreshes the marker";
}

TEST_F(CarryStack, BillsStackInColumnsOnTheBack) {
    // Each count is two full columns plus one bill, so the last bill opens a third column: 41 = 2
    // × 20 + 1, 7 = 2 × 3 + 1, 3 = 2 × 1 + 1.
    struct Case {
        int gao, bills;
    } cases[] = {{20, 41}, {3, 7}, {1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gao " << c.gao);
        // The objects, the list and the counter are reset together, because the next case counts
        // its bills from zero. The frame that follows lets the destruction finish.
        for (auto& b : Pick().moyCarryList) Scene().Destroy(*b);
        Pick().moyCarryList.clear();
        Pick().currentCountMoy = 0;
        runtime.Frame(kFrame);
        Pick().gao = c.gao;
        for (int i = 0; i < c.bills; ++i) Pick().SpawnToBack();
        ASSERT_EQ(Pick().currentCountMoy, c.bills);
        for (int n = 0; n < c.bills; ++n) {
            engine::Transform& t = Pick().moyCarryList[n]->GetTransform();
            // gao is the number of bills in a column. With gao 3, bill 5 is in row 2 of column 1,
            // which gives y 0.26 and z -0.23.
            const glm::vec3 expected{0, static_cast<float>(n % c.gao) * 0.13f, static_cast<float>(n / c.gao) * -0.23f};
            EXPECT_NEAR(glm::distance(t.LocalPosition(), expected), 0.0f, 1e-5f) << "bill " << n;
            EXPECT_EQ(t.Parent(), &Find("Back").GetTransform());
            EXPECT_NEAR(t.LocalScale().x, 0.8f, 1e-6f);
            EXPECT_NEAR(t.LocalEulerAngles().y, 90.0f, 1e-3f);
        }
    }
}

TEST_F(CarryStack, SpendingRemovesBillsNewestFirst) {
    for (int i = 0; i < 4; ++i) Pick().SpawnToBack();
    // Both references are taken before any spending, since the list drops its entries. A Ref tests
    // false once its object is gone.
    const engine::Ref<engine::GameObject> oldest = Pick().moyCarryList.front();
    const engine::Ref<engine::GameObject> newest = Pick().moyCarryList.back();
    // The cases run in order on the same four bills. Zero and negative amounts remove nothing,
    // spending 5 with 3 left empties the back, and spending from an empty back stays at 0.
    struct Case {
        int spend, left;
    } cases[] = {{0, 4}, {-2, 4}, {1, 3}, {5, 0}, {1, 0}};
    for (const Case& c : cases) {
        Pick().SpendOneMoney(c.spend);
        EXPECT_EQ(Pick().currentCountMoy, c.left) << "spend " << c.spend;
        EXPECT_EQ(Pick().moyCarryList.size(), static_cast<std::size_t>(c.left));
        runtime.Frame(kFrame);
        if (c.left == 3) {
            EXPECT_FALSE(newest) << "the newest bill goes first";
            EXPECT_TRUE(oldest);
        }
    }
}

TEST_F(CarryStack, TheWalletMirrorsItselfOnTheBack) {
    Game().钱背着 = true;
    Pick().钱背着 = true;
    game::SaveManager& wallet = *gametest::LevelOf(Scene()).Save();
    for (int i = 0; i < 40; ++i) Pick().SpawnToBack();
    wallet.UpdateMoney(300);
    // One bill stands for ten, and the amount is rounded to the nearest ten with halves going up:
    // 25 removes 3, 24 removes 2, 5 removes 1 and 4 none. The cases remove 9 bills in all, so the
    // 40 on the back do not run out.
    struct Case {
        std::int64_t amount;
        int removed;
    } cases[] = {{-25, 3}, {-24, 2}, {-4, 0}, {-15, 2}, {-14, 1}, {-5, 1}};
    for (const Case& c : cases) {
        const int before = Pick().currentCountMoy;
        wallet.UpdateMoney(c.amount);
        EXPECT_EQ(before - Pick().currentCountMoy, c.removed) << "spending " << -c.amount;
    }
    const int before = Pick().currentCountMoy;
    // One more than the wallet holds, the smallest amount it has to refuse.
    wallet.UpdateMoney(-wallet.MyMoney() - 1);
    EXPECT_EQ(Pick().currentCountMoy, before) << "a refused spend removes no bill";
}

}  // namespace
}  // namespace playertest
