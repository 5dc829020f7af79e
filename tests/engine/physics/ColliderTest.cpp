// Colliders as content and game code set them up: shapes and their sizes,
// changes at run time, meshes given by code, bad values that say what and
// where, and the component names and fields content files use.

#include <filesystem>

#include "PhysicsFixture.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneFile.h"

namespace physics_test {
namespace {

using Colliders = PhysicsScene;

// One row of the resting table. add puts the collider on the object before the test gives it a
// body, and the reference it returns goes unused there. A new shape needs only a new row.
struct RestCase {
    const char* name;
    std::function<Collider&(GameObject&)> add;
    float restingHeight;  // of the object's origin on a floor at y = 0
};
// googletest finds this by argument-dependent lookup and prints the name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const RestCase& c, std::ostream* out) { *out << c.name; }

class Resting : public PhysicsScene, public ::testing::WithParamInterface<RestCase> {};

// The floor is 1 thick and centred at y = -0.5, so its top is at y = 0 and the height at which the
// object's origin settles can be read off directly as the shape's lower extent.
TEST_P(Resting, EachShapeRestsOnItsSize) {
    Box("floor", {0, -0.5f, 0}, {10, 1, 10}, Motion::Static);
    GameObject& o = scene.CreateObject("thing");
    o.GetTransform().SetPosition({0, 2, 0});
    GetParam().add(o);
    auto& rb = AddBody(o, Motion::Dynamic);
    // Without this the upright capsule could topple onto its side and settle at its radius, 0.3,
    // instead of half its height, 0.9.
    rb.freezeRotationX = rb.freezeRotationZ = true;
    // The fall from y = 2 and the landing both have to be over in this time, or the height read
    // next belongs to a body still moving.
    scene.RunFor(2.0);
    EXPECT_NEAR(o.GetTransform().Position().y, GetParam().restingHeight, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Colliders, Resting,
    ::testing::Values(
        RestCase{"Box",
                 [](GameObject& o) -> Collider& {
                     auto& c = o.AddComponent<engine::BoxCollider>();
                     c.size = {1, 0.4f, 1};
                     return c;
                 },
                 0.2f},
        RestCase{"BoxWithCenter",
                 [](GameObject& o) -> Collider& {
                     auto& c = o.AddComponent<engine::BoxCollider>();
                     c.size = {1, 0.4f, 1};
                     // The box now reaches from 0.3 to 0.7 above the origin (0.5 ± 0.2), so with
                     // its underside on the floor the origin ends 0.3 below it.
                     c.center = {0, 0.5f, 0};
                     return c;
                 },
                 -0.3f},
        RestCase{"Sphere",
                 [](GameObject& o) -> Collider& {
                     auto& c = o.AddComponent<engine::SphereCollider>();
                     c.radius = 0.3f;
                     return c;
                 },
                 0.3f},
        RestCase{"Capsule",
                 [](GameObject& o) -> Collider& {
                     auto& c = o.AddComponent<engine::CapsuleCollider>();
                     c.radius = 0.3f;
                     // The height counts the round ends: 1.8 / 2 = 0.9. If it measured the
                     // straight part alone, the origin would rest at 0.9 + 0.3 = 1.2.
                     c.height = 1.8f;
                     return c;
                 },
                 0.9f},
        RestCase{"CapsuleLyingAlongX",
                 [](GameObject& o) -> Collider& {
                     auto& c = o.AddComponent<engine::CapsuleCollider>();
                     c.radius = 0.3f;
                     c.height = 1.8f;
                     // Axis 0 is X. Lying down, the capsule is held up by its radius alone, so the
                     // height of 1.8 no longer matters.
                     c.direction = 0;
                     return c;
                 },
                 0.3f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Colliders, ChangedFieldsTakeEffectAtTheNextStep) {
    GameObject& post = Box("post", {0, 0, 0}, {1, 1, 1}, Motion::Static);
    std::vector<Collider*> found;
    // The post's top is at 0.5 and the sphere reaches down only to 1.5, so there is nothing to
    // find yet.
    EXPECT_EQ(world.OverlapSphere({0, 2, 0}, 0.5f, found), 0u);
    auto& box = *post.GetComponent<engine::BoxCollider>();
    // A plain field write with no call to announce it; the following step has to notice. The post
    // then spans y = -2 to 2 and reaches the sphere's centre.
    box.size = {1, 4, 1};
    Step();
    EXPECT_EQ(world.OverlapSphere({0, 2, 0}, 0.5f, found), 1u) << "taller now";
    box.center = {5, 0, 0};
    // Scale multiplies the collider's size: 4 × 0.5 = 2 high, so the top is at y = 1. The probe at
    // 0.9 with radius 0.2 touches it, while the one at 1.2 with radius 0.1 ends at 1.1 and misses.
    post.GetTransform().SetLocalScale({1, 0.5f, 1});
    Step();
    EXPECT_EQ(world.OverlapSphere({0, 2, 0}, 0.5f, found), 0u);
    EXPECT_EQ(world.OverlapSphere({5, 0.9f, 0}, 0.2f, found), 1u) << "moved by its centre, scaled by its object";
    EXPECT_EQ(world.OverlapSphere({5, 1.2f, 0}, 0.1f, found), 0u);
}

TEST_F(Colliders, StaticCollidersMovedByCodeAreFollowed) {
    GameObject& door = Box("door", {0, 0, 0}, {1, 1, 1}, Motion::Static);
    // Puts the door into the world at its first place, so that the move below changes an existing
    // collider and is not merely where it starts.
    Step();
    door.GetTransform().SetPosition({3, 0, 0});
    Step();
    std::vector<Collider*> found;
    EXPECT_EQ(world.OverlapSphere({3, 0, 0}, 0.2f, found), 1u);
    // The old place must be empty too, or a stale copy of the collider would pass the check above.
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.2f, found), 0u);
}

TEST_F(Colliders, ChildCollidersFollowTheirPlaceOnTheBodyAndReparentingJoinsABody) {
    GameObject& cart = scene.CreateObject("cart");
    auto& body = AddBody(cart, Motion::Kinematic);
    GameObject& wheel = scene.CreateObject("wheel", &cart.GetTransform());
    // The wheel has no Rigidbody of its own, so its collider belongs to the body on its parent,
    // the cart.
    wheel.AddComponent<engine::BoxCollider>().size = {0.4f, 0.4f, 0.4f};
    GameObject& crate = Box("crate", {5, 0, 0}, {0.4f, 0.4f, 0.4f}, Motion::Static);
    Step();
    std::vector<Collider*> found;
    wheel.GetTransform().SetLocalPosition({2, 0, 0});
    Step();
    EXPECT_EQ(world.OverlapSphere({2, 0, 0}, 0.1f, found), 1u) << "the wheel moved on its body";
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.1f, found), 0u);

