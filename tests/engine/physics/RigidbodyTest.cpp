// Rigid bodies as game code drives them: gravity and velocity read back,
// kinematic moves that happen at the step, immediate placement, dynamic moves
// stopped by walls, frozen rotation, and bodies that leave the world.

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

using Rigidbodies = PhysicsScene;

struct FallCase {
    const char* name;
    bool useGravity;
    glm::vec3 initialVelocity;
    glm::vec3 expectedVelocity;      // after 25 steps
    glm::vec3 expectedDisplacement;  // after 25 steps
};
void PrintTo(const FallCase& c, std::ostream* out) { *out << c.name; }

// Bullet integrates velocity first, then position: after n steps of dt the
// drop is g dt^2 n (n + 1) / 2.
constexpr float kG = 9.81f;
// With 25 steps this gives 9.81 * 0.0004 * 325 = 1.275. The textbook g t^2 / 2 over half a second
// gives 1.226, which is further off than the tolerance of the test, so the stepwise sum is needed.
constexpr float kDrop = kG * 0.02f * 0.02f * 25 * 26 / 2;

class Falling : public PhysicsScene, public ::testing::WithParamInterface<FallCase> {};

TEST_P(Falling, VelocityAndPositionReadBackAfterHalfASecond) {
    const FallCase& c = GetParam();
    GameObject& ball = Sphere("ball", {0, 10, 0}, 0.5f, Motion::Dynamic);
    auto& rb = *ball.GetComponent<Rigidbody>();
    rb.useGravity = c.useGravity;
    rb.angularDrag = 0;
    // The velocity is set before the body has been through any step and must survive its first
    // one.
    rb.SetVelocity(c.initialVelocity);
    Step(25);
    glm::vec3 v = rb.Velocity();
    EXPECT_NEAR(v.x, c.expectedVelocity.x, 1e-3);
    EXPECT_NEAR(v.y, c.expectedVelocity.y, 1e-3);
    EXPECT_NEAR(v.z, c.expectedVelocity.z, 1e-3);
    glm::vec3 moved = ball.GetTransform().Position() - glm::vec3(0, 10, 0);
    EXPECT_NEAR(moved.x, c.expectedDisplacement.x, 2e-3);
    EXPECT_NEAR(moved.y, c.expectedDisplacement.y, 2e-3);
    EXPECT_NEAR(moved.z, c.expectedDisplacement.z, 2e-3);
    // Exact equality is intended: both must report the same placement, not two separately rounded
    // ones.
    EXPECT_EQ(rb.Position(), ball.GetTransform().Position()) << "the body and its Transform agree";
}

