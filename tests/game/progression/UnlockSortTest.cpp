// The unlock sequence: which slot pads are offered, hiring, and the order in
// which the systems and the stairs open.

#include "tests/game/progression/ProgressionFixture.h"

namespace progressiontest {
namespace {

// Counter values written to the store, and what the level must show and store once it has started.
// The visibility strings hold one digit per slot, so "101" means that slots 0 and 2 are shown and
// slot 1 is hidden.
struct SlotCase {
    int sceneIndex;
    int cutsort, makesort;
    const char* cutting;  ///< visibility of Cut0..Cut2, '1' shown
    const char* chef;     ///< visibility of Make0..Make2
    int storedCutsort, storedMakesort;
};

void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << (c.sceneIndex == kNoCuttingScene ? "no cutting slots, " : "") << "cutsort " << c.cutsort << ", makesort "
        << c.makesort;
}

class SlotVisibility : public ProgressionScene, public ::testing::WithParamInterface<SlotCase> {
protected:
    // Gives the visibility of slots 0 to n-1 in the notation of SlotCase, so that a failure prints
    // the whole row and not a single flag.
    std::string Shown(const char* prefix, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += Visible(prefix + std::to_string(i)) ? '1' : '0';
        return out;
    }
};

TEST_P(SlotVisibility, FollowsTheCounters) {
    const SlotCase& c = GetParam();
    // Written before the level starts, because the start is what reads and bounds them.
    prefs->SetInt("cutsort", c.cutsort);
    prefs->SetInt("makesort", c.makesort);
    StartLevel(1, c.sceneIndex);
    // The other scene has no cutting slots, so there is nothing to compare with the empty string
    // of its cases.
    if (c.sceneIndex == kLevelScene) {
        EXPECT_EQ(Shown("Cut", 3), c.cutting);
    }
    EXPECT_EQ(Shown("Make", 3), c.chef);
    // The stored counters can differ from those written: 7 and 9 come back as 2 and 2, and without
    // cutting slots cutsort becomes -1.
    EXPECT_EQ(prefs->GetInt("cutsort"), c.storedCutsort);
    EXPECT_EQ(prefs->GetInt("makesort"), c.storedMakesort);
}

// Slot 0 is shown in all of these cases. Slot 1 needs both counters at 1 or more, while slot 2
// needs just its own counter at 2, which is why 2 and 0 give "101" for cutting. With cutsort at -1
// chef slot 1 no longer waits for a cutting pad.
INSTANTIATE_TEST_SUITE_P(
    Counters, SlotVisibility,
    ::testing::Values(SlotCase{kLevelScene, 0, 0, "100", "100", 0, 0},
                      SlotCase{kLevelScene, 1, 0, "100", "100", 1, 0},  // cutting slot 1 waits for makesort
                      SlotCase{kLevelScene, 0, 1, "100", "100", 0, 1},  // chef slot 1 waits for a cutting pad
                      SlotCase{kLevelScene, 1, 1, "110", "110", 1, 1},
                      SlotCase{kLevelScene, 2, 0, "101", "100", 2, 0},
                      SlotCase{kLevelScene, 0, 2, "100", "101", 0, 2},
                      SlotCase{kLevelScene, 2, 2, "111", "111", 2, 2},
                      SlotCase{kLevelScene, 7, 9, "111", "111", 2, 2},  // clamped to the last slot
                      SlotCase{kNoCuttingScene, 0, 1, "", "110", -1, 1},
                      SlotCase{kNoCuttingScene, 0, 0, "", "100", -1, 0}));

TEST_F(SlotVisibility, FreshStoreStartsBothCountersAtZero) {
    StartLevel();
    EXPECT_EQ(prefs->GetInt("cutsort"), 0);
    // Tells a stored zero from a missing key, which the value alone would not do if an absent key
    // also reads as 0.
    EXPECT_TRUE(prefs->HasKey("makesort"));
    EXPECT_EQ(prefs->GetInt("makesort"), 0);
}

TEST_F(SlotVisibility, PayingACuttingPadOffersTheNextOnlyOnceMakesortAllows) {
    SetWallet(1000);
    StartLevel();
    Buy("Cut0");
    EXPECT_EQ(prefs->GetInt("cutsort"), 1);
    // cutsort is now 1, but slot 1 also needs makesort at 1, and that is still 0.
    EXPECT_FALSE(Visible("Cut1"));
    EXPECT_TRUE(Visible("Make0"));
}

// --- hiring ------------------------------------------------------------------------------------

class Hiring : public ProgressionScene {
protected:
    /// Two chef stations restored from the store, "make2" with its worker; the hire panel open.
    void TwoChefStationsAtTheHirePanel(int level) {
        // The store is filled before StartLevel() so that the stations are restored and not
        // bought. Both counters at 1 are the state in which slots 0 and 1 of either kind are
        // shown.
        prefs->SetInt("cutsort", 1);
        prefs->SetInt("makesort", 1);
        for (const char* s : {"cut1", "make1", "make2"}) prefs->SetString(std::string("currBuildValue_") + s, "100");
        // Make1 gets no such key, so it is the one station a hire can fill.
        prefs->SetInt("haveCraftmake2", 1);
        // The key ends in the level number, so it has to be built from the same `level` that is
        // started below.
        prefs->SetInt("雇人系统" + std::to_string(level), 1);
        SetWallet(1000);
        StartLevel(level);
        // A failed ASSERT in a helper ends just the helper; the calling test goes on with whatever
        // state was reached.
        ASSERT_EQ(Sequence().当前已经解锁的大厨位.size(), 2u);
        EXPECT_EQ(Sequence().获取当前关卡内雇用数据(0), "1/2");
        WalkOnto("HireZone");
        ASSERT_TRUE(Panel("HirePanel").ActiveSelf());
    }
    int Workers() {
        std::vector<game::CraftAI*> out;
        Scene().FindObjectsOfType(out);
        return static_cast<int>(out.size());
    }
};

TEST_F(Hiring, EveryRegisteredStationWithoutAWorkerGetsOne) {
    TwoChefStationsAtTheHirePanel(1);
    EXPECT_EQ(StepText("HirePanel", 1), "1/2");
    EXPECT_EQ(PriceText("HirePanel", 1), "100");

    // Going from "1/2" to "2/2" takes one hire at 100, so the wallet falls from 1000 to 900 and
    // both stations have a worker.
    EXPECT_TRUE(Click("HirePanel", 1));
    EXPECT_EQ(Workers(), 2) << "one hire, one worker for the station without one";
    EXPECT_EQ(prefs->GetInt("haveCraftmake1"), 1);
    EXPECT_EQ(Sequence().已有厨师总数(), 2);
    EXPECT_FALSE(Sequence().大厨空位());
    EXPECT_EQ(StepText("HirePanel", 1), "2/2");
    EXPECT_EQ(Wallet(), 900);
    EXPECT_EQ(prefs->GetInt("1关雇用厨师"), 1);
    EXPECT_EQ(ClickForToast("HirePanel", 1), "No empty kitchen") << "checked before the money";
    EXPECT_EQ(Wallet(), 900);
    EXPECT_EQ(prefs->GetInt("makesort"), 1) << "on level 1 a hire offers no further chef slot";
}

TEST_F(Hiring, FromLevelTwoAHireOffersTheNextChefSlot) {
    TwoChefStationsAtTheHirePanel(2);
    EXPECT_FALSE(Visible("Make2"));
    Click("HirePanel", 1);
    // The hire moves makesort from 1 to 2, and chef slot 2 follows that counter alone.
    EXPECT_EQ(prefs->GetInt("makesort"), 2);
    EXPECT_TRUE(Visible("Make2"));
}

// --- the order in which a level opens ---------------------------------------------------------------

class LevelOpening : public ProgressionScene {
protected:
    // A snapshot of what is open, compared as a whole, so that a system opening too early fails
    // the test just as one that stays shut does. The stream operator spells the four flags out in
    // the failure message.
    struct Systems {
        bool hiring, playerUpgrade, chefUpgrade, stairs;
        friend bool operator==(const Systems&, const Systems&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Systems& s) {
            return os << "hiring " << s.hiring << ", player upgrade " << s.playerUpgrade << ", chef upgrade "
                      << s.chefUpgrade << ", stairs " << s.stairs;
        }
    };
    Systems Now() {
        game::UnlockSort& seq = Sequence();
        // Starts as false when there is no chef zone, as an empty list would otherwise count as
        // all zones active. With zones present, a single missing or inactive one makes it false.
        bool zones = !seq.厨师升级系统.empty();
        for (const auto& z : seq.厨师升级系统) zones = zones && z && z->ActiveSelf();
        return {seq.雇人系统->ActiveSelf(), seq.玩家升级系统->ActiveSelf(), zones, seq.楼梯->ActiveSelf()};
    }
    // The station must exist and still have a shelf to sell, since its pad pointer is null after
    // the last one.
    void BuyShelf(std::string_view station) { Buy(*StationSaved(station)->unlockManager); }
};

TEST_F(LevelOpening, StationsShelvesHiresAndUpgradesOpenTheSystemsInTurn) {
    SetWallet(5000);
    StartLevel(2);
    EXPECT_EQ(Now(), (Systems{false, false, false, false}));
    EXPECT_FALSE(TableOffered(1));

    Buy("Cut0");
    Buy("Make0");
    EXPECT_TRUE(TableOpen(0));
    ASSERT_TRUE(TableOffered(1)) << "a chef station makes the table manager offer tables";
    // A small wallet limits what can be paid, so the pad is left part paid. The second chef
    // station later makes the tables check again, and the 30 must survive that.
    SetWallet(30);
    WalkOnto(*TablePad(1));
    Payments(1.0);
    StepAway();
    SetWallet(5000);

    BuyShelf("make1");
    EXPECT_EQ(Now(), (Systems{true, false, false, false})) << "the first shelf opens hiring; make1 is no stairs station";

    WalkOnto("HireZone");
    Click("HirePanel", 1);
    StepAway();
    EXPECT_EQ(Now(), (Systems{true, false, true, false})) << "the first hire opens the chef upgrades";
    // Chef slot 1 needs a cutting pad as well as makesort at 1. Cut0 was bought at the start, so
    // the hire is the last thing missing.
    EXPECT_TRUE(Visible("Make1")) << "level 2: the hire offers chef slot 1";

    // The chef zone can be walked onto only now, because it became active with the hire above.
    WalkOnto(*StationSaved("make1")->升级系统obj->GetComponent<game::Upgrade>());
    ASSERT_TRUE(Panel("ChefPanel").ActiveSelf());
    Click("ChefPanel", 1);
    StepAway();
    EXPECT_EQ(Now(), (Systems{true, true, true, false})) << "the first chef upgrade opens the player upgrades";

    Buy("Make1");
    EXPECT_TRUE(TableOffered(1)) << "the re-check after the second chef station offers table 1 again";
    EXPECT_EQ(TablePad(1)->savestr, "table1");
    EXPECT_EQ(TablePad(1)->Paid(), 30);
    BuyShelf("make2");
    EXPECT_TRUE(Now().stairs) << "the last shelf of make2 opens the stairs on level 2";

    Restart();
    EXPECT_EQ(Now().hiring, true);
    EXPECT_EQ(Now().stairs, true);
    EXPECT_EQ(Now().playerUpgrade, true);
    EXPECT_FALSE(Now().chefUpgrade) << "the chef-upgrade zones wait for the restored stations";
    // Separates the two states: the other systems are back right after the restart, the chef zones
    // within the next quarter second.
    Run(0.25);
    EXPECT_TRUE(Now().chefUpgrade);
}

}  // namespace
}  // namespace progressiontest