    // The cart is still at the origin, so the crate's x = 5 is the same in local and world terms.
    // Until now the crate stood apart from the cart's body.
    crate.GetTransform().SetParent(&cart.GetTransform());
    Step();
    EXPECT_EQ(crate.GetComponent<Collider>()->AttachedRigidbody(), &body);
    // A kinematic target is reached during the next step. Both children must rise by 3 with the
    // body, though neither was moved itself.
    body.MovePosition({0, 3, 0});
    Step();
    EXPECT_EQ(world.OverlapSphere({5, 3, 0}, 0.1f, found), 1u) << "the crate rides with the cart now";
    EXPECT_EQ(world.OverlapSphere({2, 3, 0}, 0.1f, found), 1u);
}

TEST_F(PhysicsScene, AnObjectShrunkToNothingLeavesQuietlyAndComesBack) {
    // Zones are tweened down to scale 0 when hidden: a state of play, not an error.
    GameObject& zone = scene.CreateObject("Zone");
    zone.AddComponent<engine::BoxCollider>();
    // The collider's own size stays good and only the object's scale flattens it. That is why
    // silence is expected here, while a size of 0 is reported in BadValues.
    zone.GetTransform().SetLocalScale({1, 0, 1});
    testing::internal::CaptureStderr();
    Step();
    // A second step catches a complaint that would come only once the collider is already out, or
    // be repeated at each step.
    Step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::vector<Collider*> found;
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.2f, found), 0u);
    zone.GetTransform().SetLocalScale({1, 1, 1});
    Step();
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.2f, found), 1u);
}

