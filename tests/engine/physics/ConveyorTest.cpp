// Conveyor belts as the dining room drives them: a kinematic belt whose
// surface moves while the belt itself stays put, carrying a plate by friction;
// and a curved belt that turns a plate about its axis without losing it.

#include <glm/gtc/quaternion.hpp>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

enum class BeltDrive { PlaceBackThenMove, SurfaceVelocity };

// What a straight belt component does every physics step.
class StraightBelt : public engine::Component {
public:
    BeltDrive drive = BeltDrive::PlaceBackThenMove;
    float speed = 0.5f;
    float distance = 1.0f;
    void FixedUpdate() override {
        auto& rb = *GetObject().GetComponent<Rigidbody>();
        glm::vec3 forward = GetTransform().Forward();
        auto step = static_cast<float>(GetScene().DeltaTime());
        if (drive == BeltDrive::SurfaceVelocity) {
            rb.SetKinematicSurfaceVelocity(forward * speed / distance, {0, 0, 0});
            return;
        }
        glm::vec3 d = forward * step * speed / distance;
        rb.SetPosition(rb.Position() - d);
        rb.MovePosition(rb.Position() + d);
    }
};

// What a curved belt component does: turns about its local axis, through its origin.
class CurvedBelt : public engine::Component {
public:
    BeltDrive drive = BeltDrive::PlaceBackThenMove;
    float speed = 0.5f;
    float radius = 2.0f;
    float angle = 80.0f;
    glm::vec3 axis{0, 1, 0};
    float Distance() const { return radius * 3.1415927f * angle / 360.0f; }
    void FixedUpdate() override {
        auto& rb = *GetObject().GetComponent<Rigidbody>();
        auto step = static_cast<float>(GetScene().DeltaTime());
        float a = angle * speed * step / Distance();  // degrees this step
        if (drive == BeltDrive::SurfaceVelocity) {
            glm::vec3 worldAxis = GetTransform().Rotation() * axis;
            rb.SetKinematicSurfaceVelocity({0, 0, 0}, worldAxis * -glm::radians(a) / step);
            return;
        }
        rb.SetRotation(rb.Rotation() * glm::angleAxis(glm::radians(a), axis));
        rb.MoveRotation(rb.Rotation() * glm::angleAxis(glm::radians(-a), axis));
    }
};

struct BeltCase {
    const char* name;
    BeltDrive drive;
    float yaw;  // the belt's heading, degrees
};
void PrintTo(const BeltCase& c, std::ostream* out) { *out << c.name; }

class StraightBelts : public PhysicsScene, public ::testing::WithParamInterface<BeltCase> {};

TEST_P(StraightBelts, PlateTravelsAtBeltSpeedWhileTheBeltStaysPut) {
    const BeltCase& c = GetParam();
    GameObject& beltObject = Box("belt", {1, 1, 2}, {1, 0.2f, 8}, Motion::Kinematic);
    beltObject.GetTransform().SetEulerAngles({0, c.yaw, 0});
    beltObject.GetComponent<Collider>()->friction = 0.8f;
    auto& belt = beltObject.AddComponent<StraightBelt>();
    belt.drive = c.drive;
    glm::vec3 forward = beltObject.GetTransform().Forward();
    glm::vec3 beltHome = beltObject.GetTransform().Position();
    glm::quat beltHeading = beltObject.GetTransform().Rotation();

    GameObject& plate = Box("plate", beltHome - forward * 3.0f + glm::vec3(0, 0.14f, 0), {0.4f, 0.06f, 0.4f},
                            Motion::Dynamic);
    plate.GetComponent<Collider>()->friction = 0.8f;

    Step(25);  // the plate lands and picks up speed
    glm::vec3 start = plate.GetTransform().Position();
    for (int i = 0; i < 100; ++i) {
        Step();
        ASSERT_EQ(beltObject.GetTransform().Position(), beltHome) << "step " << i;
        ASSERT_EQ(beltObject.GetTransform().Rotation(), beltHeading) << "step " << i;
    }
    glm::vec3 moved = plate.GetTransform().Position() - start;
    float along = glm::dot(moved, forward) / 2.0f;
    EXPECT_NEAR(along, 0.5f, 0.5f * 0.05f) << "units per second along the belt";
    EXPECT_LT(glm::length(moved - forward * glm::dot(moved, forward)), 0.02f) << "no sideways drift";
    EXPECT_GT(plate.GetTransform().Position().y, beltHome.y + 0.1f) << "still on the belt";
}

