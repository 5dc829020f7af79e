// The table manager: keys per level and table, which tables are open, offered
// or closed, registration on every check, and the best table for a newcomer.
// Scene "tables": tables 0, 1, 2 with 7, 5 and 4 stand positions, prices 100, 300, 800.

#include <map>

#include "tests/game/dining/DiningFixture.h"

namespace diningtest {
namespace {

// Follows tables from stored keys to open boards, offered pads and spawner registrations. Keys
// must be in the store before Load and Begin, because the first check reads them there; later
// checks come from paying a pad or calling CheckCurUnlock. Each check registers the open tables
// again, so the spawner's list can hold duplicates and its customer cap moves every time. The
// tests read results from the scene objects and the spawner, and reduce a table's condition to one
// of these three values.
enum class Unlock { Closed, Offered, Open };

class TableSetup : public DiningScene {
protected:
    // Judges by what is active in the scene, not by the store. The board is looked at first, so an
    // open table counts as Open whatever its pad shows, and a table whose pad is gone is handled
    // by the null test.
    Unlock StateOf(int i) {
        game::LinkDesk& t = Table(i);
        if (t.小桌板->ActiveSelf()) return Unlock::Open;
        if (t.unlockManager && t.unlockManager->GetObject().ActiveSelf()) return Unlock::Offered;
        return Unlock::Closed;
    }
    /// Queues `count` bare customers at table i (they never walk; only the count matters).
    void Queue(int i, int count) {
        // The guests skip Init and the spawner and go straight into the table's list, which is
        // enough for counting free places.
        for (int k = 0; k < count; ++k) {
            engine::GameObject& o = Scene().CreateObject("guest");
            Table(i).AddCustomers(o.AddComponent<game::CustomerAI>());
        }
    }
    int Registrations(int i) {
        int n = 0;
        // Adds 1 for each entry that points at the table, so repeated registrations are counted,
        // not just presence.
        for (auto& d : Spawner().linkDesks) n += d.Get() == &Table(i);
        return n;
    }
};

// The key is "desk", the level, then the table index: table 1 on level 3 is desk31. Table 0 is
// opened and its key written as 1 even in an empty store. The first table not yet bought is
// offered and the ones after it stay closed, so buying desk11 moves the offer to table 2.
TEST_F(TableSetup, KeysAndUnlockStatesFollowTheStoreInListOrder) {
    struct Case {
        const char* name;
        int level;
        std::map<std::string, int> preset;
        std::map<std::string, int> keys;
        Unlock states[3];
    } cases[] = {
        {"fresh level 1", 1, {}, {{"desk10", 1}, {"desk11", 0}, {"desk12", 0}},
         {Unlock::Open, Unlock::Offered, Unlock::Closed}},
        {"fresh level 3", 3, {}, {{"desk30", 1}, {"desk31", 0}, {"desk32", 0}},
         {Unlock::Open, Unlock::Offered, Unlock::Closed}},
        {"table 1 bought", 1, {{"desk11", 1}}, {{"desk10", 1}, {"desk11", 1}, {"desk12", 0}},
         {Unlock::Open, Unlock::Open, Unlock::Offered}},
        {"all bought", 2, {{"desk21", 1}, {"desk22", 1}}, {{"desk20", 1}, {"desk21", 1}, {"desk22", 1}},
         {Unlock::Open, Unlock::Open, Unlock::Open}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The store outlives each case, so keys left by the previous row would open tables in the
        // next one. Clearing has to come before Load.
        prefs->DeleteAll();
        prefs->SetInt("Level", k.level);
        for (auto& [key, v] : k.preset) prefs->SetInt(key, v);
        Load(kTables);
        Begin();
        for (auto& [key, v] : k.keys) EXPECT_EQ(prefs->GetInt(key), v) << key;
        int open = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(StateOf(i), k.states[i]) << "table " << i;
            if (k.states[i] == Unlock::Open) {
                ++open;
                EXPECT_FALSE(Table(i).niceEfx->ActiveSelf()) << "restored tables open without the buying effect";
                EXPECT_TRUE(Table(i).地毯->ActiveSelf());
            }
            if (k.states[i] == Unlock::Offered) {
                EXPECT_EQ(Pad(i).needVale, Tables().解锁花费[i]);
                // The pad's savestr leaves the level out: on level 3 the offered pad says desk1
                // while the stored key is desk31.
                EXPECT_EQ(Pad(i).savestr, "desk" + std::to_string(i));
            }
        }
        EXPECT_EQ(Tables().获取当前关卡内全部开放餐桌(), open);
        // After a single check each open table is registered exactly once, so the list length
        // equals the number of open tables.
        EXPECT_EQ(static_cast<int>(Spawner().linkDesks.size()), open);
        EXPECT_EQ(Game().cashandeat.size(), Spawner().linkDesks.size());
    }
}

TEST_F(TableSetup, BuyingATableRegistersEveryOpenTableAgainAndRaisesTheCapEachTime) {
    Load(kTables);
    Begin();
    // Registering a table changes the cap by its stand positions minus 5, here 7 - 5 = 2 on top of
    // 10.
    EXPECT_EQ(Spawner().场内最多顾客上限, 10 + 2) << "7 stand positions raise the cap by 2";

    // The player pays the offered pad in full.
    prefs->SetString(Pad(1).PaidKey(), "300");
    // Paying destroys the pad, so a reference is kept that can be asked afterwards whether its
    // target still exists.
    engine::Ref<game::UnlockManager> pad = &Pad(1);
    pad->CheckIfUnlockOk(false);
    Frames(1);
    EXPECT_EQ(prefs->GetInt("desk11"), 1);
    EXPECT_EQ(StateOf(1), Unlock::Open);
    EXPECT_TRUE(Table(1).niceEfx->ActiveSelf()) << "a bought table shows its effect";
    EXPECT_EQ(StateOf(2), Unlock::Offered);
    EXPECT_EQ(Pad(2).needVale, 800);
    EXPECT_FALSE(pad) << "the paid pad is gone";
    EXPECT_EQ(Registrations(0), 2) << "re-registered on the re-check";
    EXPECT_EQ(Registrations(1), 1);
    // The first check gave 10 + 2. The check after the purchase adds 2 for table 0 again and 0 for
    // table 1 with its 5 positions, which makes 14.
    EXPECT_EQ(Spawner().场内最多顾客上限, 10 + 2 + 2 + 0);
    EXPECT_EQ(Spawner().看向点.size(), 3u);
    EXPECT_FALSE(Table(0).niceEfx->ActiveSelf()) << "an open board is not popped again";

    prefs->SetString(Pad(2).PaidKey(), "800");
    Pad(2).CheckIfUnlockOk(false);
    // Read without stepping a frame, so the check must run inside the paying call. It adds 2, 0
    // and -1 to 14, giving 15.
    EXPECT_EQ(Spawner().场内最多顾客上限, 14 + 2 + 0 - 1) << "4 stand positions lower it by 1";
    EXPECT_EQ(Registrations(0), 3);
}

TEST_F(TableSetup, NoTableOpensOrIsOfferedBeforeAChefStationIsUnlocked) {
    // Table 1 is stored as bought, which shows that the missing chef station overrides the store.
    prefs->SetInt("desk11", 1);
    Load(kTables);
    Begin(/*chefStation=*/false);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(StateOf(i), Unlock::Closed) << "table " << i;
    EXPECT_TRUE(Spawner().linkDesks.empty());
    // 12 s is well past the seventh second, when the first customer comes if a table is
    // registered.
    RunSeconds(12.0);
    EXPECT_EQ(Spawner().curWait, 0) << "no registered table, no customer";
    EXPECT_TRUE(Customers().empty());

    // A chef pad is paid: it registers its station and asks for a check.
    RegisterChefStation();
    // The stored purchase takes effect now: tables 0 and 1 open in one check, and the offer passes
    // to table 2.
    Tables().CheckCurUnlock(false);
    EXPECT_EQ(StateOf(0), Unlock::Open);
    EXPECT_EQ(StateOf(1), Unlock::Open);
    EXPECT_EQ(StateOf(2), Unlock::Offered);
}

// Free places are 7, 5 and 4 minus the queue. With 5, 2 and 1 queued that leaves 2, 3 and 3, and
// the tie goes to table 1. A table needs at least one free place to be chosen; when none has one
// the result is null, also with a negative count as in 7 - 9 = -2.
TEST_F(TableSetup, BestTableHasStrictlyTheMostFreePlacesLowestIndexFirst) {
    struct Case {
        const char* name;
        int queued[3];
        bool table2Open;
        int best;  // -1: none
    } cases[] = {
        {"2, 3, 3 free", {5, 2, 1}, true, 1},
        {"all empty", {0, 0, 0}, true, 0},
        {"1, 1, 1 free", {6, 4, 3}, true, 0},
        {"all full", {7, 5, 4}, true, -1},
        {"over-full and full", {9, 5, 4}, true, -1},
        {"only a closed table has room", {7, 5, 0}, false, -1},
        {"closed table ignored", {6, 5, 0}, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        prefs->DeleteAll();
        prefs->SetInt("Level", 1);
        prefs->SetInt("desk11", 1);
        prefs->SetInt("desk12", k.table2Open ? 1 : 0);
        Load(kTables);
        Begin();
        // Closed tables get their queue too, so the rows with table 2 closed leave it 4 free
        // places, the most of the three, and it must still be passed over.
        for (int i = 0; i < 3; ++i) Queue(i, k.queued[i]);
        game::LinkDesk* best = Tables().获取最好的餐桌();
        EXPECT_EQ(best, k.best < 0 ? nullptr : &Table(k.best));
    }
}

TEST_F(TableSetup, GoneCustomersStillTakeTheirPlaceUntilTheTableTakesThemOut) {
    Load(kTables);
    Begin();
    Queue(0, 3);
    // Destroying a customer does not take its entry out of the list, which is also why the list
    // can be walked here. The count stays 3, so 7 - 3 = 4 places are free.
    for (auto& c : Table(0).customers) Scene().Destroy(c->GetObject());
    Frames(1);
    EXPECT_EQ(Table(0).GetEmptySet(), 4);
    Frames(240);  // queue passes skip them and never give them a place
    EXPECT_EQ(Table(0).GetEmptySet(), 4);
}

}  // namespace
}  // namespace diningtest