// One bad setup. The message is a fragment searched for within the report, not its whole text.
struct BadCase {
    const char* name;
    std::function<void(GameObject&)> add;
    const char* message;
};
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class BadValues : public PhysicsScene, public ::testing::WithParamInterface<BadCase> {};

// The report must reach both LastError and stderr. The object stays at the origin, where the final
// query would find a collider that had been let in regardless.
TEST_P(BadValues, AreReportedWithTheObjectAndLeftOut) {
    GameObject& o = scene.CreateObject("Broken");
    GetParam().add(o);
    // Capturing starts after the bad value is set, so the text checked below has to come from the
    // step and not from adding the component.
    testing::internal::CaptureStderr();
    Step();
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(world.LastError().find("'Broken'"), std::string::npos) << world.LastError();
    EXPECT_NE(world.LastError().find(GetParam().message), std::string::npos) << world.LastError();
    EXPECT_NE(printed.find(GetParam().message), std::string::npos) << printed;
    std::vector<Collider*> found;
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.5f, found), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Colliders, BadValues,
    ::testing::Values(BadCase{"FlatBox", [](GameObject& o) { o.AddComponent<engine::BoxCollider>().size = {1, 0, 1}; },
                              "size must be positive"},
                      BadCase{"NegativeRadius",
                              [](GameObject& o) { o.AddComponent<engine::SphereCollider>().radius = -1; },
                              "radius must be positive"},
                      BadCase{"CapsuleAxis",
                              [](GameObject& o) { o.AddComponent<engine::CapsuleCollider>().direction = 3; },
                              "direction must be 0"},
                      BadCase{"DynamicMesh",
                              [](GameObject& o) {
                                  std::vector<glm::vec3> v;
                                  std::vector<std::uint32_t> i;
                                  RingMesh(0.2f, 1, 8, v, i);
                                  // The mesh itself is acceptable. The Rigidbody added next, not
                                  // made kinematic, is what gets the collider refused at the step.
                                  o.AddComponent<engine::MeshCollider>().SetMesh(v, i);
                                  o.AddComponent<Rigidbody>();
                              },
                              "cannot be part of a dynamic Rigidbody"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Colliders, AFixedValueBringsTheColliderBack) {
    GameObject& o = scene.CreateObject("Broken");
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.size = {1, 0, 1};
    testing::internal::CaptureStderr();
    Step();
    // The report is expected here and its text is dropped. The call is still needed to end the
    // capture, since googletest allows only one at a time.
    testing::internal::GetCapturedStderr();
    std::vector<Collider*> found;
    EXPECT_FALSE(box.IsInWorld());
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.3f, found), 0u);
    // Correcting the field is enough: the component is neither added again nor switched on, and
    // the next step takes it in.
    box.size = {1, 1, 1};
    Step();
    EXPECT_TRUE(box.IsInWorld());
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.3f, found), 1u);
}

