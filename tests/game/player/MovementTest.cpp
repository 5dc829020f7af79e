// Walking: camera-relative direction at full speed for any deflection, the
// walk-animation threshold, the carry variant of the walk, freezing by the
// lift, the speed upgrade and the stored position.

#include <glm/geometric.hpp>

#include "PlayerFixture.h"
#include "engine/scene/Scene.h"
#include "tests/game/LevelOf.h"

namespace playertest {
namespace {

// Walks the avatar of the fixture scene with a simulated joystick, one frame of 1/120 s at a time,
// and reads back its transform, the animator's flags and the preference store. Each test starts
// from a fresh scene in which one frame has already run. Hold makes the measured walk: it counts
// physics steps along with the distance, because steps and frames do not coincide and the speed
// applies per step.
class Movement : public PlayerScene {
protected:
    // The pitch of 45 degrees stays in every case, so a walk that followed the camera's tilt would
    // show up as vertical displacement.
    void TurnCamera(float yawDegrees) { Find("Camera").GetTransform().SetEulerAngles({45.0f, yawDegrees, 0.0f}); }

    /// Holds the stick for `frames` frames, lets go, and returns how far the
    /// avatar went and in how many physics steps it was walking.
    struct Walked {
        glm::vec3 displacement;
        std::uint64_t steps;
    };
    Walked Hold(glm::vec2 deflection, int frames) {
        Stick(deflection);
        runtime.Frame(kFrame);  // the joystick reports in this frame's input stage
        // Taken after the first frame because that frame's physics steps ran before the stick was
        // reported; counting them would add steps without any walking.
        const glm::vec3 from = AvatarAt();
        const std::uint64_t firstStep = Scene().FixedStepCount();
        Frames(frames - 1);
        Release();
        runtime.Frame(kFrame);  // its physics steps still walk; the release comes after them
        return {AvatarAt() - from, Scene().FixedStepCount() - firstStep};
    }
};

TEST_F(Movement, WalksCameraRelativeAtFullSpeedForAnyDeflection) {
    RunSeconds(1.1);  // the first refresh has replaced the scene's speed by the upgrade value
    ASSERT_FLOAT_EQ(Player().speed, 5.0f);
    const float s = std::sqrt(0.5f);
    // At camera yaw 180 both axes flip, so the stick (0.3, 0.3) walks along (-s, 0, -s), a unit
    // vector.
    struct Case {
        float cameraYaw;
        glm::vec2 stick;
        glm::vec3 direction;
    } cases[] = {
        {0, {0, 1}, {0, 0, 1}},          {0, {1, 0}, {1, 0, 0}},       {0, {0, -0.4f}, {0, 0, -1}},
        {90, {0, 1}, {1, 0, 0}},         {90, {1, 0}, {0, 0, -1}},     {180, {0.3f, 0.3f}, {-s, 0, -s}},
        {0, {0.005f, 0}, {1, 0, 0}},     {-45, {0, 1}, {-s, 0, s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera yaw " << c.cameraYaw << ", stick (" << c.stick.x << ", "
                                        << c.stick.y << ")");
        TurnCamera(c.cameraYaw);
        const Walked w = Hold(c.stick, 30);
        // Stops here when no step ran, since normalising a zero displacement below would give NaN.
        ASSERT_GT(w.steps, 0u);
        // A step lasts 0.02 s and covers 0.1 units at speed 5, so 12 steps make 1.2 whatever the
        // deflection.
        const float expected = 5.0f * 0.02f * static_cast<float>(w.steps);
        EXPECT_NEAR(glm::length(w.displacement), expected, 1e-3f);
        EXPECT_NEAR(glm::distance(glm::normalize(w.displacement), c.direction), 0.0f, 1e-3f);
        EXPECT_NEAR(w.displacement.y, 0.0f, 1e-5f);
        const glm::vec3 facing = Avatar().GetTransform().Forward();
        EXPECT_NEAR(glm::distance(facing, c.direction), 0.0f, 1e-3f) << "the avatar faces where it walks";
    }
}

TEST_F(Movement, AHeldStickAtRestNeitherMovesNorTurns) {
    Avatar().GetTransform().SetEulerAngles({0, 30, 0});
    // The stick is held at its centre, not released: a zero vector has no direction to walk or
    // face, so the yaw of 30 must survive it.
    const Walked w = Hold({0, 0}, 20);
    EXPECT_EQ(glm::length(w.displacement), 0.0f);
    EXPECT_NEAR(Avatar().GetTransform().EulerAngles().y, 30.0f, 1e-3f);
    EXPECT_FALSE(Anim().GetBool("Walk"));
}

TEST_F(Movement, WalkAnimationNeedsMoreThanAHundredthOfDeflection) {
    // The limit itself does not count: 0.01 stays false, 0.0101 turns true. In the last case the
    // two axes cancel out, so a rule that summed them would miss it.
    struct Case {
        glm::vec2 stick;
        bool walking;
    } cases[] = {{{0.005f, 0}, false}, {{0.01f, 0}, false}, {{0, -0.0101f}, true}, {{0.02f, 0.0f}, true},
                 {{-0.5f, 0.5f}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick (" << c.stick.x << ", " << c.stick.y << ")");
        Stick(c.stick);
        // Four frames last 33 ms, longer than a physics step of 20 ms, so at least one step sees
        // the new stick.
        Frames(4);
        EXPECT_EQ(Anim().GetBool("Walk"), c.walking);
        EXPECT_TRUE(Player().IsMove());
        Release();
        Frames(4);
        EXPECT_FALSE(Anim().GetBool("Walk"));
    }
}

TEST_F(Movement, CarryingSwitchesTheWalkParameterAndLeavesTheOtherAsItWas) {
    Stick({1, 0});
    Frames(4);
    ASSERT_TRUE(Anim().GetBool("Walk"));
    ASSERT_FALSE(Anim().GetBool("HoldWalk"));

    // The flight takes 0.15 s and the checks come 0.033 s later, so the carry flags are set while
    // the item is still in the air.
    Pick().FlyToHand(&Spawn("Food/三文鱼", AvatarAt()), false, 0.15f);
    Frames(4);
    EXPECT_TRUE(Anim().GetBool("Hold"));
    EXPECT_TRUE(Anim().GetBool("HoldWalk"));
    EXPECT_TRUE(Anim().GetBool("Walk")) << "only one walk parameter is written per step";

    Release();
    Frames(4);
    EXPECT_FALSE(Anim().GetBool("HoldWalk"));
    EXPECT_TRUE(Anim().GetBool("Walk"));
}

TEST_F(Movement, FrozenAvatarKeepsTheStickAndWalksOnceThawed) {
    Player().Fraze();
    EXPECT_TRUE(Anim().GetBool("Walk")) << "the lift walks the avatar itself";
    const glm::vec3 before = AvatarAt();
    const float yaw = Avatar().GetTransform().EulerAngles().y;
    // The stick is not released again in this test: its reading is kept during the freeze and
    // drives the walk after it.
    Stick({1, 0});
    Frames(30);
    EXPECT_EQ(AvatarAt(), before);
    EXPECT_EQ(Avatar().GetTransform().EulerAngles().y, yaw);
    EXPECT_TRUE(Player().move);
    EXPECT_FLOAT_EQ(Player()._horizontalMovement, 1.0f);

    Player().StopByFraze();
    EXPECT_FALSE(Anim().GetBool("Walk"));
    EXPECT_TRUE(Player().fraze) << "clearing the walk does not thaw";

    Player().fraze = false;
    // A frame is shorter than a physics step and may run none, so frames are run until the step
    // count changes.
    const std::uint64_t step = Scene().FixedStepCount();
    while (Scene().FixedStepCount() == step) runtime.Frame(kFrame);
    EXPECT_GT(AvatarAt().x, before.x) << "the first physics step after thawing walks";
}

TEST_F(Movement, SpeedFollowsTheUpgradeWithinHalfASecond) {
    EXPECT_FLOAT_EQ(Player().speed, 3.0f) << "the scene's value until the first refresh";
    RunSeconds(1.0);
    EXPECT_FLOAT_EQ(Player().speed, 5.0f);
    gametest::LevelOf(Scene()).Save()->SetValue("玩家速度", -1);
    RunSeconds(0.5);
    EXPECT_FLOAT_EQ(Player().speed, 7.0f);
}

TEST_F(Movement, StoresThePositionEverySecond) {
    EXPECT_TRUE(prefs->HasKey("posx")) << "a fresh store gets the position at creation";
    Avatar().GetTransform().SetEulerAngles({0, -90, 0});
    Avatar().GetTransform().SetPosition({2, 0, -3});
    // With the fixture's own frame this makes about 0.91 s, just short of the write after one
    // second; the next 0.2 s pass it.
    RunSeconds(0.9);
    EXPECT_FLOAT_EQ(prefs->GetFloat("posx"), 0.0f);
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(prefs->GetFloat("posx"), 2.0f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("posz"), -3.0f);
    EXPECT_NEAR(prefs->GetFloat("roty"), 270.0f, 1e-3f);
}

TEST_F(Movement, RunPuffOnlyWhileTheStickIsHeld) {
    engine::GameObject& anchor = Find("Efx");
    Player().ShowRunEfx();
    EXPECT_EQ(anchor.GetTransform().ChildCount(), 0u);
    Stick({0, 1});
    runtime.Frame(kFrame);
    Player().ShowRunEfx();
    ASSERT_EQ(anchor.GetTransform().ChildCount(), 1u);
    EXPECT_EQ(anchor.GetTransform().Child(0)->LocalPosition(), glm::vec3(0.0f));
    // The stick stays held for these 2.05 s, so the empty anchor also shows that walking by itself
    // adds no puff here.
    RunSeconds(2.05);
    EXPECT_EQ(anchor.GetTransform().ChildCount(), 0u) << "each puff goes after 2 s";
}

}  // namespace
}  // namespace playertest
