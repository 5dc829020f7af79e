// The level of a scene: what registers with it is seen by that scene only,
// a subsystem that goes reads as absent, the live bills it keeps are the
// active ones, where they lie now, and events go out after the frame stage
// they were raised in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/Level.h"
#include "game/player/Money.h"
#include "game/progression/Tip.h"

namespace {

// Raises a table-cleared event numbered `fixedTable` in its physics step and one numbered
// `updateTable` in its update (0: none), and notes how many the level had handed out by then.
class Raiser : public engine::Component {
public:
    int fixedTable = 0;
    int updateTable = 0;
    // Must be set before the first frame that updates this component, since Update reads it
    // without a null check.
    const std::vector<int>* heard = nullptr;
    // Taken before Update raises anything, so it counts only what was handed out earlier: after
    // one frame with fixedTable set, it shows whether the physics step's event is already out.
    std::size_t heardAtUpdate = 0;
    std::size_t heardAfterRaising = 0;

    void FixedUpdate() override {
        // The number is not cleared after raising, so the same event is raised again in each step
        // until the test sets it back to 0.
        if (fixedTable) Raise(fixedTable);
    }
    void Update() override {
        heardAtUpdate = heard->size();
        if (updateTable) Raise(updateTable);
        heardAfterRaising = heard->size();
    }

private:
    void Raise(int table) {
        game::LevelEvent e;
        e.kind = game::LevelEventKind::TableCleared;
        // The raiser's own id travels with the event, which lets a test check where a logged event
        // came from.
        e.source = Id();
        e.table = table;
        game::Level::Of(*this).Raise(e);
    }
};

TEST(LevelEvents, GoOutAfterTheStageTheyWereRaisedInInTheOrderRaised) {
    engine::Scene scene;
    engine::GameObject& holder = scene.CreateObject("raiser");
    Raiser& raiser = holder.AddComponent<Raiser>();
    std::vector<int> heard;
    raiser.heard = &heard;
    game::Level& level = game::Level::Of(raiser);
    level.Listen(game::LevelEventKind::TableCleared, raiser,
                 [&](const game::LevelEvent& e) { heard.push_back(e.table); });
    // A frame as long as a physics step, so that every frame takes one.
    constexpr double kStep = 0.02;
    // Both numbers are still 0, so this frame raises nothing and the checked frame starts with
    // heard empty.
    scene.Frame(kStep);

    raiser.fixedTable = 1;
    raiser.updateTable = 2;
    // FixedUpdate raises 1, which is handed out before Update runs, so heardAtUpdate is 1. Update
    // then raises 2, but heardAfterRaising is still 1 because that event waits for the end of the
    // update stage. By the end of the frame heard is {1, 2}.
    scene.Frame(kStep);
    EXPECT_EQ(raiser.heardAtUpdate, 1u) << "the physics step's event is out before the updates";
    EXPECT_EQ(raiser.heardAfterRaising, 1u) << "raising hands nothing out at once";
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
    // An ASSERT, because the next lines index entries 0 and 1.
    ASSERT_EQ(level.FrameEvents().size(), 2u);
    EXPECT_EQ(level.FrameEvents()[0].table, 1);
    EXPECT_EQ(level.FrameEvents()[1].source, raiser.Id());
    EXPECT_EQ(level.PendingEvents(), 0u);

    // Without this reset the raiser would raise 1 and 2 again, and the frame log could not come
    // out empty.
    raiser.fixedTable = raiser.updateTable = 0;
    scene.Frame(kStep);
    EXPECT_TRUE(level.FrameEvents().empty()) << "the log holds one frame";
    EXPECT_EQ(heard.size(), 2u);
}

TEST(LevelEvents, AReactionsEventGoesOutInTheSameHandOutAndAGoneListenerHearsNothing) {
    engine::Scene scene;
    engine::GameObject& holder = scene.CreateObject("raiser");
    Raiser& raiser = holder.AddComponent<Raiser>();
    std::vector<int> heard;
    raiser.heard = &heard;
    engine::GameObject& off = scene.CreateObject("switched off");
    engine::GameObject& gone = scene.CreateObject("gone");
    game::Level& level = game::Level::Of(raiser);
    std::vector<std::string> order;
    // The table's listener makes a product of it; the product's listener hears it at once after.
    level.Listen(game::LevelEventKind::TableCleared, raiser, [&](const game::LevelEvent& e) {
        order.push_back("table " + std::to_string(e.table));
        // A listener that joins now hears from the next hand-out on.
        level.Listen(game::LevelEventKind::ProductMade, raiser,
                     [&order, table = e.table](const game::LevelEvent&) {
                         order.push_back("late " + std::to_string(table));
                     });
        // Raised from inside a handler, while the table event is still being handed out. It must
        // go out in that same round: after one frame nothing is pending and the log holds both
        // events.
        game::LevelEvent made;
        made.kind = game::LevelEventKind::ProductMade;
        made.item = game::ItemKind::寿司_B;
        level.Raise(made);
    });
    level.Listen(game::LevelEventKind::ProductMade, off.AddComponent<Raiser>(), [&](const game::LevelEvent& e) {
        order.push_back("made " + std::string(game::NameOf(e.item)));
    });
    level.Listen(game::LevelEventKind::ProductMade, gone.AddComponent<Raiser>(),
                 [&](const game::LevelEvent&) { order.push_back("gone"); });
    // These two are Raisers as well, so their Update would read heard if it ran; it is set before
    // any frame.
    for (Raiser* r : {off.GetComponent<Raiser>(), gone.GetComponent<Raiser>()}) r->heard = &heard;
    off.SetActive(false);
    // Both listeners registered before this point, so the test sees what happens to an existing
    // registration. The frame that follows completes the destruction while no event is being
    // raised.
    scene.Destroy(gone);
    scene.Frame(0.02);

    raiser.updateTable = 7;
    scene.Frame(0.02);
    // The listener added during this hand-out leaves no "late 7" here, although the product event
    // went out after it had joined.
    EXPECT_EQ(order, (std::vector<std::string>{"table 7", "made 寿司_B"}))
        << "a switched-off listener still hears, a destroyed one does not";
    EXPECT_EQ(level.PendingEvents(), 0u);
    ASSERT_EQ(level.FrameEvents().size(), 2u);
    EXPECT_EQ(level.FrameEvents()[1].kind, game::LevelEventKind::ProductMade);

    // The listener that joined during table 7 now hears the product of table 8 and writes "late
    // 7", as it holds its table number by value. The one that joins during table 8 stays silent,
    // so there is no "late 8". The order also shows the earlier registration being served first.
    raiser.updateTable = 8;
    scene.Frame(0.02);
    EXPECT_EQ(order, (std::vector<std::string>{"table 7", "made 寿司_B", "table 8", "made 寿司_B", "late 7"}));
}

TEST(Level, EachSceneSeesItsOwnSubsystemsAndAGoneOneReadsAsAbsent) {
    engine::Scene first, second;
    engine::GameObject& holder = first.CreateObject("tip");
    game::Tip& tip = holder.AddComponent<game::Tip>();
    // Each scene runs a frame before the lookups, so work a component does in its first frame is
    // done by then.
    first.Frame(1.0 / 120.0);
    second.CreateObject("nothing");
    second.Frame(1.0 / 120.0);

    EXPECT_EQ(game::Level::Of(tip).Tips(), &tip);
    // The Money component only serves as a way into the second scene, because Level::Of finds a
    // level through a component.
    const engine::Component& elsewhere = second.CreateObject("probe").AddComponent<game::Money>();
    EXPECT_EQ(game::Level::Of(elsewhere).Tips(), nullptr) << "another scene's tip is not this scene's";

    first.Destroy(holder);
    first.Frame(1.0 / 120.0);
    // A fresh probe is needed, since tip was destroyed with its holder and can no longer lead to
    // the level.
    engine::Component& stillThere = first.CreateObject("probe").AddComponent<game::Money>();
    EXPECT_EQ(game::Level::Of(stillThere).Tips(), nullptr) << "a destroyed subsystem reads as absent";
}

TEST(Level, LiveBillsAreTheActiveOnesWhereTheyLieNow) {
    engine::Scene scene;
    engine::GameObject& bill = scene.CreateObject("bill");
    game::Money& money = bill.AddComponent<game::Money>();
    scene.Frame(1.0 / 120.0);
    const game::Level& level = game::Level::Of(money);
    const glm::vec3 top{4.0f, 1.0f, 0.0f};

    struct Case {
        const char* name;
        glm::vec3 at;
        bool active;
        // The expected answer of AnyBillWithin for a distance of 1 around top.
        bool near;
    };
    const Case cases[] = {
        {"on the top", top, true, true},
        {"just inside the distance", top + glm::vec3(0.99f, 0.0f, 0.0f), true, true},
        {"just outside it", top + glm::vec3(1.01f, 0.0f, 0.0f), true, false},
        {"on the top but switched off", top, false, false},
        {"back on", top, true, true},
    };
    // The rows run in order on the same bill: "back on" follows the switched-off row, so it also
    // proves that a bill counts again once it is reactivated.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No frame runs between moving or switching the bill and the query, so the level has to
        // use the current position and active state. An offset of 0.99 lies within the distance of
        // 1, while 1.01 does not.
        bill.GetTransform().SetPosition(c.at);
        bill.SetActive(c.active);
        EXPECT_EQ(level.AnyBillWithin(top, 1.0f), c.near);
    }
    // The last row left the bill active on the top, so only its destruction can turn the answer to
    // false.
    scene.Destroy(bill);
    scene.Frame(1.0 / 120.0);
    EXPECT_FALSE(level.AnyBillWithin(top, 1.0f)) << "a destroyed bill is gone from the level";
}

}  // namespace