TEST_F(Colliders, AMeshGivenAtRunTimeCarriesBodiesAndBadMeshesAreRefused) {
    GameObject& ground = scene.CreateObject("ground");
    auto& mesh = ground.AddComponent<engine::MeshCollider>();
    std::vector<glm::vec3> quad{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // Both triangles are wound so that their normals point up, towards the side the crate lands
    // on.
    ASSERT_TRUE(mesh.SetMesh(quad, {0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(mesh.TriangleCount(), 2u);
    GameObject& crate = Box("crate", {1, 1, 1}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    scene.RunFor(1.0);
    // Half the crate's 0.5 height above the mesh's plane at y = 0.
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.25f, 0.01f);

    std::string error;
    testing::internal::CaptureStderr();
    // Index 7 is past the four vertices; the next call passes two indices, too few for a triangle.
    // Both write to the same string, so the text checked afterwards is that of the second refusal.
    EXPECT_FALSE(mesh.SetMesh(quad, {0, 1, 7}, &error));
    EXPECT_FALSE(mesh.SetMesh(quad, {0, 1}, &error));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("'ground'"), std::string::npos) << error;
    EXPECT_NE(error.find("not a multiple of 3"), std::string::npos) << error;
    EXPECT_EQ(mesh.TriangleCount(), 2u) << "the previous mesh is kept";
    // The count alone would not show that the old triangles still carry anything, so the crate has
    // to stay up for a while longer.
    scene.RunFor(0.5);
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.25f, 0.01f);
}

TEST_F(Colliders, ContentFilesDeclarePhysicsComponentsByName) {
    engine::RegisterPhysicsComponents();
    engine::RegisterPhysicsComponents();  // twice is harmless
    // The floor's top is at -0.5 + 0.5 = 0. The plate's box is 0.06 high and centred 0.03 up, so
    // its underside is level with its origin, which should come to rest at y = 0. The Zone
    // surrounds that spot but is a trigger and must not hold the plate up, and the Pill stands
    // clear at x = 3.
    const char* file = R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "size": [10, 1, 10], "friction": 0.9}]},
        {"name": "Plate", "position": [0, 1, 0],
         "components": [{"type": "BoxCollider", "size": [0.4, 0.06, 0.4], "center": [0, 0.03, 0]},
                        {"type": "Rigidbody", "mass": 0.5, "drag": 0.1, "freezeRotationY": true,
                         "settleOnLanding": true, "keepRidersOnCircle": false}]},
        {"name": "Zone", "components": [{"type": "SphereCollider", "radius": 2, "isTrigger": true}]},
        {"name": "Pill", "position": [3, 1, 0],
         "components": [{"type": "CapsuleCollider", "radius": 0.25, "height": 1, "direction": 2}]},
        {"name": "Ramp", "components": [{"type": "MeshCollider",
            "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "indices": [0, 2, 1]}]}
    ]})";
    engine::Resources resources(std::filesystem::temp_directory_path());
    // The JSON is parsed from memory; "physics.json" is only the name given for it.
    engine::SceneFile::LoadScene(scene, engine::Json::parse(file), "physics.json", resources);
    GameObject* plate = scene.FindByName("Plate");
    ASSERT_NE(plate, nullptr);
    auto* rb = plate->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_FLOAT_EQ(rb->mass, 0.5f);
    EXPECT_FLOAT_EQ(rb->drag, 0.1f);
    EXPECT_TRUE(rb->freezeRotationY);
    EXPECT_TRUE(rb->settleOnLanding);
    EXPECT_EQ(plate->GetComponent<engine::BoxCollider>()->center, glm::vec3(0, 0.03f, 0));
    EXPECT_FLOAT_EQ(scene.FindByName("Floor")->GetComponent<Collider>()->friction, 0.9f);
    EXPECT_TRUE(scene.FindByName("Zone")->GetComponent<engine::SphereCollider>()->isTrigger);
    EXPECT_EQ(scene.FindByName("Pill")->GetComponent<engine::CapsuleCollider>()->direction, 2);
    EXPECT_EQ(scene.FindByName("Ramp")->GetComponent<engine::MeshCollider>()->TriangleCount(), 1u);
    scene.RunFor(1.0);
    EXPECT_TRUE(rb->IsSettled());
    EXPECT_NEAR(plate->GetTransform().Position().y, 0.0f, 0.01f) << "rests on the floor by its centred box";

    // The size has two numbers where a box needs three.
    const char* bad = R"({"objects": [{"name": "Plate", "components": [{"type": "BoxCollider", "size": [1, 2]}]}]})";
    try {
        engine::SceneFile::LoadScene(scene, engine::Json::parse(bad), "bad.json", resources);
        // Reached only if the load throws nothing. An exception of another type is not caught
        // below and fails the test as well.
        FAIL() << "a bad size must not load";
    } catch (const engine::ContentError& e) {
        // The message has to name both the file and the field, so that whoever edits the content
        // can find the mistake.
        std::string what = e.what();
        EXPECT_NE(what.find("bad.json"), std::string::npos) << what;
        EXPECT_NE(what.find("size"), std::string::npos) << what;
    }
}

}  // namespace
}  // namespace physics_test
