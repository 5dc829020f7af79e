// What paid pads build: stations (again on every load), further shelves, tables, the lift.

#include "game/core/Level.h"
#include "tests/game/progression/ProgressionFixture.h"

namespace progressiontest {
namespace {

// One paid pad and the station expected from it: `pad` is the pad's name in the scene, `savestr`
// the save string the built station carries. `pad` also becomes the test's name, so it has to be
// unique and limited to letters, digits and underscores. `cutting` decides whether the station may
// count as a chef station.
struct StationPadCase {
    const char* pad;
    const char* savestr;
    glm::vec3 at;
    bool cutting;
    std::vector<std::string> needs;
};

void PrintTo(const StationPadCase& c, std::ostream* os) { *os << c.pad; }

class StationPads : public ProgressionScene, public ::testing::WithParamInterface<StationPadCase> {};

TEST_P(StationPads, RebuildTheirStationOnEveryLoad) {
    const StationPadCase& c = GetParam();
    SetWallet(1000);
    StartLevel();
    EXPECT_FALSE(TableOpen(0)) << "no table before a chef station";
    Buy(c.pad);

    // Pass 0 looks at the scene right after payment, passes 1 and 2 at scenes rebuilt from the
    // store. Everything but the unlock effect must be the same in all three, so a rebuild that
    // adds a second station or counter step shows up by the second restart at the latest.
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load == 0 ? std::string("just paid") : "after restart " + std::to_string(load));
        // Looked up anew in each pass, because Restart() ends the scene that the previous pointer
        // belonged to.
        game::Station* built = StationSaved(c.savestr);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(Stations().size(), 1u);
        EXPECT_EQ(built->typeNeed, c.needs);
        EXPECT_EQ(built->GetTransform().Position(), c.at);
        EXPECT_EQ(Pad(c.pad), nullptr) << "a paid pad is destroyed again";
        EXPECT_EQ(prefs->GetInt("cutsort"), c.cutting ? 1 : 0) << "a restored pad is not counted again";
        EXPECT_EQ(Named("UnlockEffect"), load == 0 ? 1 : 0) << "the unlock effect plays only when paid";

        const auto& registered = Sequence().当前已经解锁的大厨位;
        // Holds chef stations and no cutting ones, so Cut0 leaves it empty and Make0 gives one
        // entry. The assertion on the size stops the test before `registered[0]` could read past
        // the end.
        ASSERT_EQ(registered.size(), c.cutting ? 0u : 1u);
        EXPECT_EQ(Sequence().厨师升级系统.size(), registered.size());
        if (!c.cutting) {
            EXPECT_EQ(registered[0].Get(), built);
            EXPECT_EQ(Sequence().厨师升级系统[0], built->升级系统obj);
        }
        EXPECT_EQ(TableOpen(0), !c.cutting) << "the table manager's check sees the restored chef station";
        EXPECT_EQ(TableOffered(1), !c.cutting);
        Restart();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StationPads,
    ::testing::Values(StationPadCase{"Cut0", "cut1", {4, 0, 0}, true, {"三文鱼"}},
                      StationPadCase{"Make0", "make1", {-4, 0, 0}, false, {"米饭", "三文鱼"}}),
    [](const auto& info) { return std::string(info.param.pad); });

// TEST_F on a parameterised fixture has no parameter, so these tests must not call GetParam().
TEST_F(StationPads, ShelfPadAddsTheNextShelfAndProduct) {
    SetWallet(1000);
    StartLevel();
    Buy("Make0");
    game::Station& station = *StationSaved("make1");
    // Good only up to the purchase below. Afterwards the test asks `station.unlockManager` again
    // instead of touching this pointer.
    game::UnlockManager* shelfPad = station.unlockManager.Get();
    ASSERT_NE(shelfPad, nullptr);
    EXPECT_EQ(shelfPad->savestr, "make1_caijia_0");
    EXPECT_EQ(shelfPad->needVale, 40);
    EXPECT_EQ(shelfPad->unlockUI->textMesh->text, "$40");
    EXPECT_TRUE(shelfPad->unlockUI->loww);

    Buy(*shelfPad);
    EXPECT_EQ(station.needStations.size(), 2u);
    // The index names the last open shelf and counts from 0, so two shelves go with index 1.
    EXPECT_EQ(station.当前解锁idx, 1);
    EXPECT_EQ(prefs->GetString("currBuildValue_make1_caijia_0"), "40");
    EXPECT_EQ(station.unlockManager.Get(), nullptr) << "shelf 1 was the last one";
    EXPECT_EQ(Wallet(), 1000 - 100 - 40);
}

TEST_F(StationPads, APadPaidDuringPlayIsHeardOnceWithWhatItSoldAndTheTablesAnswerAChefStation) {
    SetWallet(1000);
    StartLevel();
    std::vector<game::LevelEvent> paid;
    game::Level& level = gametest::LevelOf(Scene());
    // The callback writes to `paid` by reference, so the vector is declared first and must outlive
    // the listening.
    level.Listen(game::LevelEventKind::PadPaid, Sequence(), [&](const game::LevelEvent& e) { paid.push_back(e); });
    // Read before the purchase, since the paid pad is destroyed and could not be asked for its id
    // afterwards.
    const engine::ObjectId cutPad = Pad("Cut0")->Id();
    Buy("Cut0");
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].pad, game::PadKind::CuttingStation);
    EXPECT_EQ(paid[0].amount, 100);
    EXPECT_EQ(paid[0].source, cutPad);
    EXPECT_FALSE(TableOffered(1)) << "a cutting station opens no table";

    const engine::ObjectId chefPad = Pad("Make0")->Id();
    // The tables re-check when they hear of the chef station, after the stage the pad was paid in.
    WalkOnto("Make0");
    // Stops in the frame in which the second event arrives, so the checks below see that very
    // frame and not a later one. A negative result means the five seconds ran out.
    ASSERT_GE(RunUntil([&] { return paid.size() == 2; }, 5.0), 0.0);
    EXPECT_EQ(paid[1].pad, game::PadKind::Station);
    EXPECT_EQ(paid[1].source, chefPad);
    EXPECT_TRUE(TableOffered(1)) << "heard in the frame it was paid";
    EXPECT_EQ(level.PendingEvents(), 0u) << "nothing is left for the next frame";
    StepAway();

    Buy(*StationSaved("make1")->unlockManager);
    ASSERT_EQ(paid.size(), 3u);
    EXPECT_EQ(paid[2].pad, game::PadKind::Shelf);
    EXPECT_EQ(paid[2].amount, 40);

    // Paid pads rebuild their stations at load without being paid again.
    Restart();
    // The level is fetched again, as `level` refers to the one from before the restart.
    for (const game::LevelEvent& e : gametest::LevelOf(Scene()).FrameEvents())
        EXPECT_NE(e.kind, game::LevelEventKind::PadPaid) << "a rebuilt pad is not a paid one";
    EXPECT_NE(StationSaved("make1"), nullptr);
}

