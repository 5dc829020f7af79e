// What a physics step takes up from game code between steps, and what it reports:
// the world looks again only at what may have changed, so these are the changes a
// shortcut could miss.

#include <functional>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using engine::BoxCollider;

// The checks probe the world with small overlap queries instead of reading Transforms, so they see
// where the physics side believes a collider is. A stale bound or shape shows up as a hit in the
// old place or a miss in the new one.
class Stepping : public PhysicsScene {
protected:
    // The top face lies at y = -0.5 + 1/2 = 0, so a box of height 1 rests with its centre at 0.5.
    GameObject& Floor() { return Box("floor", {0, -0.5f, 0}, {20, 1, 20}, Motion::Static); }
    // Counts the colliders within 0.05 of the point. Keep probes clear of the floor, which counts
    // as well: at y = 0.5 the sphere reaches down only to 0.45.
    std::size_t FoundAt(glm::vec3 point) { return world.OverlapSphere(point, 0.05f, found); }
    std::vector<Collider*> found;
};

TEST_F(Stepping, CountsTheContactManifoldsAndPointsOfTheStep) {
    Floor();
    GameObject& crate = Box("crate", {0, 0.5f, 0}, {1, 1, 1}, Motion::Dynamic);
    Step(10);
    const engine::PhysicsStepStats& resting = world.LastStepStats();
    EXPECT_EQ(resting.contactManifolds, 1) << "the crate on the floor";
    EXPECT_GE(resting.contactPoints, 3) << "a box resting flat touches at its corners";
    // One pair of colliders gives one manifold however many points it holds, and a box face has no
    // more than four corners to touch with.
    EXPECT_LE(resting.contactPoints, 4);

    // The crate's underside is now at 9.5, far more than it can fall in one step, so a count above
    // zero would come from the earlier contact.
    crate.GetComponent<Rigidbody>()->SetPosition({0, 10, 0});
    Step();
    EXPECT_EQ(world.LastStepStats().contactManifolds, 0) << "lifted clear: the old manifold has no points";
    EXPECT_EQ(world.LastStepStats().contactPoints, 0);
}

// Declared ahead because the two types need each other: a case's function takes the fixture by
// reference, and the fixture is parameterized on the case.
class CodeChanges;
struct ChangeCase {
    const char* name;
    // Sets up, steps, changes something by code, then checks after more steps.
    std::function<void(CodeChanges&)> run;
};
// GoogleTest finds this by argument-dependent lookup and prints the case by its name when a test
// fails.
void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

// The case functions are lambdas outside the class and cannot reach protected members, so the
// fixture makes the ones they use public again.
class CodeChanges : public Stepping, public ::testing::WithParamInterface<ChangeCase> {
public:
    using Stepping::Box;
    using Stepping::Floor;
    using Stepping::FoundAt;
    using Stepping::Step;
    engine::Scene& Scene() { return scene; }
};

// An ASSERT that fails inside a case returns from its lambda only. That is enough as long as
// nothing follows the call here.
TEST_P(CodeChanges, AreTakenUpAtTheNextStep) { GetParam().run(*this); }