// Over 0.5 s the sideways throw at 2 units/s covers 1 unit and the weightless ball at -3 covers
// -1.5. These hold only if the default drag takes nothing away.
INSTANTIATE_TEST_SUITE_P(
    Rigidbodies, Falling,
    ::testing::Values(FallCase{"gravity", true, {0, 0, 0}, {0, -kG * 0.5f, 0}, {0, -kDrop, 0}},
                      FallCase{"thrown", true, {2, 0, 0}, {2, -kG * 0.5f, 0}, {1, -kDrop, 0}},
                      FallCase{"weightless", false, {0, 0, -3}, {0, 0, -3}, {0, 0, -1.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rigidbodies, DragDividesTheVelocityByOnePlusDragTimesTheStepEachStep) {
    GameObject& ball = Sphere("ball", {0, 0, 0}, 0.5f, Motion::Dynamic);
    auto& rb = *ball.GetComponent<Rigidbody>();
    rb.useGravity = false;
    rb.drag = 1.0f;
    rb.SetVelocity({2, 0, 0});
    Step(50);
    // The expected speed is about 0.743. A continuous decay, 2 / e, would give 0.736 and fail the
    // tolerance, so this pins down the per-step formula.
    EXPECT_NEAR(rb.Velocity().x, 2.0f * std::pow(1.0f / 1.02f, 50.0f), 1e-3f);
}

TEST_F(Rigidbodies, GravityOfTheWorldIsEarthsAndCanChange) {
    EXPECT_EQ(world.Gravity(), glm::vec3(0, -9.81f, 0));
    GameObject& ball = Sphere("ball", {0, 0, 0}, 0.5f, Motion::Dynamic);
    // Gravity is changed after the ball exists but before the first step, so the ball never gains
    // speed and its position can be compared exactly.
    world.SetGravity({0, 0, 0});
    Step(10);
    EXPECT_EQ(ball.GetTransform().Position(), glm::vec3(0, 0, 0));
}

TEST_F(Rigidbodies, KinematicMovePositionHappensAtTheNextStep) {
    GameObject& lift = Box("lift", {0, 0, 0}, {1, 1, 1}, Motion::Kinematic);
    auto& rb = *lift.GetComponent<Rigidbody>();
    Step();
    // Both calls only set a target. The Transform and the body keep the old pose until the step
    // runs, which the two checks before Step confirm.
    rb.MovePosition({1, 0, 0});
    rb.MoveRotation(engine::Transform::FromEuler({0, 90, 0}));
    EXPECT_EQ(lift.GetTransform().Position(), glm::vec3(0, 0, 0)) << "nothing moves before the step";
    EXPECT_EQ(rb.Position(), glm::vec3(0, 0, 0));
    Step();
    EXPECT_NEAR(glm::distance(lift.GetTransform().Position(), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    // A quaternion and its negation describe the same rotation, so the absolute dot product is
    // compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(lift.GetTransform().Rotation(), engine::Transform::FromEuler({0, 90, 0}))), 1.0f,
                1e-5f);
    // One unit in one 0.02 s step is 50 units/s.
    EXPECT_NEAR(rb.Velocity().x, 1.0f / 0.02f, 1e-2f) << "a move has the velocity that covers it in one step";
    // A step without a new request must leave the platform in place with zero velocity; a target
    // that stayed active would show up here.
    Step();
    EXPECT_NEAR(glm::distance(lift.GetTransform().Position(), glm::vec3(1, 0, 0)), 0.0f, 1e-5f) << "one move, once";
    EXPECT_NEAR(glm::length(rb.Velocity()), 0.0f, 1e-4f);
}

TEST_F(Rigidbodies, KinematicPlatformCarriesWhatRestsOnIt) {
    GameObject& platform = Box("platform", {0, 0, 0}, {6, 0.2f, 2}, Motion::Kinematic);
    // The platform's top is at y = 0.1 and the crate's half height is 0.25, so at 0.35 it starts
    // just touching.
    GameObject& crate = Box("crate", {-2, 0.35f, 0}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    platform.GetComponent<Collider>()->friction = 1.0f;
    crate.GetComponent<Collider>()->friction = 1.0f;
    Step(25);  // the crate lands
    auto& driver = platform.AddComponent<FixedDriver>();
    auto& rb = *platform.GetComponent<Rigidbody>();
    // The target is built from the current position in every step, so 50 steps of 0.02 add up to 1
    // unit.
    driver.fixed = [&] { rb.MovePosition(rb.Position() + glm::vec3(0.02f, 0, 0)); };  // 1 unit/s
    // Measured after the settling steps, so only the ride itself counts. The wider tolerance on
    // the crate allows for a little slip, since friction alone carries it.
    float start = crate.GetTransform().Position().x;
    scene.RunFor(1.0);
    EXPECT_NEAR(platform.GetTransform().Position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(crate.GetTransform().Position().x - start, 1.0f, 0.05f);
}

TEST_F(Rigidbodies, SettingTheTransformPlacesTheBodyAtOnce) {
    GameObject& ball = Sphere("ball", {0, 10, 0}, 0.5f, Motion::Dynamic);
    auto& rb = *ball.GetComponent<Rigidbody>();
    Step(10);
    float fallSpeed = rb.Velocity().y;
    ball.GetTransform().SetPosition({5, 20, 0});
    EXPECT_EQ(rb.Position(), glm::vec3(5, 20, 0)) << "the body reads the new placement before any step";
    Step();
    EXPECT_NEAR(ball.GetTransform().Position().x, 5.0f, 1e-5f);
    // The step first adds gravity to the old fall speed and then moves by the result. After ten
    // steps the speed is about -1.96, so the next step uses -2.16 and the ball ends near y =
    // 19.957.
    EXPECT_NEAR(ball.GetTransform().Position().y, 20.0f + (fallSpeed - kG * 0.02f) * 0.02f, 1e-4f)
        << "placement keeps the velocity, as a teleport";

    // The opposite direction from above: placing the body must show in the Transform at once,
    // without a step.
    rb.SetPosition({-3, 1, 0});
    EXPECT_EQ(ball.GetTransform().Position(), glm::vec3(-3, 1, 0)) << "SetPosition moves the object too";
    EXPECT_EQ(rb.Position(), glm::vec3(-3, 1, 0));
}

// A body driven by MovePosition every step into a wall stops at the wall.
struct WallCase {
    const char* name;
    bool wall;
    // Open space allows 50 moves of 0.1, ending at 5. With the wall's face at 1.5 and the crate's
    // half width of 0.5, the centre stops at 1.
    float expectedX;
};
void PrintTo(const WallCase& c, std::ostream* out) { *out << c.name; }

class DynamicMoves : public PhysicsScene, public ::testing::WithParamInterface<WallCase> {};

TEST_P(DynamicMoves, MovePositionOnADynamicBodyIsStoppedByWalls) {
    if (GetParam().wall) Box("wall", {2, 0, 0}, {1, 3, 3}, Motion::Static);  // face at x = 1.5
    GameObject& crate = Box("crate", {0, 0, 0}, {1, 1, 1}, Motion::Dynamic);
    auto& rb = *crate.GetComponent<Rigidbody>();
    rb.useGravity = false;
    // Turning is locked so that contact with the wall cannot rotate the crate and shift its
    // centre.
    rb.freezeRotationX = rb.freezeRotationY = rb.freezeRotationZ = true;
    auto& driver = crate.AddComponent<FixedDriver>();
    driver.fixed = [&] {
        rb.MovePosition(rb.Position() + glm::vec3(0.1f, 0, 0));  // 5 units/s
        // Zeroing the velocity after the request must not cancel the move, which is carried
        // separately from the body's own velocity.
        rb.SetVelocity({0, 0, 0});
    };
    Step(50);
    EXPECT_NEAR(crate.GetTransform().Position().x, GetParam().expectedX, 0.05f);
    EXPECT_NEAR(glm::length(rb.Velocity()), 0.0f, 1e-4f) << "the move's velocity is not kept";
}

INSTANTIATE_TEST_SUITE_P(Rigidbodies, DynamicMoves,
                         ::testing::Values(WallCase{"open", false, 5.0f}, WallCase{"wall", true, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A box dropped on its edge topples unless its rotation is frozen.
TEST_F(Rigidbodies, FrozenRotationKeepsATiltedBoxFromToppling) {
    // The floor's top is at y = 0, as in the other tests with this floor height, so a resting
    // box's centre height equals its half height.
    Box("floor", {0, -0.5f, 0}, {10, 1, 10}, Motion::Static);
    GameObject& free = Box("free", {-2, 1, 0}, {1, 1, 1}, Motion::Dynamic);
    GameObject& frozen = Box("frozen", {2, 1, 0}, {1, 1, 1}, Motion::Dynamic);
    // At 30 degrees the lowest corner is about 0.68 below the centre, so from y = 1 each box
    // starts clear of the floor and lands on an edge.
    free.GetTransform().SetEulerAngles({0, 0, 30});
    frozen.GetTransform().SetEulerAngles({0, 0, 30});
    auto& rb = *frozen.GetComponent<Rigidbody>();
    rb.freezeRotationX = rb.freezeRotationY = rb.freezeRotationZ = true;
    scene.RunFor(2.0);
    auto tilt = [](GameObject& o) {
        glm::vec3 up = o.GetTransform().Up();
        // Rounding can push the component slightly past 1, for which acos returns NaN, so it is
        // clamped first.
        return glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f)));
    };
    EXPECT_NEAR(tilt(frozen), 30.0f, 0.1f);
    float settled = tilt(free);
    // The free box may fall back flat or roll onto its side, so a tilt near 0 or near 90 degrees
    // is accepted.
    EXPECT_TRUE(settled < 1.0f || std::abs(settled - 90.0f) < 1.0f) << "came to rest on a face, tilt " << settled;
}

TEST_F(Rigidbodies, WorldScaleAppliesToShapesAndCompoundChildrenMoveWithTheBody) {
    Box("floor", {0, -0.5f, 0}, {20, 1, 20}, Motion::Static);
    GameObject& big = Box("big", {-3, 3, 0}, {1, 1, 1}, Motion::Dynamic);
    // The scale is set after the collider and body were added, so the shape has to follow the
    // Transform rather than the size given at creation.
    big.GetTransform().SetLocalScale({2, 2, 2});
    // A table: a body on the root, its top and one leg as child colliders.
    GameObject& table = scene.CreateObject("table");
    table.GetTransform().SetPosition({3, 2, 0});
    AddBody(table, Motion::Dynamic);
    GameObject& top = scene.CreateObject("top", &table.GetTransform());
    top.GetTransform().SetLocalPosition({0, 0.5f, 0});
    top.AddComponent<engine::BoxCollider>().size = {2, 0.2f, 2};
    GameObject& leg = scene.CreateObject("leg", &table.GetTransform());
    // The leg is centred on the root and 0.8 high, so the root rests at 0.4. The top, 0.5 above
    // the root, then ends at 0.9.
    leg.AddComponent<engine::BoxCollider>().size = {0.3f, 0.8f, 0.3f};
    // The table stands on a single narrow leg, so tipping about x and z is locked to keep the
    // height checks meaningful.
    table.GetComponent<Rigidbody>()->freezeRotationX = true;
    table.GetComponent<Rigidbody>()->freezeRotationZ = true;
    scene.RunFor(2.0);
    EXPECT_NEAR(big.GetTransform().Position().y, 1.0f, 0.02f) << "a unit box at scale 2 rests on its 2-unit size";
    EXPECT_NEAR(table.GetTransform().Position().y, 0.4f, 0.02f) << "the leg carries the table";
    EXPECT_NEAR(top.GetTransform().Position().y, 0.9f, 0.02f);
    // A collider on a child object reports the body of its parent.
    EXPECT_EQ(top.GetComponent<Collider>()->AttachedRigidbody(), table.GetComponent<Rigidbody>());
}

// A bill's box lies well above its object's origin: spinning, it must turn about the
// box, not swing the box around the origin (it ended out of every player's reach).
TEST_F(Rigidbodies, ABodyTurnsAboutTheMiddleOfItsSolids) {
    GameObject& bill = scene.CreateObject("bill");
    auto& box = bill.AddComponent<engine::BoxCollider>();
    box.size = {0.4f, 0.06f, 0.2f};
    box.center = {0, 0.5f, 0};
    auto& rb = AddBody(bill, Motion::Dynamic, 0.05f);
    rb.useGravity = false;
    rb.angularDrag = 0;
    rb.SetAngularVelocity({0, 0, glm::pi<float>()});
    // One second at pi radians per second is half a turn. The box's middle stays at (0, 0.5, 0)
    // while the origin swings from (0, 0, 0) to (0, 1, 0).
    Step(50);  // half a turn
    const engine::Transform& t = bill.GetTransform();
    // The object is unscaled, so rotating the local centre and adding the position is enough to
    // find the middle in world space.
    const glm::vec3 middle = t.Position() + t.Rotation() * box.center;
    EXPECT_NEAR(glm::length(middle - glm::vec3(0, 0.5f, 0)), 0.0f, 2e-3f) << "the box stayed where it was";
    EXPECT_NEAR(glm::length(t.Position() - glm::vec3(0, 1, 0)), 0.0f, 2e-3f) << "the origin went round it";
    EXPECT_EQ(rb.Position(), t.Position()) << "the body reports its object's origin";
    EXPECT_EQ(rb.Rotation(), t.Rotation());

    // The spin is stopped first so that the step after placement cannot move the origin off its
    // new spot.
    rb.SetAngularVelocity({0, 0, 0});
    rb.SetPosition({4, 0, 0});
    Step();
    EXPECT_NEAR(glm::length(t.Position() - glm::vec3(4, 0, 0)), 0.0f, 1e-5f) << "placement is of the origin";
    // After the half turn the box hangs below its origin, with its middle at y = -0.5. The floor's
    // top is at -1 and the box is 0.03 thick on each side of its middle, so it comes to rest at
    // -0.97.
    GameObject& floor = Box("floor", {4, -1.5f, 0}, {4, 1, 4}, Motion::Static);
    rb.useGravity = true;
    scene.RunFor(1.0);
    EXPECT_NEAR((t.Position() + t.Rotation() * box.center).y, -0.97f, 0.02f) << "the box lies on " << floor.Name();
}

struct LeaveCase {
    const char* name;
    // The back function must undo what leave did to the same floor.
    std::function<void(GameObject& floor)> leave, back;
};
void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

class LeavingTheWorld : public PhysicsScene, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTheWorld, ASwitchedOffFloorLetsGoAndComesBack) {
    GameObject& floor = Box("floor", {0, -0.5f, 0}, {10, 1, 10}, Motion::Static);
    GameObject& crate = Box("crate", {0, 1, 0}, {1, 1, 1}, Motion::Dynamic);
    scene.RunFor(1.0);
    // The crate must really be resting before the floor goes; otherwise the later fall would prove
    // nothing.
    ASSERT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.02f);
    GetParam().leave(floor);
    // In half a second the crate drops about 1.28, from 0.5 to roughly -0.78. It has been lying
    // still, so removing the floor must also set it moving again.
    scene.RunFor(0.5);
    EXPECT_LT(crate.GetTransform().Position().y, -0.5f) << "it fell through where the floor was";
    EXPECT_FALSE(floor.GetComponent<Collider>()->IsInWorld());
    GetParam().back(floor);
    // A new crate, 3 units aside, tests the returned floor, because the first one is by now inside
    // the space the floor fills again.
    GameObject& second = Box("second", {3, 1, 0}, {1, 1, 1}, Motion::Dynamic);
    scene.RunFor(1.0);
    EXPECT_NEAR(second.GetTransform().Position().y, 0.5f, 0.02f) << "the floor is back";
}

INSTANTIATE_TEST_SUITE_P(
    Rigidbodies, LeavingTheWorld,
    ::testing::Values(LeaveCase{"ColliderSwitchedOff",
                                [](GameObject& f) { f.GetComponent<Collider>()->SetEnabled(false); },
                                [](GameObject& f) { f.GetComponent<Collider>()->SetEnabled(true); }},
                      LeaveCase{"ObjectDeactivated", [](GameObject& f) { f.SetActive(false); },
                                [](GameObject& f) { f.SetActive(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten steps before, ten while inactive and one after: the height must be identical across the
// pause and lower again straight after it.
TEST_F(Rigidbodies, ABodyDeactivatedAndBackKeepsFallingFromWhereItWas) {
    GameObject& ball = Sphere("ball", {0, 10, 0}, 0.5f, Motion::Dynamic);
    Step(10);
    float y = ball.GetTransform().Position().y;
    ball.SetActive(false);
    Step(10);
    EXPECT_EQ(ball.GetTransform().Position().y, y) << "an inactive body does not move";
    ball.SetActive(true);
    Step(1);
    EXPECT_LT(ball.GetTransform().Position().y, y);
}

// The world keeps the records (and Bullet objects) of bodies and colliders that left
// for the next ones. Whatever the one before was (frozen, dragged, spinning, a trigger),
// a body or a collider that takes its place behaves exactly as one made in a world
// that never had it: checked against a twin made beside it, far enough not to meet.
TEST_F(Rigidbodies, ABodyOrColliderTakingTheRecordOfOneThatLeftBehavesAsNew) {
    GameObject& floor = Box("floor", {0, -0.5f, 0}, {60, 1, 10}, Motion::Static);
    (void)floor;
    // Later rounds also follow the crates and ledges destroyed at the end of the round before, so
    // more kinds of leftovers are covered.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Leaves: a thin dragged body that settled on the floor (kinematic then), with a
        // trigger child, and a static trigger.
        GameObject& odd = Box("odd", {-20, 3, 0}, {1, 0.1f, 1}, Motion::Dynamic);
        auto& oddBody = *odd.GetComponent<Rigidbody>();
        // Drag 5 limits the fall to about 2 units/s, so the 2.95 units down to the floor take most
        // of the 100 steps below.
        oddBody.drag = 5.0f;
        oddBody.freezeRotationY = true;
        oddBody.settleOnLanding = true;
        GameObject& sensor = scene.CreateObject("sensor", &odd.GetTransform());
        sensor.AddComponent<engine::SphereCollider>().isTrigger = true;
        GameObject& zone = Box("zone", {-20, 0.5f, 4}, {2, 1, 2}, Motion::Static, true);
        Step(100);
        ASSERT_TRUE(oddBody.IsSettled());
        // Deactivated rather than destroyed, because odd has to come back at the end of the round
        // while others have been created in the meantime.
        odd.SetActive(false);
        zone.SetActive(false);
        Step(1);
        // Take their place (made now, so they reuse what was kept): a plain falling box and
        // a solid ledge, each beside a twin.
        GameObject& crate = Box("crate", {0, 4, 0}, {1, 1, 1}, Motion::Dynamic);
        GameObject& twin = Box("twin", {10, 4, 0}, {1, 1, 1}, Motion::Dynamic);
        // Both get the same velocity, so any difference between them must come from state left
        // behind by an earlier body or collider.
        crate.GetComponent<Rigidbody>()->SetVelocity({1, 0, 0.5f});
        twin.GetComponent<Rigidbody>()->SetVelocity({1, 0, 0.5f});
        GameObject& ledge = Box("ledge", {2, 1, 0}, {6, 0.2f, 6}, Motion::Static);
        GameObject& twinLedge = Box("twinLedge", {12, 1, 0}, {6, 0.2f, 6}, Motion::Static);
        (void)ledge;
        (void)twinLedge;
        // Comparing at each step catches a brief deviation that the resting positions would hide.
        // The offset must stay (10, 0, 0) through the fall and the landing.
        for (int i = 0; i < 60; ++i) {
            Step();
            const glm::vec3 offset = twin.GetTransform().Position() - crate.GetTransform().Position();
            ASSERT_NEAR(offset.x, 10.0f, 1e-4f) << "step " << i;
            ASSERT_NEAR(offset.y, 0.0f, 1e-4f) << "step " << i;
            ASSERT_NEAR(offset.z, 0.0f, 1e-4f) << "step " << i;
        }
        // The ledge's top is at 1.1 and the crate's half height is 0.5.
        EXPECT_NEAR(crate.GetTransform().Position().y, 1.6f, 0.05f) << "it came to rest on the ledge";
        // The one that left comes back where it was.
        odd.SetActive(true);
        Step(2);
        // Half of its 0.1 thickness above the floor: odd returns to where it had settled,
        // unaffected by what the crates did.
        EXPECT_NEAR(odd.GetTransform().Position().y, 0.05f, 0.01f);
        // Everything but the floor is removed, so the next round starts with free space at the
        // same places. The references taken in this round must not be used after this.
        for (GameObject* o : {&odd, &zone, &crate, &twin, &ledge, &twinLedge}) scene.Destroy(*o);
        Step(1);
    }
}

}  // namespace
}  // namespace physics_test
