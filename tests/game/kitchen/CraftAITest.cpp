// Hired workers: a new hire walks from the spawn point to its post on the
// navigation mesh, a restored one starts there; both work whenever the station
// can, holding the prop of the station's kind.

#include <glm/geometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/nav/NavComponents.h"
#include "engine/scene/Transform.h"
#include "tests/game/kitchen/KitchenFixture.h"

namespace {

using kitchentest::Assembling;
using kitchentest::Cutting;
using kitchentest::KitchenScene;
using kitchentest::StationData;

// Checks the two ways a station gets its worker and what that worker then does for it. A hire
// through 刷新雇用厨师 starts at the spawn point, waits until ok is set, passes through State::Move and
// reaches State::Work at workpos. A haveCraft flag stored before Build puts the worker at workpos
// straight away. The remaining tests guard a repeated Init and the restart of the upgrade effect.
class Workers : public KitchenScene {
protected:
    // Leaves out height, so a body standing higher or lower than the marker still counts as being
    // at it.
    static float Flat(const glm::vec3& a, const glm::vec3& b) {
        return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
    }
};

TEST_F(Workers, ANewHireWalksInFromTheSpawnPointThenWorks) {
    prefs->SetInt("cut1need0", 3);
    StartLevel();
    game::Station& station = Build(Cutting());
    station.刷新雇用厨师();
    EXPECT_EQ(prefs->GetInt("haveCraft" + station.savestr), 1);
    ASSERT_TRUE(station.craftAI);
    game::CraftAI& worker = *station.craftAI;
    engine::GameObject& body = worker.GetObject();
    const glm::vec3 spawn = Tagged("craftspawnpos").GetTransform().Position();
    EXPECT_EQ(body.GetTransform().Parent(), &Tagged("craftpool").GetTransform());
    EXPECT_LT(Flat(body.GetTransform().Position(), spawn), 1e-4f);

    // The two runs bracket the 0.5 s wait: the clock reads 0.45 s here and 0.65 s after the next
    // one.
    Run(0.45);
    EXPECT_FALSE(worker.ok);
    EXPECT_LT(Flat(body.GetTransform().Position(), spawn), 1e-4f) << "it waits 0.5 s before it acts";
    EXPECT_EQ(Shelf(station, 0).curcount, 3);

    Run(0.2);
    EXPECT_TRUE(worker.ok);
    EXPECT_EQ(worker.state, game::CraftAI::State::Move);
    EXPECT_TRUE(worker.anim->GetBool("Walk"));
    EXPECT_FALSE(station.craftWork);

    const glm::vec3 post = station.workpos->GetTransform().Position();
    // RunUntil returns -1 when the post is not reached in 10 s and 0 when the worker is already
    // there; the strict comparison rejects both.
    ASSERT_GT(RunUntil([&] { return worker.state == game::CraftAI::State::Work; }, 10.0), 0.0);
    EXPECT_LT(glm::distance(body.GetTransform().Position(), post), 0.5f);
    Run(2 * kFrame);
    EXPECT_FALSE(worker.anim->GetBool("Walk"));
    EXPECT_TRUE(worker.inworkpos);
    EXPECT_TRUE(worker.working);
    EXPECT_TRUE(station.craftWork);
    EXPECT_EQ(Shelf(station, 0).curcount, 2) << "its work started a gathering";
    const glm::vec3 facing = body.GetTransform().Forward();
    const glm::vec3 toStation = station.GetTransform().Position() - body.GetTransform().Position();
    // Heights are dropped before normalizing, so only the heading counts. A dot product above 0.99
    // allows about 8 degrees of error.
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(facing.x, facing.z)), glm::normalize(glm::vec2(toStation.x, toStation.z))),
              0.99f)
        << "it faces the station";

    station.刷新雇用厨师();
    std::vector<game::CraftAI*> workers;
    Scene().FindObjectsOfType(workers);
    EXPECT_EQ(workers.size(), 1u) << "one worker per station";
}

TEST_F(Workers, ARestoredHireStartsAtItsPostWithThePropOfItsStation) {
    struct Case {
        StationData data;
        bool knife;
    };
    StationData make = Assembling();
    make.position = {10, 0, 0};
    // The store is not cleared between the cases. Each has its own haveCraft key, and StartLevel
    // reloads the scene, so the first station is gone before the second is built.
    for (const Case& c : {Case{Cutting(), true}, Case{make, false}}) {
        SCOPED_TRACE(c.data.kind);
        prefs->SetInt("haveCraft" + c.data.savestr, 1);
        StartLevel();
        game::Station& station = Build(c.data);
        ASSERT_TRUE(station.craftAI);
        game::CraftAI& worker = *station.craftAI;
        EXPECT_TRUE(station.haveCooker);
        EXPECT_FALSE(station.SelfWork()) << "the player leaves a hired station to its worker";
        // Measured with height and before another frame runs, so the worker must have been placed
        // here during Build and cannot have walked.
        EXPECT_LT(glm::distance(worker.GetTransform().Position(), station.workpos->GetTransform().Position()), 1e-4f);
        EXPECT_EQ(worker.speed, 3.4f);

        RunUntil([&] { return worker.working; }, 2.0);
        EXPECT_EQ(worker.dao->ActiveSelf(), c.knife);
        EXPECT_EQ(worker.ganmianhzang->ActiveSelf(), !c.knife);
        EXPECT_TRUE(worker.anim->GetBool("Cut"));
    }
}

TEST_F(Workers, ASecondInitChangesNothing) {
    prefs->SetInt("haveCraft" + Cutting().savestr, 1);
    StartLevel();
    game::Station& station = Build(Cutting());
    game::CraftAI& worker = *station.craftAI;
    engine::GameObject& elsewhere = Tagged("craftspawnpos");
    // 0.6 s take the worker past its 0.5 s wait, so the second Init meets one that is already
    // active.
    Run(0.6);
    // The arguments differ from what the worker holds, so one that slipped through would show in
    // the fields below.
    worker.Init(nullptr, 9.0f, &elsewhere, false);
    EXPECT_EQ(worker.station.Get(), &station);
    EXPECT_EQ(worker.target.Get(), station.workpos.Get());
    EXPECT_EQ(worker.speed, 3.4f);
    EXPECT_TRUE(worker.cut);
    EXPECT_TRUE(worker.navMeshAgent->Enabled()) << "navigation stays on";
}

TEST_F(Workers, TheUpgradeEffectRestarts) {
    prefs->SetInt("haveCraft" + Cutting().savestr, 1);
    StartLevel();
    game::CraftAI& worker = *Build(Cutting()).craftAI;
    engine::GameObject& effect = *worker.升级特效;
    // Starting from the active state means the one extra OnEnable expected below has to come from
    // switching off and on again.
    effect.SetActive(true);
    // Counts activations, because ActiveSelf reads true both before and after a restart and cannot
    // show that one happened.
    struct Probe : engine::Component {
        int enables = 0;
        void OnEnable() override { ++enables; }
    };
    Probe& probe = effect.AddComponent<Probe>();
    // Read after AddComponent, so an OnEnable raised by adding the probe itself is not counted as
    // a restart.
    const int before = probe.enables;
    worker.显示粒子();
    EXPECT_EQ(probe.enables, before + 1);
    EXPECT_TRUE(effect.ActiveSelf());
}

}  // namespace
