// Queries as tables and the avatar use them: an overlap sphere that returns
// exactly the colliders it intersects (triggers on request), and ray casts.

#include <algorithm>
#include <string>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

// Checks sphere overlaps and ray casts by comparing object names against hand-computed geometry.
// SetUp lays out one scene around the origin, and both the plain overlap tests and the
// parameterised ray tests run against it, so moving an object there can change expected names or
// distances in either group. The shape tests start from an empty scene instead and build a single
// shape per case. Names sorts what a query returned, so the comparisons do not depend on the order
// in which colliders are found.
class Queries : public PhysicsScene {
protected:
    // Around a query sphere of radius 1 at the origin.
    void SetUp() override {
        // The box reaches 0.5 from its centre at x = 1.2, so the face at 0.7 is inside the unit
        // sphere.
        Box("overlapping", {1.2f, 0, 0}, {1, 1, 1}, Motion::Static);             // face at x = 0.7
        Box("beyond", {2.0f, 0, 0}, {1, 1, 1}, Motion::Static);                  // face at x = 1.5
        // The nearest corner is (0.8, 0.8, 0), about 1.13 from the origin, so the sphere misses
        // the box. The sphere's own bounds reach (1, 1) and do overlap it, so a test on bounds
        // alone would wrongly report it.
        Box("cornerOnly", {1.0f, 1.0f, 0}, {0.4f, 0.4f, 0.4f}, Motion::Static);  // only its bounds reach in
        Box("zone", {0, 0, -1.4f}, {1, 1, 1}, Motion::Static, true);            // trigger, face at z = -0.9
        Box("backstop", {0, 0, 5}, {1, 1, 1}, Motion::Static);                   // far behind it
        // The centre is 1.2 away and the radii add up to 1.5, so it overlaps, but it counts only
        // when triggers are included.
        Sphere("ballTrigger", {0, -1.2f, 0}, 0.5f, Motion::Kinematic, true);    // trigger on a body
        // Centres 1.4 apart against radii of 1.5 leave an overlap of only 0.1. Gravity is off so
        // that stepping the scene does not move the ball away from this spot.
        Sphere("ball", {-1.4f, 0, 0}, 0.5f, Motion::Dynamic).GetComponent<Rigidbody>()->useGravity = false;
        // The cart has a body but no collider of its own. Its two wheels show that a query answers
        // per child collider, not per body: one is in reach and the other is not.
        GameObject& cart = scene.CreateObject("cart");
        cart.GetTransform().SetPosition({0, 3, 0});
        AddBody(cart, Motion::Kinematic);
        GameObject& near = scene.CreateObject("wheelNear", &cart.GetTransform());
        // The nearest point of this wheel is (0, 0.65, 0.35), about 0.74 from the origin, although
        // the body it belongs to sits 3 units away.
        near.GetTransform().SetLocalPosition({0, -2.2f, 0.5f});  // world (0, 0.8, 0.5)
        near.AddComponent<engine::BoxCollider>().size = {0.3f, 0.3f, 0.3f};
        GameObject& far = scene.CreateObject("wheelFar", &cart.GetTransform());
        far.GetTransform().SetLocalPosition({0, 0, 0});
        far.AddComponent<engine::BoxCollider>().size = {0.3f, 0.3f, 0.3f};
        // This box and the next lie wholly inside the query sphere, and also on the z axis that
        // two of the ray cases follow. If a disabled collider or an inactive object were still
        // considered, both the overlap counts and the backstop ray would fail.
        Box("off", {0, 0, 0.5f}, {0.2f, 0.2f, 0.2f}, Motion::Static).GetComponent<Collider>()->SetEnabled(false);
        Box("asleep", {0, 0, 0.5f}, {0.2f, 0.2f, 0.2f}, Motion::Static).SetActive(false);
        Step();
    }
    std::vector<std::string> Names(const std::vector<Collider*>& found) {
        std::vector<std::string> names;
        for (Collider* c : found) names.push_back(c->GetObject().Name());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Queries, OverlapSphereReturnsExactlyTheCollidersItIntersects) {
    std::vector<Collider*> found;
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1.0f, found), 5u);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"ball", "ballTrigger", "overlapping", "wheelNear", "zone"}));
    // The fourth argument leaves triggers out, which drops ballTrigger and zone from the five.
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1.0f, found, false), 3u);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"ball", "overlapping", "wheelNear"}));
    // A stale entry is planted so that the empty result below proves the query clears the list
    // even when it finds nothing.
    found.push_back(nullptr);
    EXPECT_EQ(world.OverlapSphere({10, 10, 10}, 1.0f, found), 0u) << "cleared first, nothing there";
    EXPECT_TRUE(found.empty());
}

