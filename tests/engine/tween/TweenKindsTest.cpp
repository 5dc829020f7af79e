// What each kind of tween changes: shortest-way rotations, look-at turns with
// and without the heading-only constraint, one-axis moves that leave the other
// axes to others, float setters, world moves under a moving parent, relative
// end values, and the errors for bad arguments.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "TweenTestScene.h"
#include "engine/scene/Transform.h"

namespace {

using engine::AxisConstraint;
using engine::Ease;
using engine::GameObject;
using engine::Scene;
using engine::Transform;
using engine::Tween;
using tweentest::Frames;
using tweentest::Near;
using tweentest::SameRotation;
using tweentest::Yaw;

// Each test builds its scene, starts tweens through the static Tween factories, advances a fixed
// number of frames of 1/120 s and compares the resulting transform with worked-out values. No
// state passes from one test to the next, and the table-driven tests name the failing case through
// a trace. Angles are compared by their distance on the circle, folded into 0 to 180, so 350 and
// 10 are 20 apart and the heading -170 equals 190. Frame counts follow from the durations: 0.1 s
// is 12 frames, 0.2 s is 24 and 1 s is 120.
float AngleBetween(float a, float b) {
    float d = std::fmod(std::abs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

TEST(TweenKinds, RotationsTakeTheShortestWay) {
    struct Case {
        float fromYaw, toYaw, midYaw;
        bool negatedTarget;  // the same end rotation written as -q
    };
    // The middle yaw tells the two ways round apart: from 350 to 10 the short arc of 20 degrees
    // passes 0, while the long one would pass 180. The pair 170 and 190 crosses the point where
    // Yaw jumps from 180 to -180.
    const Case cases[] = {
        {350, 10, 0, false}, {10, 350, 0, false}, {170, 190, 180, false}, {0, 90, 45, false}, {350, 10, 0, true},
    };
    // The item has no parent, so its local and world rotations are equal and both factories must
    // give the same numbers.
    for (bool world : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((world ? "Rotate from " : "LocalRotate from ") + std::to_string(c.fromYaw) + " to " +
                         std::to_string(c.toYaw) + (c.negatedTarget ? " (as -q)" : ""));
            Scene scene;
            GameObject& o = scene.CreateObject("item");
            o.GetTransform().SetLocalEulerAngles({0, c.fromYaw, 0});
            glm::quat target = Transform::FromEuler({0, c.toYaw, 0});
            // Negating a quaternion keeps the orientation but flips the sign of its dot product
            // with the start. Of the two cases from 350 to 10, one therefore has a negative dot
            // product, and an interpolation that ignored the sign would take the long way there.
            if (c.negatedTarget) target = -target;
            Tween t = world ? Tween::Rotate(o, target, 1.0) : Tween::LocalRotate(o, target, 1.0);
            t.SetEase(Ease::Linear);
            const float arc = AngleBetween(c.fromYaw, c.toYaw);
            for (int frame = 1; frame <= 120; ++frame) {
                Frames(scene, 1);
                const float yaw = Yaw(o.GetTransform().Rotation());
                // Checking every frame catches a detour that still ends correctly. Taking the long
                // way from 350 to 10 would cover 340 degrees at 2.83 a frame and break the 20
                // degree bound on frame 8. The margin absorbs float rounding.
                ASSERT_LE(AngleBetween(yaw, c.fromYaw), arc + 1e-3f) << "frame " << frame << " yaw " << yaw;
                if (frame == 60) {
                    // With linear easing, frame 60 of 120 is exactly half the arc. The comparison
                    // is against an angle distance of zero, so a yaw reported as -180 still
                    // matches an expected 180.
                    EXPECT_NEAR(AngleBetween(yaw, c.midYaw), 0.0f, 1e-2f) << "yaw " << yaw;
                }
            }
            EXPECT_TRUE(SameRotation(o.GetTransform().Rotation(), target));
        }
    }
}

TEST(TweenKinds, LocalRotateToAHeadingRemovesAnyTilt) {
    Scene scene;
    GameObject& holder = scene.CreateObject("hand");
    holder.GetTransform().SetLocalEulerAngles({0, 70, 0});
    GameObject& item = scene.CreateObject("item", &holder.GetTransform());
    item.GetTransform().SetLocalEulerAngles({25, 200, -15});
    // The end value is a complete rotation, not a change of heading, so the starting 25 and -15
    // degrees must be gone after 18 frames (0.15 s).
    Tween::LocalRotate(item, glm::vec3(0, 12, 0), 0.15);
    Frames(scene, 18);
    EXPECT_TRUE(SameRotation(item.GetTransform().LocalRotation(), Transform::FromEuler({0, 12, 0})));
    // Parent and item now both turn about Y alone, so their headings simply add: 70 + 12 = 82.
    EXPECT_NEAR(AngleBetween(Yaw(item.GetTransform().Rotation()), 82.0f), 0.0f, 1e-3f);
}

TEST(TweenKinds, WorldRotateOfAChildReachesTheWorldRotation) {
    Scene scene;
    GameObject& parent = scene.CreateObject("parent");
    parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
    GameObject& child = scene.CreateObject("child", &parent.GetTransform());
    // The end value is in world space while the parent stays turned by 90, so the child has to end
    // at a local yaw of -90 to cancel it.
    Tween::Rotate(child, glm::vec3(0, 0, 0), 0.2);
    Frames(scene, 24);
    EXPECT_TRUE(SameRotation(child.GetTransform().Rotation(), glm::quat(1, 0, 0, 0)));
    EXPECT_TRUE(SameRotation(child.GetTransform().LocalRotation(), Transform::FromEuler({0, -90, 0})));
}

TEST(TweenKinds, LookAtTurnsToFaceThePoint) {
    struct Case {
        const char* name;
        AxisConstraint constraint;
        glm::vec3 startEuler;
        glm::vec3 point;
        glm::vec3 expectedForward;
    };
    // The heading-only case ignores the point's height of 5: a start pitched by 20 degrees points
    // down by sin 20 and keeps that, while its horizontal part, cos 20 long, swings round to +X.
    // In the last case the direction to the point has zero length, so there is nothing to face and
    // the starting forward is expected back.
    const Case cases[] = {
        {"free", AxisConstraint::None, {0, 0, 0}, {10, 5, 0}, glm::normalize(glm::vec3(10, 5, 0))},
        {"free, from behind", AxisConstraint::None, {0, 0, 0}, {0, 0, -4}, {0, 0, -1}},
        {"heading only keeps the tilt", AxisConstraint::Y, {20, 0, 0}, {10, 5, 0},
         glm::vec3(std::cos(glm::radians(20.0f)), -std::sin(glm::radians(20.0f)), 0)},
        {"at its own position: no turn", AxisConstraint::None, {0, 30, 0}, {0, 0, 0},
         Transform::FromEuler({0, 30, 0}) * glm::vec3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        GameObject& o = scene.CreateObject("customer");
        o.GetTransform().SetLocalEulerAngles(c.startEuler);
        const float startHeight = o.GetTransform().Forward().y;
        std::uint64_t done = 0;
        Tween::LookAt(o, c.point, 0.2, c.constraint).OnComplete([&] { done = scene.FrameCount(); });
        // Running 30 frames for a 24-frame turn also shows that the rotation stays put after
        // completion. The case without any turn must still take its full 0.2 s and complete on
        // frame 24.
        for (int frame = 0; frame < 30; ++frame) {
            Frames(scene, 1);
            if (c.constraint == AxisConstraint::Y) {
                // The height of the forward vector depends on the tilt and not on the heading, so
                // holding it constant in every frame proves that no intermediate step leans.
                ASSERT_NEAR(o.GetTransform().Forward().y, startHeight, 1e-4f) << "a heading-only turn never tilts";
            }
        }
        EXPECT_EQ(done, 24u);
        EXPECT_TRUE(Near(o.GetTransform().Forward(), c.expectedForward))
            << tweentest::Show(o.GetTransform().Forward()) << " vs " << tweentest::Show(c.expectedForward);
    }
}

TEST(TweenKinds, LookAtFixesItsEndRotationWhenItStarts) {
    // The chef walks into the lift while turning to it: the turn aims where the lift was seen.
    Scene scene;
    GameObject& lift = scene.CreateObject("lift");
    GameObject& chef = scene.CreateObject("chef", &lift.GetTransform());
    // The lift is turned before the chef gets a world position and rotation, because turning the
    // parent afterwards would carry the chef along and spoil both values.
    lift.GetTransform().SetLocalEulerAngles({0, 45, 0});
    chef.GetTransform().SetPosition({0, 0, 5});
    chef.GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
    Tween::LookAt(chef, {0, 0, 0}, 0.2);
    // This move lasts 3 s, so it is still under way when the 0.2 s turn ends. At the start the
    // direction from (0, 0, 5) to the origin is -Z, which is the forward expected below.
    Tween::LocalMove(chef, {0, 0, 0}, 3.0);
    Frames(scene, 24);
    EXPECT_TRUE(Near(chef.GetTransform().Forward(), {0, 0, -1})) << tweentest::Show(chef.GetTransform().Forward());
}

TEST(TweenKinds, OneAxisMovesLeaveTheOtherAxesToOthers) {
    Scene scene;
    GameObject& o = scene.CreateObject("bill");
    o.GetTransform().SetLocalPosition({1, 2, 3});
    tweentest::Hooks& hooks = scene.CreateObject("driver").AddComponent<tweentest::Hooks>();
    hooks.update = [&] {  // game code moving z every frame meanwhile
        // The driver reads the current position and writes x and y back unchanged, so it disturbs
        // neither tween; z is the one axis it decides.
        glm::vec3 p = o.GetTransform().LocalPosition();
        o.GetTransform().SetLocalPosition({p.x, p.y, static_cast<float>(scene.FrameCount())});
    };
    Tween::LocalMoveX(o, 7.0f, 0.2);
    Tween::LocalMoveY(o, 5.0f, 0.1);
    Frames(scene, 6);
    // Update runs before the tweens in a frame, so the value 6 written in frame 6 must survive
    // both tween steps. A step that wrote back the whole position taken at the start would return
    // z to 3.
    EXPECT_EQ(o.GetTransform().LocalPosition().z, 6.0f);
    Frames(scene, 24);
    EXPECT_TRUE(Near(o.GetTransform().LocalPosition(), {7, 5, 30}));

    GameObject& z = scene.CreateObject("panel");
    z.GetTransform().SetLocalPosition({-200, 4, 9});
    Tween::LocalMoveZ(z, -1.0f, 0.1);
    Frames(scene, 12);
    EXPECT_TRUE(Near(z.GetTransform().LocalPosition(), {-200, 4, -1}));
}

TEST(TweenKinds, FloatTweensHandEveryStepToTheSetter) {
    struct Case {
        Ease ease;
        // Expected value of the sixth of twelve steps, at half time: linear gives 2 + 6 * 0.5 = 5,
        // and OutQuad, at 0.75 there, gives 2 + 6 * 0.75 = 6.5.
        float at6;
    };
    for (const Case& c : {Case{Ease::Linear, 5.0f}, Case{Ease::OutQuad, 6.5f}}) {
        SCOPED_TRACE(std::string(engine::EaseName(c.ease)));
        Scene scene;
        GameObject& item = scene.CreateObject("item");
        std::vector<float> values;
        Tween::Float(item, 2.0f, 8.0f, 0.1, [&](float v) { values.push_back(v); }).SetEase(c.ease);
        Frames(scene, 30);
        // The start value itself is never handed over: the first step already lies one frame in,
        // at 2.5 for the linear case. The 18 extra frames show that the setter is not called after
        // the end.
        ASSERT_EQ(values.size(), 12u) << "one step per frame, the last at 0.1 s";
        EXPECT_NEAR(values[5], c.at6, 1e-4f);
        EXPECT_EQ(values.back(), 8.0f) << "the last step is exactly the end value";
        if (c.ease == Ease::Linear) {
            for (std::size_t i = 0; i < values.size(); ++i)
                EXPECT_NEAR(values[i], 2.0f + 0.5f * static_cast<float>(i + 1), 1e-4f);
        }
    }
}

TEST(TweenKinds, WorldMovesReachTheirPointUnderAMovingParent) {
    Scene scene;
    GameObject& pile = scene.CreateObject("pile");
    GameObject& avatar = scene.CreateObject("avatar");
    GameObject& item = scene.CreateObject("item", &avatar.GetTransform());
    Tween::Move(pile, {4, 0, 4}, 0.2);
    Tween::Move(item, {1, 1, 1}, 0.2);
    // The avatar carries the item along for the first 12 frames, while the item's own tween runs
    // for 24. To stand at world (1, 1, 1) under an avatar at x = 10, the item must end at local
    // (-9, 1, 1).
    Tween::LocalMove(avatar, {10, 0, 0}, 0.1);
    Frames(scene, 24);
    EXPECT_TRUE(Near(pile.GetTransform().Position(), {4, 0, 4}));
    EXPECT_TRUE(Near(item.GetTransform().Position(), {1, 1, 1})) << tweentest::Show(item.GetTransform().Position());
}

TEST(TweenKinds, RelativeEndValuesAreOffsetsFromTheStart) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the tween is
        // created later, once the case has its own scene and object.
        Tween (*make)(GameObject&);
        glm::vec3 expectedLocalPosition, expectedScale;
        float expectedYaw;
    };
    // Every object starts at position (1, 1, 1), scale 1 and yaw 30. Offsets add to these: a scale
    // of 1 gives 1 + 1 = 2, so it is not a factor, and a turn of 90 gives 120. The values a tween
    // does not touch must keep their start.
    const Case cases[] = {
        {"local move", [](GameObject& o) { return Tween::LocalMove(o, {0, 1, 0}, 0.1); }, {1, 2, 1}, {1, 1, 1}, 30},
        {"world move", [](GameObject& o) { return Tween::Move(o, {2, 0, 0}, 0.1); }, {3, 1, 1}, {1, 1, 1}, 30},
        {"one axis", [](GameObject& o) { return Tween::LocalMoveX(o, 2.0f, 0.1); }, {3, 1, 1}, {1, 1, 1}, 30},
        {"scale", [](GameObject& o) { return Tween::Scale(o, 1.0f, 0.1); }, {1, 1, 1}, {2, 2, 2}, 30},
        {"local rotation", [](GameObject& o) { return Tween::LocalRotate(o, glm::vec3(0, 90, 0), 0.1); }, {1, 1, 1},
         {1, 1, 1}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        GameObject& o = scene.CreateObject("o");
        o.GetTransform().SetLocalPosition({1, 1, 1});
        o.GetTransform().SetLocalEulerAngles({0, 30, 0});
        // The option comes before the first frame, because a tween that has already started
        // refuses it with a logic_error.
        c.make(o).SetRelative();
        Frames(scene, 12);
        EXPECT_TRUE(Near(o.GetTransform().LocalPosition(), c.expectedLocalPosition));
        EXPECT_TRUE(Near(o.GetTransform().LocalScale(), c.expectedScale));
        EXPECT_NEAR(AngleBetween(Yaw(o.GetTransform().Rotation()), c.expectedYaw), 0.0f, 1e-3f);
    }
}

TEST(TweenKinds, BadArgumentsSayWhatAndWhere) {
    Scene scene;
    GameObject& o = scene.CreateObject("plate");
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        // The NaN is passed as a parameter since a lambda that captures it could not convert to a
        // function pointer. Cases that need no NaN leave the parameter unnamed.
        void (*call)(GameObject&, float);
        const char* expected;
    };
    // Factory errors name the operation and the object, while the option errors are matched on the
    // operation alone. The zero quaternion is refused because it has no length to normalise and so
    // describes no rotation. The float case also passes no setter, yet the complaint expected is
    // the one about the end value.
    const Case cases[] = {
        {"negative duration", [](GameObject& g, float) { Tween::Move(g, {0, 0, 0}, -1.0); },
         "Tween::Move on 'plate': the duration"},
        {"NaN duration", [](GameObject& g, float n) { Tween::Scale(g, 1.0f, n); }, "Tween::Scale on 'plate': the duration"},
        {"NaN position", [](GameObject& g, float n) { Tween::LocalMove(g, {0, n, 0}, 1.0); },
         "Tween::LocalMove on 'plate': the position must be finite"},
        {"NaN axis value", [](GameObject& g, float n) { Tween::LocalMoveY(g, n, 1.0); }, "Tween::LocalMoveY on 'plate'"},
        {"zero rotation", [](GameObject& g, float) { Tween::Rotate(g, glm::quat(0, 0, 0, 0), 1.0); },
         "Tween::Rotate on 'plate': the rotation"},
        {"NaN look point", [](GameObject& g, float n) { Tween::LookAt(g, {n, 0, 0}, 1.0); }, "Tween::LookAt on 'plate'"},
        {"NaN float end", [](GameObject& g, float n) { Tween::Float(g, 0.0f, n, 1.0, nullptr); },
         "Tween::Float on 'plate': the end value"},
        {"negative delay", [](GameObject& g, float) { Tween::Move(g, {0, 0, 0}, 1.0).SetDelay(-0.5); },
         "Tween::SetDelay: the delay"},
        {"no rounds", [](GameObject& g, float) { Tween::Move(g, {0, 0, 0}, 1.0).SetLoops(0); }, "Tween::SetLoops"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A try block is used instead of EXPECT_THROW because the message matters too. An
        // exception of another type is not caught here and fails the test.
        try {
            c.call(o, nan);
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // In the delay and loop cases Tween::Move had already succeeded when the option threw, so
    // those tweens run their 1 s of 120 frames; 200 frames leave room for that.
    Frames(scene, 200);  // the tweens made before an option failed still play and end
    EXPECT_EQ(scene.System<engine::TweenSystem>().PlayingCount(), 0u);

    Tween playing = Tween::Move(o, {0, 0, 0}, 1.0);
    // One frame is enough to start the tween. From then on its start values are taken, so a later
    // delay or a switch to relative values can no longer be applied.
    Frames(scene, 1);
    EXPECT_THROW(playing.SetDelay(1.0), std::logic_error);
    EXPECT_THROW(playing.SetRelative(), std::logic_error);
}

}  // namespace
