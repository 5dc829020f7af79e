// Small scene behaviours with rules of their own: spin and roller rates,
// following on the ground plane, the self-destroying effect's timing and the
// animation-state hook that clears a flag.

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "game/core/AnimationSetBool.h"
#include "game/core/AudoDestroy.h"
#include "game/core/CamFellow.h"
#include "game/core/Roller.h"
#include "game/core/SelfRotate.h"

namespace {

constexpr double kFrame = 1.0 / 120.0;

// Angle between two rotations in degrees, sign-agnostic.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
    float d = std::min(1.0f, std::abs(glm::dot(a, b)));
    return glm::degrees(2.0f * std::acos(d));
}

TEST(SelfRotate, TurnsAboutItsOwnVerticalAxisAtItsSpeed) {
    struct Case {
        float speed;
        double seconds;
        float expectedDegrees;
    };
    const Case cases[] = {{90.0f, 1.0, 90.0f}, {-90.0f, 1.0, -90.0f}, {0.0f, 1.0, 0.0f}, {45.0f, 0.5, 22.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + " for " + std::to_string(c.seconds) + " s");
        engine::Scene scene;
        engine::GameObject& prop = scene.CreateObject("prop");
        // Tilted: a turn about the world's y axis would give a different result.
        const glm::quat tilt = engine::Transform::FromEuler({30.0f, 0.0f, 20.0f});
        prop.GetTransform().SetLocalRotation(tilt);
        prop.AddComponent<game::SelfRotate>().speed = c.speed;
        // The first frame starts the component before any update runs.
        scene.Frame(0.0);
        scene.RunFor(c.seconds, kFrame);
        glm::quat expected = tilt * glm::angleAxis(glm::radians(c.expectedDegrees), glm::vec3(0, 1, 0));
        EXPECT_LT(AngleBetween(prop.GetTransform().LocalRotation(), expected), 0.05f);
    }
}

TEST(Roller, SurfaceMovesAtTangentSpeedWhateverTheFrameRate) {
    struct Case {
        float tangentSpeed;
        float radius;
        double frame;          // seconds
        float radiansPerSecond;
    };
    const Case cases[] = {
        {1.0f, 0.125f, 1.0 / 120.0, 8.0f},  // about 458.4 degrees a second
        {1.0f, 0.125f, 1.0 / 30.0, 8.0f},
        {-0.5f, 0.25f, 1.0 / 120.0, -2.0f},
        {0.0f, 0.125f, 1.0 / 120.0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.tangentSpeed) + ", radius " + std::to_string(c.radius) +
                     ", frame " + std::to_string(c.frame));
        engine::Scene scene;
        engine::GameObject& roller = scene.CreateObject("roller");
        // Mounted across a belt running along x: the roller's own x axis is the world's z.
        const glm::quat mount = engine::Transform::FromEuler({0.0f, 90.0f, 0.0f});
        roller.GetTransform().SetRotation(mount);
        roller.AddComponent<engine::CapsuleCollider>();
        auto& body = roller.AddComponent<engine::Rigidbody>();
        auto& spin = roller.AddComponent<game::Roller>();
        spin.tangentSpeed = c.tangentSpeed;
        if (c.radius != 0.125f) spin.radius = c.radius;

        scene.Frame(0.0);
        EXPECT_TRUE(body.isKinematic);
        scene.RunFor(1.0, c.frame);
        ASSERT_EQ(scene.FixedStepCount(), 50u);
        glm::quat turned = glm::inverse(mount) * roller.GetTransform().Rotation();
        glm::quat wanted = glm::angleAxis(c.radiansPerSecond, glm::vec3(1, 0, 0));
        EXPECT_LT(AngleBetween(turned, wanted), 0.1f) << scene.FixedStepCount() << " steps";
        EXPECT_NEAR(roller.GetTransform().Position().y, 0.0f, 1e-5) << "a kinematic roller does not fall";
    }
}

