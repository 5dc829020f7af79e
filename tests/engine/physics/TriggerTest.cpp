// Trigger callbacks as the pickup rules and customers rely on them: enter,
// one stay per collider pair per physics step, exit, in the right steps; which
// kinds of collider pair; exact shapes; colliders that leave while inside; and
// callbacks that create and destroy objects.

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

using Triggers = PhysicsScene;

// Builds the full run of entries one listener should log for one overlap. The first stay falls in
// the same step as the enter, and the exit step has no stay: enter 8 and exit 33 give stays in
// steps 8 to 32, 25 of them.
std::vector<TriggerEntry> Expected(const std::string& self, const std::string& other, std::uint64_t enter,
                                   std::uint64_t exit) {
    std::vector<TriggerEntry> out{{"enter", self, other, enter}};
    for (std::uint64_t s = enter; s < exit; ++s) out.push_back({"stay", self, other, s});
    out.push_back({"exit", self, other, exit});
    return out;
}

// Both sides of a pair write to the same log, so their entries interleave. This picks out one
// listener's entries and keeps their order, which lets a test compare a whole sequence without
// fixing which side is called first.
std::vector<TriggerEntry> Of(const TriggerLog& log, const std::string& self) {
    std::vector<TriggerEntry> out;
    for (const auto& e : log.entries)
        if (e.self == self) out.push_back(e);
    return out;
}

TEST_F(Triggers, EnterStayAndExitComeInTheStepsOfTheOverlap) {
    GameObject& zone = Box("zone", {0, 0, 0}, {2, 2, 2}, Motion::Static, true);
    GameObject& ball = Sphere("ball", {-2, 0, 0}, 0.25f, Motion::Dynamic);
    auto& rb = *ball.GetComponent<Rigidbody>();
    // Without gravity the ball keeps to the x axis at constant speed, which makes the steps of the
    // overlap exact.
    rb.useGravity = false;
    rb.SetVelocity({5, 0, 0});  // 0.1 per step: x = -2 + 0.1 n
    Listen(zone);
    Listen(ball);
    // Step 33 puts the ball at x = 1.3, clear of the zone. The steps after it are there to catch
    // any late event, since the whole sequence is compared.
    Step(40);
    // Overlapping while |x| < 1.25: from step 8 (x = -1.2) to step 32 (x = 1.2).
    EXPECT_EQ(Of(log, "zone"), Expected("zone", "ball", 8, 33));
    // The ball is not a trigger itself, yet it hears the same steps as the zone.
    EXPECT_EQ(Of(log, "ball"), Expected("ball", "zone", 8, 33));
}

