// The upgrade zones and their panels: prices by chef index, the last step,
// purchases and refusals, and the toast.

#include "tests/game/progression/ProgressionFixture.h"
#include "tests/game/LevelOf.h"

namespace progressiontest {
namespace {

// Opens panels by walking the avatar into their zones and reads titles, prices and steps from the
// scene, so zone, panel and row are tested together.
class Panels : public ProgressionScene {
protected:
    /// Level 1 with both chef stations restored and every system open.
    void OpenLevel(std::int64_t wallet) {
        // Neither station gets a worker key, so hiring starts at "0/2".
        prefs->SetInt("cutsort", 1);
        prefs->SetInt("makesort", 1);
        for (const char* s : {"cut1", "make1", "make2"}) prefs->SetString(std::string("currBuildValue_") + s, "100");
        for (const char* system : {"雇人系统1", "玩家升级系统1", "厨师升级系统1"}) prefs->SetInt(system, 1);
        SetWallet(wallet);
        StartLevel();
        // The chef zones become active a short while after a restored level has started, so the
        // tests must not walk to them at once.
        Run(0.3);
    }
    // Needs a station that is already built; it is dereferenced without a check.
    engine::GameObject& ChefZone(std::string_view station) { return *StationSaved(station)->升级系统obj; }
    void WalkInto(engine::GameObject& zone) { GoTo(zone.GetTransform().Position()); }
    std::string Title(std::string_view panel) {
        return Panel(panel).GetTransform().Find("Title")->GetObject().GetComponent<engine::UIText>()->text;
    }
    float StepHeight(std::string_view panel, int row) {
        return Row(panel, row).GetTransform().Find("Step")->LocalPosition().y;
    }
};

// The same first step seen by different chefs. `shown` is the shortened label, `price` the exact
// amount behind it.
struct ChefPriceCase {
    int chefIndex;
    const char* shown;
    std::int64_t price;
};

void PrintTo(const ChefPriceCase& c, std::ostream* os) { *os << "chef " << c.chefIndex; }

class ChefPrices : public Panels, public ::testing::WithParamInterface<ChefPriceCase> {};

TEST_P(ChefPrices, LaterChefsPayMoreForTheSameCostList) {
    const ChefPriceCase& c = GetParam();
    OpenLevel(0);
    // The first step of "厨师堆叠高度" costs 50 in this level.
    Panel("ChefPanel").SetActive(true);
    // Called directly instead of through a zone, because the level has two chef stations and the
    // cases go up to index 9.
    PanelUI("ChefPanel").Init("Chef", c.chefIndex, nullptr);
    EXPECT_EQ(PriceText("ChefPanel", 1), c.shown);
    // Rows are counted from 1 on the panel and from 0 in this list. The number is checked besides
    // the label because a label such as "12K" could hide a rounded price.
    EXPECT_EQ(PanelUI("ChefPanel").curNeed.at(0), c.price);
}

// Indices 1 to 5 raise the 50 to 500, 1000, 2000, 12000 and 22000. The values on either side of
// that range, -1, 0, 6 and 9, pay the plain 50.
INSTANTIATE_TEST_SUITE_P(Indices, ChefPrices,
                         ::testing::Values(ChefPriceCase{-1, "50", 50}, ChefPriceCase{0, "50", 50},
                                           ChefPriceCase{1, "500", 500}, ChefPriceCase{2, "1K", 1000},
                                           ChefPriceCase{3, "2K", 2000}, ChefPriceCase{4, "12K", 12000},
                                           ChefPriceCase{5, "22K", 22000}, ChefPriceCase{6, "50", 50},
                                           ChefPriceCase{9, "50", 50}));

TEST_F(Panels, ZonesOpenTheirPanelTitledAndCloseItOnLeaving) {
    OpenLevel(1000);
    struct {
        engine::GameObject* zone;
        const char* panel;
        const char* title;
        const char* firstPrice;
    } zones[] = {{Find("PlayerZone"), "PlayerPanel", "Player Upgrade", "100"},
                 {&ChefZone("make1"), "ChefPanel", "Chef 1 Upgrade", "50"},
                 {&ChefZone("make2"), "ChefPanel", "Chef 2 Upgrade", "500"},
                 {Find("HireZone"), "HirePanel", "Hire Chef", "100"}};
    // The two chef zones come one after the other and share a panel, so the second visit also
    // shows that title and price are replaced and not left over from the first.
    for (const auto& z : zones) {
        SCOPED_TRACE(z.title);
        WalkInto(*z.zone);
        ASSERT_TRUE(Panel(z.panel).ActiveSelf());
        EXPECT_EQ(Title(z.panel), z.title);
        EXPECT_EQ(PriceText(z.panel, 1), z.firstPrice);
        StepAway();
        EXPECT_FALSE(Panel(z.panel).ActiveSelf());
    }
}

TEST_F(Panels, OneChefPanelServesEveryStationWithItsOwnSteps) {
    OpenLevel(1000);
    WalkInto(ChefZone("make1"));
    EXPECT_EQ(StepText("ChefPanel", 1), "0/2");
    Click("ChefPanel", 1);
    EXPECT_EQ(StepText("ChefPanel", 1), "1/2");
    // Chef 1's next step costs 100, while chef 2 is still at its first step and pays 500, ten
    // times chef 1's first price of 50.
    EXPECT_EQ(PriceText("ChefPanel", 1), "100");
    EXPECT_EQ(prefs->GetInt("大厨升级次数True"), 1);
    StepAway();

    WalkInto(ChefZone("make2"));
    EXPECT_EQ(StepText("ChefPanel", 1), "0/2") << "chef 1 keeps its own steps";
    EXPECT_EQ(PriceText("ChefPanel", 1), "500");
    StepAway();
    // Coming back after the panel was filled for chef 2 shows that chef 1's step is read again
    // from its own key.
    WalkInto(ChefZone("make1"));
    EXPECT_EQ(StepText("ChefPanel", 1), "1/2");
}

// The two sides of the price of 100: a wallet of 99 is refused and left alone, one of exactly 100
// is accepted and ends at 0.
struct PurchaseCase {
    const char* name;
    std::int64_t wallet;
    const char* toast;
    std::int64_t walletAfter;
    int stepAfter;
};

void PrintTo(const PurchaseCase& c, std::ostream* os) { *os << c.name; }

class Purchases : public Panels, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(Purchases, TakeTheMoneyThenRaiseTheStep) {
    const PurchaseCase& c = GetParam();
    OpenLevel(c.wallet);
    WalkInto(*Find("PlayerZone"));
    // Taken after walking in, so that one buzz of 10 ms is all that may be added, for a refused
    // click as well as for an accepted one.
    std::vector<std::int64_t> buzzes = Vibrations();
    EXPECT_EQ(ClickForToast("PlayerPanel", 1), c.toast);
    EXPECT_EQ(Wallet(), c.walletAfter);
    EXPECT_EQ(prefs->GetInt("1关玩家堆叠"), c.stepAfter);
    buzzes.push_back(10);
    EXPECT_EQ(Vibrations(), buzzes) << "every click on the player panel vibrates 10 ms";
}

INSTANTIATE_TEST_SUITE_P(Wallets, Purchases,
                         ::testing::Values(PurchaseCase{"OneShort", 99, "No enough money!", 99, 0},
                                           PurchaseCase{"Exact", 100, "", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A row that is one purchase away from its end. `stepKey` is where its step is stored and `price`
// what that one purchase costs.
struct LastStepCase {
    const char* panel;
    int row;
    const char* stepKey;
    std::int64_t price;
};

void PrintTo(const LastStepCase& c, std::ostream* os) { *os << c.stepKey; }

class LastStep : public Panels, public ::testing::WithParamInterface<LastStepCase> {};

TEST_P(LastStep, ShowsMaxHidesThePriceAndRefusesFurtherClicks) {
    const LastStepCase& c = GetParam();
    OpenLevel(1000);
    // One side is made a string_view so that the text is compared; two plain char pointers would
    // compare addresses.
    WalkInto(*Find(std::string_view(c.panel) == "HirePanel" ? "HireZone" : "PlayerZone"));
    EXPECT_TRUE(Badge(c.panel, c.row).ActiveSelf());
    EXPECT_EQ(ClickForToast(c.panel, c.row), "");
    EXPECT_EQ(Wallet(), 1000 - c.price);
    EXPECT_EQ(prefs->GetInt(c.stepKey), 1);

    EXPECT_EQ(PriceText(c.panel, c.row), "--");
    EXPECT_EQ(StepText(c.panel, c.row), "<size=44>Max</size>");
    EXPECT_FALSE(Badge(c.panel, c.row).ActiveSelf());
    // Gives the row a moment to move its step label to the new height before the height is read.
    Run(0.15);
    EXPECT_FLOAT_EQ(StepHeight(c.panel, c.row), game::UpgradeUI::kStepHeightAtMax);

    EXPECT_EQ(ClickForToast(c.panel, c.row), "Max Level!");
    // The refused click must cost nothing: after the 100 for the player's first row the wallet
    // stays at 900.
    EXPECT_EQ(Wallet(), 1000 - c.price);
    EXPECT_EQ(prefs->GetInt(c.stepKey), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LastStep,
    ::testing::Values(LastStepCase{"PlayerPanel", 1, "1关玩家堆叠", 100},
                      // A cost list one entry longer than its value list: the step cannot rise past 1.
                      LastStepCase{"PlayerPanel", 3, "1关传送带速度", 50},
                      LastStepCase{"HirePanel", 2, "1关雇用切菜工", 300}));

TEST_F(Panels, ARowBelowItsLastStepShowsItsStepAndSitsHigher) {
    OpenLevel(1000);
    WalkInto(*Find("PlayerZone"));
    EXPECT_EQ(StepText("PlayerPanel", 2), "0/2");
    Click("PlayerPanel", 2);
    EXPECT_EQ(StepText("PlayerPanel", 2), "1/2");
    EXPECT_EQ(PriceText("PlayerPanel", 2), "200");
    // One of two steps is taken, so the label has to be found at the normal height after the same
    // wait that LastStep allows.
    Run(0.15);
    EXPECT_FLOAT_EQ(StepHeight("PlayerPanel", 2), game::UpgradeUI::kStepHeight);
}

// Stored steps of chef 0's three rows and whether together they leave nothing to buy.
struct TopCase {
    const char* name;
    int stackStep, speedStep, outputStep;
    bool zeroCostForTheLastStack;
    bool atTop;
};

void PrintTo(const TopCase& c, std::ostream* os) { *os << c.name; }

class ChefAtTop : public Panels, public ::testing::WithParamInterface<TopCase> {};

TEST_P(ChefAtTop, WhenNoRowHasAFurtherPrice) {
    const TopCase& c = GetParam();
    OpenLevel(0);
    // Written to the store while the level is running, so the check below has to read the steps
    // when it is called. The keys carry the level number 1 and the chef index 0.
    prefs->SetInt("1关0厨师堆叠高度", c.stackStep);
    prefs->SetInt("1关0厨师做菜速度", c.speedStep);
    prefs->SetInt("1关0厨师产出数量", c.outputStep);
    // With the last cost at 0 a stack step of 1 already counts as the end of the row, where 2
    // would be needed otherwise.
    if (c.zeroCostForTheLastStack) gametest::LevelOf(Scene()).Save()->厨师堆叠高度cost.back() = 0;
    EXPECT_EQ(PanelUI("ChefPanel").检查厨师是否满级(0), c.atTop);
    EXPECT_FALSE(PanelUI("ChefPanel").检查厨师是否满级(1)) << "chef 1 has bought nothing";
}

// The last steps are 2 for stack height and 1 each for speed and output. Leaving just the output
// row at 0 is enough for the chef not to be at the top.
INSTANTIATE_TEST_SUITE_P(Steps, ChefAtTop,
                         ::testing::Values(TopCase{"NothingBought", 0, 0, 0, false, false},
                                           TopCase{"EveryRowAtItsLastStep", 2, 1, 1, false, true},
                                           TopCase{"OutputStillOpen", 2, 1, 0, false, false},
                                           TopCase{"LastStepFree", 1, 1, 1, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Panels, HireRowsShowHowManyStationsHaveAChef) {
    OpenLevel(1000);
    WalkInto(*Find("HireZone"));
    EXPECT_EQ(StepText("HirePanel", 1), "0/2");
    EXPECT_EQ(StepText("HirePanel", 2), "0/2");
    const std::vector<std::int64_t> buzzes = Vibrations();
    EXPECT_EQ(ClickForToast("HirePanel", 1), "");
    // One purchase fills both empty stations, so the count goes from 0 to 2. The second row
    // changes with it, as both rows count stations with a chef and not purchases of their own.
    EXPECT_EQ(StepText("HirePanel", 1), "2/2");
    EXPECT_EQ(StepText("HirePanel", 2), "2/2");
    EXPECT_EQ(Vibrations(), buzzes) << "hire buttons do not vibrate";
    // The second row costs 300, so 150 is too little, and "2/2" on the row does not stop it from
    // asking for the money.
    SetWallet(150);
    EXPECT_EQ(ClickForToast("HirePanel", 2), "No enough money!");
}

}  // namespace
}  // namespace progressiontest