INSTANTIATE_TEST_SUITE_P(Conveyors, StraightBelts,
                         ::testing::Values(BeltCase{"PlaceBackThenMove", BeltDrive::PlaceBackThenMove, 0.0f},
                                           BeltCase{"PlaceBackThenMoveTurned", BeltDrive::PlaceBackThenMove, 90.0f},
                                           BeltCase{"SurfaceVelocity", BeltDrive::SurfaceVelocity, 0.0f},
                                           BeltCase{"SurfaceVelocityTurned", BeltDrive::SurfaceVelocity, -35.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

class CurvedBelts : public PhysicsScene, public ::testing::WithParamInterface<BeltCase> {};

TEST_P(CurvedBelts, PlateTurnsAboutTheAxisAndStaysOnForAHalfTurn) {
    const BeltCase& c = GetParam();
    glm::vec3 centre{0, 1, 0};
    GameObject& beltObject = scene.CreateObject("curve");
    beltObject.GetTransform().SetPosition(centre);
    beltObject.GetTransform().SetEulerAngles({0, c.yaw, 0});
    auto& rb = AddBody(beltObject, Motion::Kinematic);
    rb.keepRidersOnCircle = true;
    auto& mesh = beltObject.AddComponent<engine::MeshCollider>();
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
    RingMesh(1.6f, 2.4f, 48, vertices, indices);
    ASSERT_TRUE(mesh.SetMesh(vertices, indices));
    mesh.friction = 0.8f;
    auto& belt = beltObject.AddComponent<CurvedBelt>();
    belt.drive = c.drive;
    glm::quat beltHeading = beltObject.GetTransform().Rotation();

    GameObject& plate = Box("plate", centre + glm::vec3(2, 0.05f, 0), {0.4f, 0.06f, 0.4f}, Motion::Dynamic);
    plate.GetComponent<Collider>()->friction = 0.8f;

    auto angleOf = [&] {
        glm::vec3 p = plate.GetTransform().Position() - centre;
        return std::atan2(p.z, p.x);
    };
    Step(25);
    float turned = 0.0f, previous = angleOf();
    int steps = 0;
    float lowest = 10.0f, highest = 0.0f;
    while (turned < glm::pi<float>() && steps < 1000) {
        Step();
        ++steps;
        float now = angleOf();
        float delta = now - previous;
        if (delta > glm::pi<float>()) delta -= glm::two_pi<float>();
        if (delta < -glm::pi<float>()) delta += glm::two_pi<float>();
        turned += delta;
        previous = now;
        glm::vec3 p = plate.GetTransform().Position() - centre;
        float r = glm::length(glm::vec2(p.x, p.z));
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        ASSERT_GT(p.y, 0.0f) << "the plate fell off at step " << steps;
        ASSERT_NEAR(std::abs(glm::dot(beltObject.GetTransform().Rotation(), beltHeading)), 1.0f, 1e-5f);
    }
    // 360 × speed ÷ (π × radius) degrees per second: a half-turn in π × radius ÷ (2 × speed) seconds.
    float expectedSeconds = 3.1415927f * 2.0f / (2.0f * 0.5f);
    EXPECT_NEAR(static_cast<float>(steps) * 0.02f, expectedSeconds, expectedSeconds * 0.05f);
    // Friction alone lets a plate creep outward about 5 mm a second; the guide holds it.
    EXPECT_GT(lowest, 1.98f) << "keeps its radius";
    EXPECT_LT(highest, 2.02f) << "keeps its radius";
    EXPECT_NEAR(std::abs(glm::dot(beltObject.GetTransform().Rotation(), beltHeading)), 1.0f, 1e-5f)
        << "the belt itself does not turn";
}

INSTANTIATE_TEST_SUITE_P(Conveyors, CurvedBelts,
                         ::testing::Values(BeltCase{"PlaceBackThenTurn", BeltDrive::PlaceBackThenMove, 0.0f},
                                           BeltCase{"PlaceBackThenTurnHeaded", BeltDrive::PlaceBackThenMove, 40.0f},
                                           BeltCase{"SurfaceVelocity", BeltDrive::SurfaceVelocity, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });


// A dish as the dining room has it (drag 0.1, friction 1, 0.4 kg) rides a straight
// belt that carries its riders, or a curved one that guides them, at the belt's
// speed: friction alone left it a tenth behind on straight runs.
struct DishRide {
    const char* name;
    bool curved;
    float speed;  // units per second along the belt
};
void PrintTo(const DishRide& c, std::ostream* out) { *out << c.name; }

class DishSpeed : public PhysicsScene, public ::testing::WithParamInterface<DishRide> {};

TEST_P(DishSpeed, ADishRidesAtTheBeltsSpeed) {
    const DishRide& c = GetParam();
    const glm::vec3 centre{0, 1, 0};
    GameObject* beltObject = nullptr;
    glm::vec3 dishAt;
    if (c.curved) {
        beltObject = &scene.CreateObject("curve");
        beltObject->GetTransform().SetPosition(centre);
        auto& rb = AddBody(*beltObject, Motion::Kinematic);
        rb.keepRidersOnCircle = true;
        auto& mesh = beltObject->AddComponent<engine::MeshCollider>();
        std::vector<glm::vec3> vertices;
        std::vector<std::uint32_t> indices;
        RingMesh(1.6f, 2.4f, 48, vertices, indices);
        ASSERT_TRUE(mesh.SetMesh(vertices, indices));
        mesh.friction = 1.0f;
        // The curve's speed counts over half the arc's length: at the dish's radius (the
        // belt's 2) the surface moves at twice it.
        beltObject->AddComponent<CurvedBelt>().speed = c.speed / 2.0f;
        dishAt = centre + glm::vec3(2, 0.05f, 0);
    } else {
        beltObject = &Box("belt", centre, {1, 0.2f, 12}, Motion::Kinematic);
        beltObject->GetComponent<Collider>()->friction = 1.0f;
        beltObject->GetComponent<Rigidbody>()->carryRidersAtSurfaceSpeed = true;
        beltObject->AddComponent<StraightBelt>().speed = c.speed;
        dishAt = centre + glm::vec3(0, 0.15f, -5.5f);
    }
    // The dish's box sits above its origin, and it turns about the vertical only.
    GameObject& dish = Box("dish", dishAt - glm::vec3(0, 0.44f, 0), {0.46f, 0.08f, 0.46f}, Motion::Dynamic);
    auto& box = *dish.GetComponent<engine::BoxCollider>();
    box.center = {0, 0.44f, 0};
    box.friction = 1.0f;
    auto& body = *dish.GetComponent<Rigidbody>();
    body.drag = 0.1f;
    body.angularDrag = 0.5f;
    body.mass = 0.4f;
    body.freezeRotationX = body.freezeRotationZ = true;

    // Distance travelled along the belt: the arc on the curve, the straight line otherwise.
    auto travelled = [&](glm::vec3 from, glm::vec3 to) {
        if (!c.curved) return to.z - from.z;
        const glm::vec3 a = from - centre, b = to - centre;
        float turn = std::atan2(b.z, b.x) - std::atan2(a.z, a.x);
        if (turn > glm::pi<float>()) turn -= glm::two_pi<float>();
        if (turn < -glm::pi<float>()) turn += glm::two_pi<float>();
        return std::abs(turn) * glm::length(glm::vec2(a.x, a.z));
    };
    Step(25);  // lands and picks up speed
    // 2.5 s in stretches of 0.25 s: the mean and the slowest stretch.
    glm::vec3 start = dish.GetTransform().Position(), mark = start;
    float slowest = 1e9f;
    for (int stretch = 0; stretch < 10; ++stretch) {
        Step(12);
        const glm::vec3 now = dish.GetTransform().Position();
        slowest = std::min(slowest, travelled(mark, now) / 0.24f);
        mark = now;
        ASSERT_GT(now.y + 0.44f, centre.y) << "the dish fell off in stretch " << stretch;
    }
    const float mean = travelled(start, mark) / 2.4f;
    EXPECT_NEAR(mean, c.speed, c.speed * 0.01f) << "mean units per second";
    EXPECT_GT(slowest, c.speed * 0.98f) << "slowest stretch";
}

INSTANTIATE_TEST_SUITE_P(Conveyors, DishSpeed,
                         ::testing::Values(DishRide{"StraightSlow", false, 1.0f}, DishRide{"StraightFast", false, 1.8f},
                                           DishRide{"CurvedSlow", true, 1.0f}, DishRide{"CurvedFast", true, 1.8f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace physics_test