TEST_F(StationPads, TablePadReArmedKeepsItsSaveStringAndWhatWasPaid) {
    SetWallet(125);
    StartLevel();
    Buy("Make0");
    ASSERT_TRUE(TableOffered(1));
    EXPECT_FALSE(TableOffered(2));
    EXPECT_EQ(TablePad(1)->savestr, "table1");
    EXPECT_EQ(TablePad(1)->needVale, 60);

    WalkOnto(*TablePad(1));
    // Make0 took 100 of the 125, which leaves 25. A tenth of the price of 60 is 6, so four
    // installments take 24 and the fifth takes the last 1.
    EXPECT_EQ(Payments(1.0), (std::vector<std::int64_t>{6, 6, 6, 6, 1}));
    StepAway();

    Restart();
    ASSERT_TRUE(TableOffered(1));
    EXPECT_EQ(TablePad(1)->savestr, "table1");
    EXPECT_EQ(TablePad(1)->Paid(), 25);
    // 60 less the 25 paid before the restart. The wallet refill that follows then has to lose just
    // these 35.
    EXPECT_EQ(TablePad(1)->unlockUI->textMesh->text, "$35");

    SetWallet(1000);
    Buy(*TablePad(1));
    EXPECT_TRUE(TableOpen(1));
    EXPECT_EQ(prefs->GetInt("desk11"), 1);
    ASSERT_TRUE(TableOffered(2));
    EXPECT_EQ(TablePad(2)->savestr, "table2");
    EXPECT_EQ(TablePad(2)->needVale, 90);
    EXPECT_EQ(Wallet(), 1000 - 35);
}

TEST_F(StationPads, LiftPadEndsTheLevel) {
    SetWallet(1000);
    StartLevel();
    WalkOnto("LiftPad");
    EXPECT_GE(RunUntil([&] { return Find("Lift") != nullptr; }, 1.0), 0.0);
    EXPECT_EQ(Pad("LiftPad"), nullptr);
    // The time limit covers the whole ride and the change of level. The stored level number is
    // what shows that the level ended.
    EXPECT_GE(RunUntil([&] { return prefs->GetInt("Level") == 2; }, 20.0), 0.0)
        << "the game manager takes the avatar up and starts the next level";
}

}  // namespace
}  // namespace progressiontest