const ChangeCase kChangeCases[] = {
    {"ReparentedWhileItsPlacementWasUnread",
     [](CodeChanges& t) {
         engine::Scene& scene = t.Scene();
         GameObject& cart = scene.CreateObject("cart");
         auto& body = cart.AddComponent<Rigidbody>();
         body.isKinematic = true;
         GameObject& crate = t.Box("crate", {5, 0, 0}, {0.4f, 0.4f, 0.4f}, Motion::Static);
         t.Step();
         // Moved and then parented before anything read the moved placement.
         crate.GetTransform().SetPosition({6, 0, 0});
         // The crate has no body of its own, so under the cart its collider must pass from
         // standing alone to being part of the cart's body, at (6, 0, 0) and not at the (5, 0, 0)
         // of the last step.
         crate.GetTransform().SetParent(&cart.GetTransform());
         t.Step();
         EXPECT_EQ(crate.GetComponent<Collider>()->AttachedRigidbody(), &body);
         // Three up for the cart takes the crate from (6, 0, 0) to (6, 3, 0), and the probe at its
         // old place must then find nothing.
         body.MovePosition({0, 3, 0});
         t.Step();
         EXPECT_EQ(t.FoundAt({6, 3, 0}), 1u) << "rides with the cart";
         EXPECT_EQ(t.FoundAt({6, 0, 0}), 0u);
     }},
    {"KinematicBodyPlacedThroughItsTransform",
     [](CodeChanges& t) {
         GameObject& lift = t.Box("lift", {0, 0, 0}, {1, 0.2f, 1}, Motion::Kinematic);
         auto& body = *lift.GetComponent<Rigidbody>();
         body.MovePosition({0, 1, 0});
         t.Step(2);
         EXPECT_EQ(lift.GetTransform().Position(), glm::vec3(0, 1, 0)) << "moved by the step, written back";
         // The step itself wrote this Transform last, so it has to tell a placement by code from
         // its own write-back. Otherwise the following steps would pull the lift back to (0, 1,
         // 0).
         lift.GetTransform().SetPosition({4, 1, 0});
         t.Step(3);
         EXPECT_EQ(lift.GetTransform().Position(), glm::vec3(4, 1, 0)) << "left where code put it";
         EXPECT_EQ(t.FoundAt({4, 1, 0}), 1u);
         EXPECT_EQ(t.FoundAt({0, 1, 0}), 0u);
     }},
    {"SleepingBodyPushed",
     [](CodeChanges& t) {
         engine::Scene& scene = t.Scene();
         t.Floor();
         GameObject& crate = t.Box("crate", {0, 0.5f, 0}, {1, 1, 1}, Motion::Dynamic);
         auto& body = *crate.GetComponent<Rigidbody>();
         // Long enough for the crate to come to rest and fall asleep, which the case needs before
         // the push means anything.
         scene.RunFor(4.0);
         ASSERT_TRUE(body.IsSleeping());
         const glm::vec3 rested = crate.GetTransform().Position();
         body.SetVelocity({0, 3, 0});
         // Five steps of 0.02 s at a speed of 3 make 0.3 before gravity takes its share, which
         // leaves some room above the 0.2 asked for.
         t.Step(5);
         EXPECT_GT(crate.GetTransform().Position().y, rested.y + 0.2f) << "woken, and its Transform follows";
         scene.RunFor(2.0);
         EXPECT_NEAR(crate.GetTransform().Position().y, rested.y, 0.02f) << "back on the floor";
     }},
    {"ChildCollidersOfATurningBody",
     [](CodeChanges& t) {
         engine::Scene& scene = t.Scene();
         GameObject& wheel = scene.CreateObject("wheel");
         auto& body = wheel.AddComponent<Rigidbody>();
         body.isKinematic = true;
         GameObject& slat = scene.CreateObject("slat", &wheel.GetTransform());
         slat.GetTransform().SetLocalPosition({2, 0, 0});
         // The slat gets a collider but no Rigidbody, so it belongs to the wheel's body and has to
         // follow its rotation.
         slat.AddComponent<BoxCollider>().size = {0.2f, 0.2f, 0.2f};
         t.Step();
         for (int step = 1; step <= 9; ++step) {
             // The angle is absolute, not an increment: 10 degrees in the first step, 90 in the
             // ninth.
             body.MoveRotation(glm::angleAxis(glm::radians(10.0f * static_cast<float>(step)), glm::vec3(0, 1, 0)));
             t.Step();
         }
         // A quarter turn about +Y takes +X to -Z.
         EXPECT_EQ(t.FoundAt({0, 0, -2}), 1u) << "the slat turned with its wheel";
         EXPECT_EQ(t.FoundAt({2, 0, 0}), 0u);
         // The wheel keeps its quarter turn, so local (3, 0, 0) comes out at world (0, 0, -3).
         slat.GetTransform().SetLocalPosition({3, 0, 0});
         t.Step();
         EXPECT_EQ(t.FoundAt({0, 0, -3}), 1u) << "and moved on it by code";
     }},
    {"BodiesJoiningAndLeavingInAnyOrder",
     [](CodeChanges& t) {
         // Objects leave the world out of the order they came in, and the last one comes
         // into a leaving one's place: the crate, added last, must still fall onto the
         // floor and rest there, with its bounds followed all the way.
         engine::Scene& scene = t.Scene();
         t.Floor();
         std::vector<GameObject*> made;
         for (int i = 0; i < 4; ++i) {
             const float x = 3.0f + static_cast<float>(i);
             made.push_back(&t.Box("static" + std::to_string(i), {x, 5, 0}, {0.5f, 0.5f, 0.5f}, Motion::Static));
             // Statics take the even indices and bodies the odd ones: made[2 * i] is static i and
             // made[2 * i + 1] is body i. Bodies 0 and 2 are triggers.
             made.push_back(&t.Box("body" + std::to_string(i), {x, 8, 3}, {0.5f, 0.5f, 0.5f}, Motion::Kinematic,
                                   i % 2 == 0));
         }
         GameObject& crate = t.Box("crate", {-3, 3, 0}, {1, 1, 1}, Motion::Dynamic);
         t.Step();
         // The removals mix kinds and ways of leaving: static0 is switched off and later returns,
         // body1 is destroyed, body2 is deactivated and static3 is destroyed. All of them stand at
         // x = 3 or beyond, so none can touch the crate at x = -3.
         made[0]->GetComponent<Collider>()->SetEnabled(false);
         t.Step();
         scene.Destroy(*made[3]);
         made[5]->SetActive(false);
         t.Step();
         made[0]->GetComponent<Collider>()->SetEnabled(true);
         scene.Destroy(*made[6]);
         scene.RunFor(2.0);
         EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.02f) << "rests on the floor";
         EXPECT_EQ(t.FoundAt({-3, 0.5f, 0}), 1u);
         EXPECT_EQ(t.FoundAt({-3, 3, 0}), 0u);
     }},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Stepping, CodeChanges, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Stepping, ASettledBodyToldToStopSettlingFalls) {
    GameObject& stand = Box("stand", {0, 0.5f, 0}, {1, 1, 1}, Motion::Static);
    GameObject& bill = Box("bill", {0, 1.1f, 0}, {0.4f, 0.02f, 0.2f}, Motion::Dynamic);
    auto& body = *bill.GetComponent<Rigidbody>();
    body.settleOnLanding = true;
    scene.RunFor(1.0);
    ASSERT_TRUE(body.IsSettled());
    // The stand is still under the bill here, so clearing the flag alone must end the settled
    // state.
    body.settleOnLanding = false;
    Step();
    EXPECT_FALSE(body.IsSettled());
    stand.GetComponent<Collider>()->SetEnabled(false);
    // The bill lay at about 1.01 on the stand's top at 1.0. Ten steps are 0.2 s, in which free
    // fall covers nearly 0.2, enough to pass below 0.9.
    Step(10);
    EXPECT_LT(bill.GetTransform().Position().y, 0.9f) << "nothing holds it up now";
}

}  // namespace
}  // namespace physics_test
