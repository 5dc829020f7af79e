// The customer spawner: when customers come, how many may be present, where
// they appear and which table they are sent to.

#include <cmath>
#include <map>
#include <set>

#include "tests/game/dining/DiningFixture.h"

namespace diningtest {
namespace {

class Spawning : public DiningScene {};

TEST_F(Spawning, FirstCustomerAfterSevenSecondsThenOneAnIntervalUntilOneBelowTheCap) {
    Load(kDining);
    Begin();  // one open table with five stand positions: the cap stays 10
    ASSERT_EQ(Spawner().场内最多顾客上限, 10);
    std::vector<double> arrivals;
    int seen = 0;
    for (int i = 0; i < static_cast<int>(40.0 / kFrame); ++i) {
        runtime.Frame(kFrame);
        for (; seen < Spawner().curWait; ++seen) arrivals.push_back(Scene().Time());
    }
    ASSERT_EQ(arrivals.size(), 9u) << "at most cap - 1 customers at once";
    for (std::size_t i = 0; i < arrivals.size(); ++i)
        EXPECT_NEAR(arrivals[i], 7.0 + 3.0 * static_cast<double>(i), 1.5 * kFrame) << "customer " << i;

    std::vector<game::CustomerAI*> all = Customers();
    ASSERT_EQ(all.size(), 9u);
    bool east = false, west = false;
    for (game::CustomerAI* c : all) {
        float r = std::hypot(c->backpos.x, c->backpos.z);
        EXPECT_GE(r, 30.0f - 1e-3f);
        EXPECT_LE(r, 31.0f + 1e-3f);
        EXPECT_EQ(c->backpos.y, 0.0f);
        EXPECT_EQ(c->linkDesk.Get(), &Table(0));
        EXPECT_GE(c->speed, 3.0f);
        EXPECT_LE(c->speed, 4.0f);
        (c->backpos.x > 0 ? east : west) = true;
    }
    EXPECT_TRUE(east && west) << "customers come from every side";
}

TEST_F(Spawning, IntervalFollowsTheNumberOfOpenTables) {
    struct Case {
        std::vector<float> intervals;
        std::vector<std::string> openKeys;  // besides desk10
        bool table0Open;
        float expected;
    } cases[] = {
        {{4.0f, 2.5f}, {}, true, 4.0f},
        {{4.0f, 2.5f}, {"desk11"}, true, 2.5f},
        {{4.0f, 2.5f}, {"desk11", "desk12"}, true, 3.0f},  // beyond the list
        {{}, {}, true, 3.0f},
        {{4.0f}, {}, false, 2.0f},  // no open table (table 0 only offered): the designer's interval stays
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expected);
        prefs->DeleteAll();
        prefs->SetInt("Level", 1);
        prefs->SetInt("desk10", k.table0Open ? 1 : 0);
        for (const std::string& key : k.openKeys) prefs->SetInt(key, 1);
        Load(kTables);
        Spawner().时间间隔 = k.intervals;
        Begin();
        RunSeconds(0.9);
        EXPECT_EQ(Spawner().生成顾客间隔, 2.0f) << "the first refresh comes after 1 s";
        RunSeconds(0.2);
        EXPECT_EQ(Spawner().生成顾客间隔, k.expected);
    }
}

TEST_F(Spawning, TableRegisteredSeveralTimesInitialisesItsCustomerOnce) {
    Load(kTables);
    Begin();
    Spawner().canSpawn = false;
    Tables().CheckCurUnlock(false);
    Tables().CheckCurUnlock(false);
    ASSERT_EQ(Spawner().linkDesks.size(), 3u);
    game::CustomerAI& c = SpawnCustomer();
    EXPECT_EQ(Table(0).customers.size(), 1u);
    EXPECT_EQ(c.linkDesk.Get(), &Table(0));
    EXPECT_EQ(Spawner().curWait, 1);
}

TEST_F(Spawning, WhenEveryTableIsFullCustomersStillJoinARandomRegisteredTable) {
    Load(kTables);
    Begin();
    Spawner().canSpawn = false;
    // Buying table 1 registers table 0 a second time: twice the chance for it.
    prefs->SetString(Pad(1).PaidKey(), "300");
    Pad(1).CheckIfUnlockOk(false);
    ASSERT_EQ(Spawner().linkDesks.size(), 3u);
    for (int k = 0; k < 7 + 5; ++k) SpawnCustomer();  // each to the emptier table, until both are full
    ASSERT_EQ(Tables().获取最好的餐桌(), nullptr);

    Spawner().场内最多顾客上限 = 100000;
    std::map<const game::LinkDesk*, int> joined;
    std::set<std::string> templates;
    for (int i = 0; i < 600; ++i) {
        game::CustomerAI& c = SpawnCustomer();
        ++joined[c.linkDesk.Get()];
        templates.insert(c.GetObject().Name());
        if (i % 50 == 49) {  // keep the scene small: the customers themselves are not under test here
            for (game::CustomerAI* gone : Customers())
                if (gone->linkDesk.Get() && gone != &c) Scene().Destroy(gone->GetObject());
            Frames(1);
        }
    }
    double share0 = joined[&Table(0)] / 600.0;
    EXPECT_NEAR(share0, 2.0 / 3.0, 0.06);
    EXPECT_EQ(joined[&Table(0)] + joined[&Table(1)], 600);
    EXPECT_EQ(templates.size(), 30u) << "guke1 to guke30, all of them";
    EXPECT_TRUE(templates.count("guke1") && templates.count("guke30"));
}

}  // namespace
}  // namespace diningtest
