// Projection through the main camera: world points to screen pixels checked
// against hand-computed points, rays back through the same pixels, the
// screen's aspect, and which camera is the main one.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UISystem.h"

namespace {

// Checks the camera by projecting world points to pixels and back and comparing them with values
// worked out by hand. Screen points have their origin at the bottom left with y upwards, and their
// z is the depth along the view direction in world units. The screen size comes from the scene's
// UI system, so a camera's result changes with it. This tangent belongs to half of a 60° vertical
// view: at depth d the camera sees d × tan 30° above and below its centre. Later tests hold the
// rays, the matrices and the sizing by reference aspect to the same projection.
const float kTan30 = std::tan(glm::radians(30.0f));

class CameraTest : public testing::Test {
protected:
    // Adds a tagged camera to the shared scene. The tag matters only for the search for the main
    // camera; projection works without it, as the untagged camera in the first test shows.
    engine::Camera& MakeCamera(glm::vec3 position, glm::vec3 euler) {
        auto& o = scene.CreateObject("Main Camera");
        o.SetTag("MainCamera");
        o.GetTransform().SetPosition(position);
        o.GetTransform().SetEulerAngles(euler);
        return o.AddComponent<engine::Camera>();
    }
    engine::Scene scene;  // headless screen: 1080 × 1920
};

TEST_F(CameraTest, WorldToScreenMatchesHandComputedPoints) {
    const float aspect = 1080.0f / 1920.0f;
    // Worked example, "halfway up at depth 20": the half height there is 20 × 0.577 = 11.55, the
    // point is at 5.77, half of that, so y = 960 + 0.5 × 960 = 1440. In the 3/4 view the depth is
    // the distance to the origin, √(10² + 10²) = 14.14.
    struct Case {
        const char* name;
        glm::vec3 cameraPosition, cameraEuler, world, screen;
    } cases[] = {
        {"straight ahead: centre", {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {540, 960, 10}},
        {"tan 30° × 10 up: top edge", {0, 0, 0}, {0, 0, 0}, {0, kTan30 * 10, 10}, {540, 1920, 10}},
        {"tan 30° × 10 down: bottom edge", {0, 0, 0}, {0, 0, 0}, {0, -kTan30 * 10, 10}, {540, 0, 10}},
        {"right edge", {0, 0, 0}, {0, 0, 0}, {kTan30 * 10 * aspect, 0, 10}, {1080, 960, 10}},
        {"halfway up at depth 20", {0, 0, 0}, {0, 0, 0}, {0, kTan30 * 10, 20}, {540, 1440, 20}},
        {"camera moved", {3, 1, -2}, {0, 0, 0}, {3, 1, 8}, {540, 960, 10}},
        {"turned to +X: its right is -Z", {0, 0, 0}, {0, 90, 0}, {10, 0, -kTan30 * 10 * aspect}, {1080, 960, 10}},
        {"3/4 view at 45° looking at the origin", {0, 10, -10}, {45, 0, 0}, {0, 0, 0}, {540, 960, std::sqrt(200.0f)}},
        {"behind the camera: negative depth", {0, 0, 0}, {0, 0, 0}, {0, 0, -5}, {540, 960, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A scene for each case leaves a single camera in it, on the default screen of 1080 ×
        // 1920.
        engine::Scene local;
        auto& o = local.CreateObject("cam");
        o.GetTransform().SetPosition(c.cameraPosition);
        o.GetTransform().SetEulerAngles(c.cameraEuler);
        auto& cam = o.AddComponent<engine::Camera>();
        glm::vec3 s = cam.WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-2f);
        EXPECT_NEAR(s.z, c.screen.z, 1e-4f);
    }
}

TEST_F(CameraTest, ScreenAspectFollowsTheUISystem) {
    auto& cam = MakeCamera({0, 0, 0}, {0, 0, 0});
    // The vertical view stays fixed and the width follows the aspect: the top edge is still at tan
    // 30° × 10 = 5.77, while the right edge moves out to 5.77 × 16 / 9 = 10.26.
    scene.System<engine::UISystem>().SetScreenSize({1920, 1080});
    glm::vec3 top = cam.WorldToScreenPoint({0, kTan30 * 10, 10});
    EXPECT_NEAR(top.x, 960, 1e-2f);
    EXPECT_NEAR(top.y, 1080, 1e-2f);
    glm::vec3 right = cam.WorldToScreenPoint({kTan30 * 10 * 1920.0f / 1080.0f, 0, 10});
    EXPECT_NEAR(right.x, 1920, 1e-2f);
}

TEST_F(CameraTest, OrthographicProjection) {
    auto& cam = MakeCamera({0, 0, 0}, {0, 0, 0});
    cam.orthographic = true;
    // The size is half the visible height, so y = 5 is the top edge at any depth. Half the width
    // is 5 × 1080 / 1920 = 2.81. The two points lie at depths 30 and 2 to show that distance does
    // not matter.
    cam.orthographicSize = 5;
    glm::vec3 top = cam.WorldToScreenPoint({0, 5, 30});
    EXPECT_NEAR(top.y, 1920, 1e-2f);
    glm::vec3 right = cam.WorldToScreenPoint({5 * 1080.0f / 1920.0f, 0, 2});
    EXPECT_NEAR(right.x, 1080, 1e-2f);
    engine::Ray ray = cam.ScreenPointToRay({1080, 1920});
    // Even through the corner pixel the ray runs parallel to the view direction; a perspective ray
    // would lean outwards.
    EXPECT_NEAR(glm::dot(ray.direction, glm::vec3(0, 0, 1)), 1.0f, 1e-6f);
}

TEST_F(CameraTest, RaysGoBackThroughTheSamePixels) {
    // Tilted, turned and off the origin, so a wrong sign or order in the inverse would show.
    auto& cam = MakeCamera({2, 12, -9}, {50, -15, 0});
    const glm::vec2 pixels[] = {{540, 960}, {0, 0}, {1080, 1920}, {100, 1700}, {900, 300}};
    for (glm::vec2 p : pixels) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        engine::Ray ray = cam.ScreenPointToRay(p);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        // These are distances along the ray, not depths, which is why only x and y are compared.
        for (float distance : {1.0f, 10.0f, 40.0f}) {
            glm::vec3 s = cam.WorldToScreenPoint(ray.GetPoint(distance));
            EXPECT_NEAR(s.x, p.x, 2e-2f);
            EXPECT_NEAR(s.y, p.y, 2e-2f);
        }
        // Here the third value is the eye depth, so all three components have to survive the round
        // trip.
        glm::vec3 w = cam.ScreenToWorldPoint({p, 7.5f});
        glm::vec3 back = cam.WorldToScreenPoint(w);
        EXPECT_NEAR(back.x, p.x, 1e-2f);
        EXPECT_NEAR(back.y, p.y, 1e-2f);
        EXPECT_NEAR(back.z, 7.5f, 1e-4f);
    }
}

TEST_F(CameraTest, ViewAndProjectionMatricesAgreeWithTheProjection) {
    auto& cam = MakeCamera({2, 12, -9}, {50, -15, 0});
    glm::vec3 world{1, 0, 3};
    glm::vec4 clip = cam.ProjectionMatrix() * cam.ViewMatrix() * glm::vec4(world, 1);
    // The perspective divide brings visible points into -1 to 1. The checks below map that to
    // pixels: an x of 0 becomes 0.5 × 1080 = 540.
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    glm::vec3 s = cam.WorldToScreenPoint(world);
    EXPECT_NEAR((ndc.x + 1) * 0.5f * 1080, s.x, 1e-2f);
    EXPECT_NEAR((ndc.y + 1) * 0.5f * 1920, s.y, 1e-2f);
    // With a perspective matrix, w carries the depth in front of the camera, the same number that
    // WorldToScreenPoint returns as z.
    EXPECT_NEAR(clip.w, s.z, 1e-4f);  // eye depth
}

TEST_F(CameraTest, MainCameraIsTheEnabledOneTaggedMainCamera) {
    EXPECT_EQ(engine::Camera::Main(scene), nullptr);
    auto& minimap = scene.CreateObject("minimap").AddComponent<engine::Camera>();
    EXPECT_EQ(engine::Camera::Main(scene), nullptr) << "untagged cameras are not the main one";
    auto& main = MakeCamera({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(engine::Camera::Main(scene), &main);
    // A disabled camera does not count even with the tag, and the untagged one does not step in
    // for it.
    main.SetEnabled(false);
    EXPECT_EQ(engine::Camera::Main(scene), nullptr);
    // The tag is looked up at each call, so retagging takes effect at once.
    minimap.GetObject().SetTag("MainCamera");
    EXPECT_EQ(engine::Camera::Main(scene), &minimap);
    // Both cameras are now enabled and tagged, so only the pending destruction can rule out the
    // minimap.
    main.SetEnabled(true);
    scene.Destroy(minimap.GetObject());
    EXPECT_EQ(engine::Camera::Main(scene), &main) << "going away at the end of the frame already counts";
    scene.EndFrame();
    EXPECT_EQ(engine::Camera::Main(scene), &main);
}

}  // namespace

namespace {

// With a reference portrait aspect, a figure keeps its size on the short side of
// any screen: the same pixel height in a portrait window and in a landscape one
// whose height is that portrait's width, and the same world width across any portrait.
TEST_F(CameraTest, AReferenceAspectKeepsThingsTheirSizeOnTheShortSide) {
    // The tests below change this one camera step by step, so the order of the blocks matters.
    engine::Camera& cam = MakeCamera({0, 0, 0}, {0, 0, 0});
    cam.fieldOfView = 60.0f;
    cam.referenceAspect = 9.0f / 16.0f;
    auto& ui = scene.System<engine::UISystem>();
    // A 1 m tall figure 10 m ahead, its height in pixels.
    auto tall = [&](glm::vec2 screen) {
        // Leaves the screen at this size, so code that projects afterwards has to set its own size
        // first.
        ui.SetScreenSize(screen);
        return cam.WorldToScreenPoint({0, 0.5f, 10}).y - cam.WorldToScreenPoint({0, -0.5f, 10}).y;
    };
    auto wide = [&](glm::vec2 screen) {  // metres across the screen at 10 m
        ui.SetScreenSize(screen);
        // From the left edge to the right edge of the screen, both taken at the same depth.
        return cam.ScreenToWorldPoint({screen.x, 0, 10}).x - cam.ScreenToWorldPoint({0, 0, 10}).x;
    };
    const float portrait = tall({720, 1280});
    // The view is 2 × 0.577 × 10 = 11.55 m high at that distance, so 1 m covers 1280 / 11.55 =
    // 110.9 pixels.
    EXPECT_NEAR(portrait, 1280.0f / (2.0f * kTan30 * 10.0f), 0.01f);  // the plain vertical view at 9:16
    // The expected heights all follow the short side: 110.9 × short side / 720. Full HD gives
    // 110.9 × 1080 / 720 = 166.3, the small portrait 110.9 × 405 / 720 = 62.4.
    struct Case {
        const char* name;
        glm::vec2 screen;
        float expected;  // pixels
    } cases[] = {
        {"landscape as tall as the portrait is wide", {1280, 720}, portrait},
        {"full HD landscape", {1920, 1080}, portrait * 1080.0f / 720.0f},
        {"square", {720, 720}, portrait},
        {"small portrait", {405, 720}, portrait * 405.0f / 720.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(tall(c.screen), c.expected, 0.05f) << c.name;
    // In portrait the world width at 10 m stays 11.55 × 9 / 16 = 6.5 m, whether the window gets
    // narrower or shorter.
    EXPECT_NEAR(wide({720, 1280}), wide({400, 1280}), 1e-3f);
    EXPECT_NEAR(wide({720, 1280}), wide({720, 900}), 1e-3f);

    // Drawing agrees with the projection the labels use.
    ui.SetScreenSize({1280, 720});
    glm::vec4 clip = cam.ProjectionMatrix() * cam.ViewMatrix() * glm::vec4(0, 0.5f, 10, 1);
    EXPECT_NEAR((clip.y / clip.w + 1.0f) * 0.5f * 720.0f, cam.WorldToScreenPoint({0, 0.5f, 10}).y, 0.05f);

    // A reference short side: windows whose short side is smaller see less of the world
    // instead of a smaller figure, down to the most narrowing; bigger ones are untouched.
    cam.referenceShortSide = 540.0f;
    // The short side equals the reference here, so nothing is narrowed yet: 110.9 × 540 / 720 =
    // 83.1 pixels.
    const float atReference = tall({540, 960});
    EXPECT_NEAR(atReference, portrait * 540.0f / 720.0f, 0.05f);
    // A short side of 405 would give 62.4 pixels, and narrowing the view by 540 / 405 = 1.33
    // brings that back to 83.1. A short side of 180 would need a factor of 3, so the limit applies
    // and the figure ends up smaller than at the reference.
    struct Narrowed {
        const char* name;
        glm::vec2 screen;
        float expected;  // pixels
    } narrowed[] = {
        {"small portrait: as at the reference", {405, 720}, atReference},
        {"small landscape: as at the reference", {720, 405}, atReference},
        {"tiny: narrowed no more than the most", {180, 320}, atReference * 180.0f / 540.0f * engine::Camera::kMostNarrowing},
        {"big portrait: untouched", {720, 1280}, portrait},
        {"big landscape: untouched", {1920, 1080}, portrait * 1080.0f / 720.0f},
    };
    for (const Narrowed& c : narrowed) EXPECT_NEAR(tall(c.screen), c.expected, 0.05f) << c.name;
    ui.SetScreenSize({405, 720});
    clip = cam.ProjectionMatrix() * cam.ViewMatrix() * glm::vec4(0, 0.5f, 10, 1);
    EXPECT_NEAR((clip.y / clip.w + 1.0f) * 0.5f * 720.0f, cam.WorldToScreenPoint({0, 0.5f, 10}).y, 0.05f)
        << "drawing narrows with the labels";
    // Switched off again so that the last check depends on the aspect setting alone.
    cam.referenceShortSide = 0.0f;

    cam.referenceAspect = 0.0f;  // off: the vertical view everywhere, as before
    // The same landscape window now shows the figure at 720 / 11.55 = 62.4 pixels instead of
    // 110.9, because the full vertical view is back.
    EXPECT_NEAR(tall({1280, 720}), 720.0f / (2.0f * kTan30 * 10.0f), 0.01f);
}

}  // namespace