TEST_F(Queries, ASphereInsideABigColliderFindsIt) {
    // The room spans x = 15 to 25 and the query sphere has radius 0.5 at its centre, so no
    // surfaces touch. Only a test that treats the box as solid finds it. No step runs between
    // creation and query.
    Box("room", {20, 0, 0}, {10, 10, 10}, Motion::Static);
    std::vector<Collider*> found;
    world.OverlapSphere({20, 0, 0}, 0.5f, found);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"room"}));
}

TEST_F(Queries, SwitchingOffTakesEffectAtOnceNewCollidersToo) {
    std::vector<Collider*> found;
    GameObject* overlapping = scene.FindByName("overlapping");
    // No Step follows this change or the new box, so the query must see both without waiting for
    // the simulation to advance.
    overlapping->GetComponent<Collider>()->SetEnabled(false);
    Box("fresh", {0, 0.5f, 0}, {0.2f, 0.2f, 0.2f}, Motion::Static);
    world.OverlapSphere({0, 0, 0}, 1.0f, found, false);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"ball", "fresh", "wheelNear"}));
}

TEST_F(Queries, BadArgumentsSayWhatIsWrong) {
    std::vector<Collider*> found;
    // A negative radius is reported through LastError and a count of zero. The message must name
    // the call that failed, and the zero-length ray direction below follows the same rule.
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, -1.0f, found), 0u);
    EXPECT_NE(world.LastError().find("OverlapSphere"), std::string::npos) << world.LastError();
    engine::RaycastHit hit;
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}, 5.0f, hit));
    EXPECT_NE(world.LastError().find("Raycast"), std::string::npos) << world.LastError();
}

struct RayCase {
    const char* name;
    glm::vec3 origin, direction;
    float maxDistance;
    bool includeTriggers;
    const char* expected;  // "" for no hit
    // Distance in world units from the origin to the hit, whatever the length of direction; not
    // read when no hit is expected.
    float distance;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const RayCase& c, std::ostream* out) { *out << c.name; }

class Rays : public Queries, public ::testing::WithParamInterface<RayCase> {};