TEST(CamFellow, TakesTheTargetsGroundPositionAndKeepsItsHeight) {
    engine::Scene scene;
    engine::GameObject& target = scene.CreateObject("player");
    engine::GameObject& marker = scene.CreateObject("marker");
    marker.GetTransform().SetPosition({0.0f, 0.25f, 0.0f});
    auto& fellow = marker.AddComponent<game::CamFellow>();
    fellow.fellowed = &target;

    // The target walks, jumps, then falls below the floor.
    const glm::vec3 path[] = {{2.0f, 0.0f, 3.0f}, {2.5f, 4.0f, 3.5f}, {-1.0f, -6.0f, 0.5f}};
    for (const glm::vec3& p : path) {
        target.GetTransform().SetPosition(p);
        scene.RunFor(0.05, kFrame);
        glm::vec3 at = marker.GetTransform().Position();
        EXPECT_FLOAT_EQ(at.x, p.x);
        EXPECT_FLOAT_EQ(at.z, p.z);
        EXPECT_FLOAT_EQ(at.y, 0.25f);
    }

    // Once the target is gone the marker stays where it was.
    scene.Destroy(target);
    scene.RunFor(0.05, kFrame);
    EXPECT_FLOAT_EQ(marker.GetTransform().Position().x, -1.0f);
}

TEST(AudoDestroy, ObjectGoesTwoAndAHalfSecondsAfterItFirstBecomesActive) {
    struct Case {
        const char* name;
        double inactiveFor;  // seconds spent inactive after creation
    };
    for (const Case& c : {Case{"created active", 0.0}, Case{"created inactive for 1 s", 1.0}}) {
        SCOPED_TRACE(c.name);
        engine::Scene scene;
        engine::GameObject& effect = scene.CreateObject("effect");
        if (c.inactiveFor > 0.0) effect.SetActive(false);
        effect.AddComponent<game::AudoDestroy>();
        engine::Ref<engine::GameObject> ref = &effect;
        scene.RunFor(c.inactiveFor, kFrame);
        ref->SetActive(true);

        scene.RunFor(2.5 - 2 * kFrame, kFrame);
        EXPECT_TRUE(ref) << "gone early";
        scene.RunFor(3 * kFrame, kFrame);
        EXPECT_FALSE(ref) << "still there after 2.5 s";
    }
}

// A wave emote started by a bool; it plays once and returns to Idle.
engine::AnimatorController WaveController() {
    return engine::AnimatorController::Parse(engine::Json::parse(R"({
        "parameters": {"Wave": false},
        "states": {"Idle": {"length": 1.0, "loop": true}, "Wave": {"length": 0.5, "loop": false}},
        "defaultState": "Idle",
        "transitions": [
            {"from": "Idle", "to": "Wave", "when": {"Wave": true}},
            {"from": "Wave", "to": "Idle", "exitTime": 1.0}
        ]
    })"));
}

TEST(AnimationSetBool, ClearsItsBoolWhenItsStateIsEntered) {
    struct Case {
        const char* boundState;  // "" = no behaviour on the animator
        bool flagInWave;         // the bool right after Wave was entered
        bool wavesOnce;          // over 3 s
    };
    const Case cases[] = {
        {"Wave", false, true},  // the emote clears its own trigger flag
        {"Idle", true, true},   // cleared only once back in Idle
        {"", true, false},      // nobody clears it: the emote replays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("bound to '") + c.boundState + "'");
        engine::Scene scene;
        engine::GameObject& figure = scene.CreateObject("customer");
        auto& animator = figure.AddComponent<engine::Animator>();
        animator.SetController(WaveController());
        if (*c.boundState) {
            auto& behaviour = figure.AddComponent<game::AnimationSetBool>();
            behaviour.state = c.boundState;
            behaviour.m_boolName = "Wave";
        }
        scene.RunFor(0.1, kFrame);
        animator.SetBool("Wave", true);
        int waves = 0;
        bool sawWave = false;
        for (int frame = 0; frame < 360; ++frame) {
            std::uint64_t entries = animator.EntryCount();
            scene.Frame(kFrame);
            if (animator.EntryCount() != entries && animator.IsInState("Wave")) {
                if (!sawWave) {
                    EXPECT_EQ(animator.GetBool("Wave"), c.flagInWave);
                }
                sawWave = true;
                ++waves;
            }
        }
        EXPECT_TRUE(sawWave);
        EXPECT_EQ(waves == 1, c.wavesOnce) << waves << " waves";
    }
}

}  // namespace