TEST_F(Triggers, StayComesOncePerPhysicsStepNotPerFrame) {
    GameObject& zone = Box("zone", {0, 0, 0}, {2, 2, 2}, Motion::Static, true);
    GameObject& crate = Box("crate", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    crate.GetComponent<Rigidbody>()->useGravity = false;
    Listen(zone);
    // Frames of 1/120 s against physics steps of 0.02 s: 120 frames but 50 steps in the second, so
    // a stay sent per frame would show as 120.
    scene.RunFor(1.0, 1.0 / 120.0);
    EXPECT_EQ(log.Count("stay", "zone", "crate"), 50);
    std::vector<std::uint64_t> steps;
    for (const auto& e : log.entries)
        if (e.phase == "stay") steps.push_back(e.step);
    // Entries are logged in step order, so a step that appeared twice would stand next to itself.
    EXPECT_EQ(std::adjacent_find(steps.begin(), steps.end()), steps.end()) << "never twice in one step";
}

// One combination of two overlapping colliders. Trigger events are expected when at least one of
// the two is a trigger and at least one is on a body; the cases with pairs false each break one of
// these conditions.
struct PairCase {
    const char* name;
    Motion firstMotion;
    bool firstTrigger;
    Motion secondMotion;
    bool secondTrigger;
    bool pairs;
};
void PrintTo(const PairCase& c, std::ostream* out) { *out << c.name; }

class TriggerPairs : public PhysicsScene, public ::testing::WithParamInterface<PairCase> {};

TEST_P(TriggerPairs, WhichCollidersMeet) {
    const PairCase& c = GetParam();
    GameObject& first = Box("first", {0, 0, 0}, {2, 2, 2}, c.firstMotion, c.firstTrigger);
    // The sphere reaches from x = 0 to 1 and so lies within the first box. The shapes overlap in
    // every case, and only the kinds of collider decide the result.
    GameObject& second = Sphere("second", {0.5f, 0, 0}, 0.5f, c.secondMotion, c.secondTrigger);
    // Static objects carry no Rigidbody, hence the null check. Gravity goes off so that dynamic
    // ones do not drop out of the overlap.
    for (GameObject* o : {&first, &second})
        if (auto* rb = o->GetComponent<Rigidbody>()) rb->useGravity = false;
    Listen(first);
    Listen(second);
    Step(3);
    EXPECT_EQ(log.Count("enter", "first", "second"), c.pairs ? 1 : 0);
    EXPECT_EQ(log.Count("enter", "second", "first"), c.pairs ? 1 : 0);
    // Three stays in three steps, because the step of the enter already brings one.
    EXPECT_EQ(log.Count("stay", "first", "second"), c.pairs ? 3 : 0);
}

// Keep both sorts of negative case when adding to this list: two statics never pair even if both
// are triggers, and two solids give no trigger events even with a dynamic body.
INSTANTIATE_TEST_SUITE_P(
    Triggers, TriggerPairs,
    ::testing::Values(PairCase{"StaticTriggerDynamicSolid", Motion::Static, true, Motion::Dynamic, false, true},
                      PairCase{"StaticTriggerKinematicSolid", Motion::Static, true, Motion::Kinematic, false, true},
                      PairCase{"KinematicTriggerStaticSolid", Motion::Kinematic, true, Motion::Static, false, true},
                      PairCase{"DynamicTriggerStaticSolid", Motion::Dynamic, true, Motion::Static, false, true},
                      PairCase{"KinematicTriggerKinematicSolid", Motion::Kinematic, true, Motion::Kinematic, false,
                               true},
                      PairCase{"StaticTriggerKinematicTrigger", Motion::Static, true, Motion::Kinematic, true, true},
                      PairCase{"StaticTriggerStaticSolid", Motion::Static, true, Motion::Static, false, false},
                      PairCase{"StaticTriggerStaticTrigger", Motion::Static, true, Motion::Static, true, false},
                      PairCase{"TwoSolids", Motion::Dynamic, false, Motion::Static, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Triggers, ExactShapesNotBoundingBoxes) {
    GameObject& zone = Sphere("zone", {0, 0, 0}, 1.0f, Motion::Static, true);
    // Inside the sphere's bounding box, outside the sphere (nearest corner 1.06 away).
    Box("corner", {0.85f, 0.85f, 0}, {0.2f, 0.2f, 0.2f}, Motion::Kinematic);
    // Its nearest corner is at (0.5, 0.5), 0.71 from the centre and well inside the radius of 1.
    Box("inside", {0.6f, 0.6f, 0}, {0.2f, 0.2f, 0.2f}, Motion::Kinematic);
    // Exactly touching, face to surface: not an overlap.
    Box("touching", {0, -1.1f, 0}, {0.2f, 0.2f, 0.2f}, Motion::Kinematic);
    // Only the zone listens. The boxes are kinematic, so they stay exactly where they were put and
    // still pair with a static trigger.
    Listen(zone);
    Step(2);
    EXPECT_EQ(log.Count("enter", "zone", "inside"), 1);
    EXPECT_EQ(log.Count("enter", "zone", "corner"), 0);
    EXPECT_EQ(log.Count("enter", "zone", "touching"), 0);
}

// Ways a collider inside a trigger can leave, from test code between frames or
// from inside a trigger callback.
struct LeaveCase {
    const char* name;
    // Has to work both between frames and in the middle of a round of callbacks, since each case
    // is run both ways.
    std::function<void(engine::Scene&, GameObject& plate)> leave;
    std::function<void(GameObject& plate)> back;  // null: gone for good
    bool plateHearsExit;  // its own components are still enabled and active
    bool atOnce;          // leaves in the same round of callbacks (else at the next step)
};
void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

// The bool says whether the plate leaves from inside the zone's stay callback (true) or between
// frames (false).
class Leaving : public PhysicsScene, public ::testing::WithParamInterface<std::tuple<LeaveCase, bool>> {};

TEST_P(Leaving, TheTriggerHearsOneExitAndTheOverlapCanBeginAfresh) {
    const LeaveCase& c = std::get<0>(GetParam());
    const bool fromCallback = std::get<1>(GetParam());
    GameObject& zone = Box("zone", {0, 0, 0}, {2, 2, 2}, Motion::Static, true);
    GameObject& plate = Box("plate", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    plate.GetComponent<Rigidbody>()->useGravity = false;
    Listener& zoneListener = Listen(zone);
    Listen(plate);
    Step(3);
    ASSERT_EQ(log.Count("stay", "zone", "plate"), 3);
    // Clearing the log drops the first enter, so any enter counted below would be a false restart
    // of the overlap.
    log.Clear();

    std::uint64_t exitStep;
    if (fromCallback) {
        // With three steps done, this is step 5: one ordinary stay comes first, then the plate
        // leaves during the second.
        const std::uint64_t when = StepNumber() + 2;
        // The step number is captured by value because the variable ends with this block, while
        // the callback runs later, in the steps below.
        zoneListener.onStay = [&, when](Collider&) {
            if (StepNumber() == when) c.leave(scene, plate);
        };
        // With the leave in step 5, a case marked atOnce must exit in step 5 and the others in
        // step 6.
        exitStep = c.atOnce ? when : when + 1;
    } else {
        c.leave(scene, plate);
        // Between frames no round of callbacks is running, so both kinds of leaving are heard in
        // the next step.
        exitStep = StepNumber() + 1;
    }
    Step(5);
    zoneListener.onStay = nullptr;
    ASSERT_EQ(log.Count("exit", "zone", "plate"), 1);
    for (const auto& e : log.entries) {
        if (e.self != "zone") continue;
        if (e.phase == "exit") {
            EXPECT_EQ(e.step, exitStep);
        }
        if (e.phase == "stay") {
            // Equal is allowed: when the plate leaves from a stay callback at once, that stay and
            // the exit share a step.
            EXPECT_LE(e.step, exitStep) << "no stay after the exit";
        }
    }
    EXPECT_EQ(log.Count("enter"), 0);
    // Switching off the collider leaves the plate's listener working, so it still hears the exit.
    // A deactivated or destroyed plate hears nothing, though the zone does.
    EXPECT_EQ(log.Count("exit", "plate", "zone"), c.plateHearsExit ? 1 : 0);

    // The destroyed plate must not be touched again, and calling an empty std::function would
    // throw.
    if (!c.back) return;
    log.Clear();
    c.back(plate);
    Step(2);
    EXPECT_EQ(log.Count("enter", "zone", "plate"), 1) << "back inside: a fresh enter";
}

// The last two values of each row are plateHearsExit and atOnce. With its body switched off the
// plate keeps an enabled collider but counts as static, and a static trigger does not pair with
// that, so the overlap ends at the next step.
const LeaveCase kLeaveCases[] = {
    {"SwitchedOff", [](engine::Scene&, GameObject& p) { p.GetComponent<Collider>()->SetEnabled(false); },
     [](GameObject& p) { p.GetComponent<Collider>()->SetEnabled(true); }, true, true},
    {"Deactivated", [](engine::Scene&, GameObject& p) { p.SetActive(false); },
     [](GameObject& p) { p.SetActive(true); }, false, true},
    {"Destroyed", [](engine::Scene& s, GameObject& p) { s.Destroy(p); }, nullptr, false, true},
    {"BodySwitchedOff", [](engine::Scene&, GameObject& p) { p.GetComponent<Rigidbody>()->SetEnabled(false); },
     [](GameObject& p) { p.GetComponent<Rigidbody>()->SetEnabled(true); }, true, false},
    {"MovedAway", [](engine::Scene&, GameObject& p) { p.GetTransform().SetPosition({10, 0, 0}); },
     [](GameObject& p) { p.GetTransform().SetPosition({0, 0, 0}); }, true, false},
};

// Each way of leaving runs twice, giving names such as SwitchedOffFromCallback and
// SwitchedOffBetweenFrames.
INSTANTIATE_TEST_SUITE_P(Triggers, Leaving, ::testing::Combine(::testing::ValuesIn(kLeaveCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "FromCallback" : "BetweenFrames");
                         });

TEST_F(Triggers, EventsOfAnObjectDestroyedInACallbackAreDropped) {
    GameObject& small = Box("small", {0, 0, 0}, {2, 2, 2}, Motion::Static, true);
    // Both zones hold the plate, so two pairs begin in the same step. The zones themselves are
    // static and do not pair with each other, which leaves the plate's events as the only ones.
    GameObject& large = Box("large", {0, 0, 0}, {3, 3, 3}, Motion::Static, true);
    Listen(small);
    Listen(large);
    GameObject& plate = Box("plate", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    plate.GetComponent<Rigidbody>()->useGravity = false;
    // The plate goes at its first enter, while the events of the other pair are still waiting to
    // be delivered.
    Listen(plate).onEnter = [&](Collider&) { scene.Destroy(plate); };
    Step(3);
    EXPECT_EQ(log.Count("enter", "plate"), 1) << "the first enter destroys it; nothing after";
    EXPECT_EQ(log.Count("stay", "plate"), 0);
    // Which zone comes first is left open, so the test counts the enters of both together.
    int enters = log.Count("enter", "small", "plate") + log.Count("enter", "large", "plate");
    EXPECT_EQ(enters, 1) << "the other trigger's enter came after the destroy and was dropped";
    EXPECT_EQ(log.Count("stay", "", "plate"), 0);
    // One zone should show one enter and one exit, the other none of either. A zone that never
    // heard the plate arrive must not hear it leave.
    for (const char* zone : {"small", "large"})
        EXPECT_EQ(log.Count("exit", zone, "plate"), log.Count("enter", zone, "plate"))
            << zone << ": an exit exactly when it had entered";
}

TEST_F(Triggers, ObjectsCreatedInACallbackJoinAtTheNextStep) {
    GameObject& zone = Box("zone", {0, 0, 0}, {2, 2, 2}, Motion::Static, true);
    GameObject& plate = Box("plate", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    plate.GetComponent<Rigidbody>()->useGravity = false;
    std::uint64_t created = 0;
    Listen(zone).onEnter = [&](Collider&) {
        // The new trigger overlaps the plate from the start but must not join the round of
        // callbacks that is running. Being static it does not pair with the static zone, so it
        // cannot set off this callback again.
        GameObject& late = Box("late", {0, 0, 0}, {1, 1, 1}, Motion::Static, true);
        Listen(late);
        created = StepNumber();
    };
    Step(3);
    // Shows that the callback ran in the first step, so the step compared below is a real one and
    // not the initial zero.
    ASSERT_EQ(created, 1u);
    ASSERT_EQ(log.Count("enter", "late", "plate"), 1);
    for (const auto& e : log.entries)
        if (e.self == "late" && e.phase == "enter") {
            // Created in step 1, so the enter belongs to step 2.
            EXPECT_EQ(e.step, created + 1);
        }
}

TEST_F(Triggers, EachColliderOfABodyPairsOnItsOwnAndTheBodyObjectHearsToo) {
    GameObject& zone = Box("zone", {0, 0, 0}, {4, 2, 2}, Motion::Static, true);
    GameObject& cart = scene.CreateObject("cart");
    // The cart has a body but no collider of its own. The wheels and the sensor have colliders but
    // no body, so all three count as parts of the cart.
    AddBody(cart, Motion::Dynamic).useGravity = false;
    for (auto [name, x] : {std::pair{"left", -1.0f}, std::pair{"right", 1.0f}}) {
        GameObject& wheel = scene.CreateObject(name, &cart.GetTransform());
        wheel.GetTransform().SetLocalPosition({x, 0, 0});
        wheel.AddComponent<engine::BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    }
    // A trigger on the cart itself overlaps both wheels: parts of one body never meet.
    GameObject& sensor = scene.CreateObject("sensor", &cart.GetTransform());
    auto& sensorBox = sensor.AddComponent<engine::BoxCollider>();
    // The sensor spans x = -1.5 to 1.5, and the wheels lie between 0.75 and 1.25 on either side,
    // so only their shared body keeps them from meeting.
    sensorBox.size = {3, 1, 1};
    sensorBox.isTrigger = true;
    Listen(zone);
    Listen(cart);
    Listen(sensor);
    Step(4);
    EXPECT_EQ(log.Count("stay", "zone", "left"), 4);
    EXPECT_EQ(log.Count("stay", "zone", "right"), 4);
    EXPECT_EQ(log.Count("stay", "zone", "sensor"), 4) << "two triggers meet when one is on a body";
    // Three colliders (left, right and sensor) times four steps make 12.
    EXPECT_EQ(log.Count("stay", "cart", "zone"), 12) << "the body's object hears every pair of its colliders";
    EXPECT_EQ(log.Count("stay", "sensor", "zone"), 4);
    EXPECT_EQ(log.Count("enter", "sensor", "left") + log.Count("enter", "sensor", "right"), 0);
    EXPECT_EQ(log.Count("enter", "cart", "sensor"), 0);
}

TEST_F(Triggers, AColliderThatStopsBeingATriggerLeaves) {
    GameObject& zone = Box("zone", {0, 0, 0}, {2, 2, 2}, Motion::Static, true);
    GameObject& crate = Box("crate", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Motion::Kinematic);
    Listen(zone);
    Step(2);
    ASSERT_EQ(log.Count("enter", "zone", "crate"), 1);
    // Two solids have no trigger pair, so the overlap must end though nothing moved. The crate is
    // kinematic and is not pushed out of the zone that is now solid, so it is still inside when
    // the flag comes back.
    zone.GetComponent<Collider>()->isTrigger = false;
    Step(2);
    EXPECT_EQ(log.Count("exit", "zone", "crate"), 1);
    zone.GetComponent<Collider>()->isTrigger = true;
    Step(1);
    // The log was not cleared, so this is the first enter plus one fresh one.
    EXPECT_EQ(log.Count("enter", "zone", "crate"), 2);
    (void)crate;
}

}  // namespace
}  // namespace physics_test