TEST_P(Rays, HitTheClosestColliderAlongTheRay) {
    const RayCase& c = GetParam();
    engine::RaycastHit hit;
    bool any = world.Raycast(c.origin, c.direction, c.maxDistance, hit, c.includeTriggers);
    // A case without a hit ends here, since the checks below dereference the collider.
    if (std::string(c.expected).empty()) {
        EXPECT_FALSE(any) << (hit.collider ? hit.collider->GetObject().Name() : "");
        return;
    }
    // This has to be an ASSERT: continuing after a miss would read a collider that was not hit.
    ASSERT_TRUE(any);
    EXPECT_EQ(hit.collider->GetObject().Name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    // The direction is normalised because some cases pass a vector of length 2; the hit point must
    // still agree with the distance.
    EXPECT_NEAR(glm::distance(hit.point, c.origin + glm::normalize(c.direction) * c.distance), 0.0f, 1e-3f);
}

// The expected distances follow from the SetUp layout. From x = 5 the near face of beyond is at
// 2.5, so a limit of 2 misses it. From z = -5 the trigger's face at -1.9 is 3.1 away, and without
// triggers the ray goes on to the backstop's face at 4.5, which is 9.5. The downward ray at z =
// 0.5 passes wheelFar, which ends at z = 0.15, and meets wheelNear's top at y = 0.95.
INSTANTIATE_TEST_SUITE_P(
    Queries, Rays,
    ::testing::Values(RayCase{"AlongX", {5, 0, 0}, {-1, 0, 0}, 10, true, "beyond", 2.5f},
                      RayCase{"TooShort", {5, 0, 0}, {-1, 0, 0}, 2, true, "", 0},
                      RayCase{"IntoTrigger", {0, 0, -5}, {0, 0, 2}, 10, true, "zone", 3.1f},
                      RayCase{"ThroughTrigger", {0, 0, -5}, {0, 0, 2}, 10, false, "backstop", 9.5f},
                      RayCase{"CompoundChild", {0, 5, 0.5f}, {0, -1, 0}, 10, false, "wheelNear", 4.05f}),
    [](const auto& info) { return std::string(info.param.name); });


// The sphere is tested against each shape itself, not its bounds: each case puts a
// small sphere inside the shape's bounds, just off its surface, and one just into it.
struct ShapeCase {
    const char* name;
    int shape;  // 0 box turned 45 degrees, 1 sphere, 2 capsule, 3 a body of two child boxes, 4 of twelve
    glm::vec3 centre;
    float radius;
    const char* found;  // "" for nothing
};
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class SphereAgainstShapes : public PhysicsScene, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(SphereAgainstShapes, FindsTheShapeOnlyWhereItReallyIs) {
    const ShapeCase& c = GetParam();
    switch (c.shape) {
        // Turning the cube puts its faces across the diagonals, 0.5 from the centre, while its
        // bounds grow to about 0.71 on x and z.
        case 0: Box("turned", {0, 0, 0}, {1, 1, 1}, Motion::Static).GetTransform().SetEulerAngles({0, 45, 0}); break;
        case 1: Sphere("ball", {0, 0, 0}, 0.5f, Motion::Static, true); break;
        case 2: {
            GameObject& o = scene.CreateObject("pillar");
            auto& capsule = o.AddComponent<engine::CapsuleCollider>();
            capsule.radius = 0.3f;
            capsule.height = 2.0f;  // its core runs from y = -0.7 to 0.7
            break;
        }
        case 3: {
            GameObject& cart = scene.CreateObject("cart");
            AddBody(cart, Motion::Kinematic);
            for (float x : {-1.0f, 1.0f}) {
                GameObject& wheel = scene.CreateObject(x < 0 ? "left" : "right", &cart.GetTransform());
                wheel.GetTransform().SetLocalPosition({x, 0, 0});
                wheel.AddComponent<engine::BoxCollider>().size = {0.4f, 0.4f, 0.4f};
            }
            break;
        }
        case 4: {
            // A body of many pieces (as a curved belt's slats), turned: its pieces are found
            // through the compound's own bounds tree.
            GameObject& ring = scene.CreateObject("slats");
            // Slat i ends up at world z = -i, so a query that ignored the body's rotation would
            // look in the wrong place.
            ring.GetTransform().SetEulerAngles({0, 90, 0});  // local +x runs along world -z
            AddBody(ring, Motion::Kinematic);
            for (int i = 0; i < 12; ++i) {
                GameObject& slat = scene.CreateObject("slat" + std::to_string(i), &ring.GetTransform());
                slat.GetTransform().SetLocalPosition({static_cast<float>(i), 0, 0});
                slat.AddComponent<engine::BoxCollider>().size = {0.4f, 0.4f, 0.4f};
            }
            break;
        }
    }
    Step();
    std::vector<Collider*> found;
    world.OverlapSphere(c.centre, c.radius, found);
    // At most one collider may come back, so a neighbouring piece reported by mistake fails the
    // case even if the right one is also found.
    ASSERT_LE(found.size(), 1u);
    EXPECT_EQ(found.empty() ? std::string() : found[0]->GetObject().Name(), c.found);
}

// For the turned box, (0.6, 0, 0.6) is 0.85 from the centre and the face is at 0.5. For the two
// wheels, the inner faces are at x = -0.8 and 0.8: radius 0.3 at the middle stops short, while
// from x = 0.6 it reaches 0.9. Slat 7 covers z = -7.2 to -6.8, so a sphere at -7.3 is 0.1 away and
// touches it, whereas -5.5 is 0.3 from both neighbours.
INSTANTIATE_TEST_SUITE_P(
    Queries, SphereAgainstShapes,
    ::testing::Values(ShapeCase{"OffATurnedBoxsFace", 0, {0.6f, 0, 0.6f}, 0.1f, ""},  // 0.35 off the face
                      ShapeCase{"IntoATurnedBox", 0, {0.3f, 0, 0.3f}, 0.1f, "turned"},
                      ShapeCase{"OffASphere", 1, {0.55f, 0.55f, 0}, 0.2f, ""},  // 0.28 off its surface
                      ShapeCase{"IntoASphere", 1, {0.55f, 0.55f, 0}, 0.3f, "ball"},
                      ShapeCase{"OffACapsulesCap", 2, {0.35f, 0.95f, 0}, 0.1f, ""},  // 0.13 off the cap
                      ShapeCase{"IntoACapsulesCap", 2, {0.35f, 0.95f, 0}, 0.15f, "pillar"},
                      ShapeCase{"BetweenABodysPieces", 3, {0, 0, 0}, 0.3f, ""},
                      ShapeCase{"IntoOneOfABodysPieces", 3, {0.6f, 0, 0}, 0.3f, "right"},
                      ShapeCase{"BetweenManyPieces", 4, {0, 0, -5.5f}, 0.2f, ""},
                      ShapeCase{"IntoOneOfManyPieces", 4, {0, 0.1f, -7.3f}, 0.2f, "slat7"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace physics_test
