// The follow-camera rig: it snaps onto its target, then closes gaps with the
// damping it was given whatever the frame rate, follows placements made in
// late updates, swings around a turned target, and adds the offset extension
// in camera space last.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraComponents.h"
#include "engine/camera/CameraOffset.h"
#include "engine/camera/FollowCamera.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneFile.h"

namespace {

// These tests step a small scene frame by frame and compare the camera's transform with positions
// worked out by hand. Apart from the file test, they share a fixture where a rig on the camera
// object follows a target at (3, 0, 4) with offset (0, 10, -8), so the undisturbed place is (3,
// 10, -4). A test changes the rig or the target between frames, and the effect shows only after
// the next scene frame. The last test builds the same kind of rig from scene text instead.
constexpr double kFrame = 1.0 / 120.0;

void ExpectNear(glm::vec3 a, glm::vec3 b, float tolerance, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class FollowCameraTest : public testing::Test {
protected:
    // The members below are initialised before this body runs, so the rig is already on the camera
    // object when the Camera component is added.
    FollowCameraTest() {
        target.GetTransform().SetPosition({3, 0, 4});
        cameraObject.SetTag("MainCamera");
        cameraObject.AddComponent<engine::Camera>();
        rig.follow = &target;
        rig.followOffset = {0, 10, -8};
        rig.fixedAngles = {50, 0, 0};
    }
    // Declared first because the references below point into objects this scene owns; it is built
    // before them and outlives them.
    engine::Scene scene;
    engine::GameObject& target = scene.CreateObject("camFollow");
    engine::GameObject& cameraObject = scene.CreateObject("Main Camera");
    engine::FollowCamera& rig = cameraObject.AddComponent<engine::FollowCamera>();
    glm::vec3 CameraPosition() const { return cameraObject.GetTransform().Position(); }
};

TEST_F(FollowCameraTest, SnapsThenDampsTowardTargetPlusOffset) {
    scene.Frame(kFrame);
    ExpectNear(CameraPosition(), {3, 10, -4}, 1e-5f, "first frame: placed at once");
    ExpectNear(cameraObject.GetTransform().Forward(), engine::Transform::FromEuler({50, 0, 0}) * glm::vec3(0, 0, 1),
               1e-5f, "fixed angle");

    struct Case {
        glm::vec3 damping;
        double seconds;
        glm::vec3 left;  // fraction of the 7-unit gap in x still open
    } cases[] = {
        {{1, 1, 1}, 1.0, {0.01f, 0, 0}},
        {{0.5f, 1, 1}, 0.5, {0.01f, 0, 0}},
        {{1, 1, 1}, 2.0, {0.0001f, 0, 0}},
        {{2, 1, 1}, 1.0, {0.1f, 0, 0}},
        {{0, 1, 1}, kFrame, {0, 0, 0}},  // no damping: there in one frame
    };
    for (const Case& c : cases) {
        // Without this trace a failure in the loop would not say which damping and time it belongs
        // to.
        SCOPED_TRACE(testing::Message() << "damping " << c.damping.x << " for " << c.seconds << " s");
        rig.damping = c.damping;
        target.GetTransform().SetPosition({3, 0, 4});
        // Snap makes the next frame place the camera at x = 3 whatever the previous case left
        // behind, so each case starts with the same gap of 10 - 3 = 7.
        rig.Snap();
        scene.Frame(kFrame);
        target.GetTransform().SetPosition({10, 0, 4});
        scene.RunFor(c.seconds, kFrame);
        glm::vec3 p = CameraPosition();
        // Damping is the time in seconds in which a gap shrinks to 1%, so the open fraction is
        // 0.01^(seconds / damping). One second at damping 2 leaves 0.01^0.5 = 0.1, and two seconds
        // at damping 1 leave 0.0001.
        EXPECT_NEAR((10 - p.x) / 7, c.left.x, 1e-4f);
        // The target moved in x alone, so y and z must hold still while x eases.
        EXPECT_NEAR(p.y, 10, 1e-5f);
        EXPECT_NEAR(p.z, -4, 1e-5f);
    }
}

TEST_F(FollowCameraTest, DampingDoesNotDependOnTheFrameRate) {
    glm::vec3 results[2];
    const double frames[2] = {1.0 / 120.0, 1.0 / 25.0};
    for (int i = 0; i < 2; ++i) {
        target.GetTransform().SetPosition({3, 0, 4});
        rig.damping = {0.8f, 0.3f, 1.5f};
        rig.Snap();
        scene.Frame(frames[i]);
        target.GetTransform().SetPosition({-2, 3, 9});
        // The 0.6 s are a whole number of frames at both rates, 72 at 120 Hz and 15 at 25 Hz, so
        // both runs cover the same time.
        scene.RunFor(0.6, frames[i]);
        results[i] = CameraPosition();
    }
    ExpectNear(results[0], results[1], 1e-4f);
    // Guards the comparison above: two cameras that had both arrived would agree under any damping
    // formula. The goal is (-2, 3, 9) + (0, 10, -8) = (-2, 13, 1).
    EXPECT_GT(glm::length(results[0] - glm::vec3(-2, 13, 1)), 0.1f) << "still on its way";
}

// Moves the target in its own late update, as the last word on its placement.
class LateMover : public engine::Component {
public:
    glm::vec3 to{0};
    void LateUpdate() override { GetTransform().SetPosition(to); }
};

TEST_F(FollowCameraTest, FollowsPlacementsMadeInLateUpdate) {
    rig.damping = {0, 0, 0};
    auto& mover = target.AddComponent<LateMover>();  // created after the rig
    mover.to = {-5, 1, 2};
    scene.Frame(kFrame);
    // (-5, 1, 2) plus the offset. A rig that read the target before the mover's late update would
    // stand at (3, 10, -4) instead.
    ExpectNear(CameraPosition(), glm::vec3(-5, 11, -6), 1e-5f);
}

// The target is both pitched and turned, so the three modes give different results: the plain
// offset, the offset turned by the heading alone, and the offset turned by the whole rotation.
// With the heading alone, 8 behind a target facing +X is 8 towards -X, hence 3 - 8.
TEST_F(FollowCameraTest, BindingModesTurnTheOffsetWithTheTarget) {
    rig.damping = {0, 0, 0};
    target.GetTransform().SetEulerAngles({20, 90, 0});  // a heading of +X, nose down 20°
    struct Case {
        engine::FollowCamera::BindingMode mode;
        glm::vec3 position;
        glm::vec3 forward;
    } cases[] = {
        {engine::FollowCamera::BindingMode::WorldSpace, {3, 10, -4},
         engine::Transform::FromEuler({50, 0, 0}) * glm::vec3(0, 0, 1)},
        {engine::FollowCamera::BindingMode::LockToTargetWithWorldUp, {3 - 8, 10, 4},
         engine::Transform::FromEuler({50, 90, 0}) * glm::vec3(0, 0, 1)},
        {engine::FollowCamera::BindingMode::LockToTarget,
         glm::vec3(3, 0, 4) + engine::Transform::FromEuler({20, 90, 0}) * glm::vec3(0, 10, -8),
         engine::Transform::FromEuler({20, 90, 0}) * engine::Transform::FromEuler({50, 0, 0}) * glm::vec3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        rig.bindingMode = c.mode;
        // With zero damping one frame is enough to reach the new mode's place, so the cases need
        // no Snap between them.
        scene.Frame(kFrame);
        ExpectNear(CameraPosition(), c.position, 1e-4f, "position");
        ExpectNear(cameraObject.GetTransform().Forward(), c.forward, 1e-4f, "forward");
    }
}

TEST_F(FollowCameraTest, LookAtTargetTurnsTheCamera) {
    auto& counter = scene.CreateObject("counter");
    counter.GetTransform().SetPosition({3, 0, 10});
    rig.lookAt = &counter;
    rig.lookAtOffset = {0, 1, 0};
    scene.Frame(kFrame);
    // The view runs from the camera's place to the look-at point plus its offset, along (0, -9,
    // 14). That is about 33 degrees down, so the fixed 50 degrees cannot pass by accident.
    glm::vec3 expected = glm::normalize(glm::vec3(3, 1, 10) - glm::vec3(3, 10, -4));
    ExpectNear(cameraObject.GetTransform().Forward(), expected, 1e-5f);
}

TEST_F(FollowCameraTest, OffsetExtensionIsAddedInCameraSpaceLast) {
    rig.damping = {0, 0, 0};
    auto& offsets = cameraObject.AddComponent<engine::CameraOffset>();
    offsets.offset = {0, 0, 3};  // dolly in along the view
    scene.Frame(kFrame);
    glm::vec3 forward = engine::Transform::FromEuler({50, 0, 0}) * glm::vec3(0, 0, 1);
    // Forward at 50 degrees down is about (0, -0.766, 0.643), so three units along it bring the
    // camera to about (3, 7.70, -2.07).
    ExpectNear(CameraPosition(), glm::vec3(3, 10, -4) + forward * 3.0f, 1e-5f, "dolly");
    // The body position leaves the extension out. If the offset leaked into it, the next frame
    // would add the offset on top of itself.
    ExpectNear(rig.BodyPosition(), {3, 10, -4}, 1e-5f, "the rig's own place is untouched");

    // Easing the extension's z every frame, as the save manager does, moves the camera with it.
    for (int i = 0; i < 60; ++i) {
        // Each step closes a tenth of what is left to -2, so z goes 3, 2.5, 2.05 and so on. The
        // camera must match on every one of these frames, without any damping of its own on the
        // offset.
        offsets.offset.z += (-2.0f - offsets.offset.z) * 0.1f;
        scene.Frame(kFrame);
        ExpectNear(CameraPosition(), glm::vec3(3, 10, -4) + forward * offsets.offset.z, 1e-4f);
    }
    // The offset is left non-zero, so only the disabled state can explain the camera's return to
    // the rig's place.
    offsets.offset = {1, 0, 0};
    offsets.SetEnabled(false);
    scene.Frame(kFrame);
    ExpectNear(CameraPosition(), {3, 10, -4}, 1e-5f, "a disabled extension adds nothing");
}

TEST_F(FollowCameraTest, WithoutATargetTheCameraStays) {
    rig.follow = nullptr;
    cameraObject.GetTransform().SetPosition({1, 2, 3});
    scene.Frame(kFrame);
    ExpectNear(CameraPosition(), {1, 2, 3}, 1e-6f);
    rig.follow = &target;
    scene.Destroy(target);
    scene.Frame(kFrame);  // gone at the end of this frame
    scene.Frame(kFrame);
    // The rig's reference turns false once the object is destroyed, so the frame after the removal
    // runs without a target.
    EXPECT_FALSE(rig.follow);
}

TEST(FollowCameraFile, RigFromASceneFile) {
    engine::RegisterCameraComponents();
    engine::Scene scene;
    engine::Resources resources{std::filesystem::temp_directory_path()};
    // Splices the given fields into the FollowCamera entry, so a good and a bad rig share the rest
    // of the scene. The follow field names the target by its id, not by its object name.
    auto load = [&](const std::string& rigFields) {
        std::string text = R"({"objects": [
          {"name": "camFollow", "id": "follow", "position": [0, 0, 5]},
          {"name": "Main Camera", "tag": "MainCamera", "components": [
             {"type": "Camera", "fieldOfView": 40},
             {"type": "CameraOffset", "offset": [0, 0, -2]},
             {"type": "FollowCamera", "follow": "follow", )" + rigFields + "}]}]}";
        engine::SceneFile::LoadScene(scene, engine::Json::parse(text), "level.json", resources);
    };
    load(R"("followOffset": [0, 14, -9], "bindingMode": "LockToTargetWithWorldUp", "fixedAngles": [55, 0, 0])");
    scene.Frame(kFrame);
    engine::Camera* cam = engine::Camera::Main(scene);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->fieldOfView, 40.0f);
    glm::vec3 forward = engine::Transform::FromEuler({55, 0, 0}) * glm::vec3(0, 0, 1);
    // The target at (0, 0, 5) plus (0, 14, -9) gives (0, 14, -4); the target is not turned, so the
    // binding mode leaves the offset as it is. The extension's -2 then pulls the camera back along
    // its view.
    ExpectNear(cam->GetTransform().Position(), glm::vec3(0, 14, -4) - 2.0f * forward, 1e-4f);

    try {
        load(R"("bindingMode": "Orbit")");
        ADD_FAILURE() << "loaded";
    } catch (const engine::ContentError& e) {
        // The message has to lead an author to the spot: file, object, component, field, the bad
        // value and the values allowed.
        EXPECT_NE(std::string(e.what()).find(
                      "level.json: object 'Main Camera': component 'FollowCamera': field 'bindingMode': 'Orbit' is not one "
                      "of WorldSpace, LockToTarget, LockToTargetWithWorldUp"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
