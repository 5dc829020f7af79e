// The joystick in the frame: Move every input stage while the stick is held,
// with the deflection from the pointer drag, keys, gamepad or script, and
// StopMove exactly once when it is let go; presses on the UI click instead.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input/InputComponents.h"
#include "engine/input/InputService.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Joystick.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"

namespace {

// These tests feed an input service with pointer, key, gamepad or script input, run frames, and
// read what a walker component was told. The joystick turns the service's state into one Move per
// frame while held and one StopMove on release, and the walker keeps each call with its frame
// number. Input given between frames takes effect in the next frame's input stage, so the expected
// frame numbers follow from counting the frames run so far.
constexpr double kFrame = 1.0 / 120.0;

// Stands for the player controller: logs what the joystick tells it.
class Walker : public engine::Component {
public:
    struct Call {
        // The frame number is kept so that tests can check when a call came, not just that it
        // came.
        std::uint64_t frame;
        bool move;
        glm::vec2 value;
        friend bool operator==(const Call&, const Call&) = default;
    };
    std::vector<Call> calls;
    void Move(glm::vec2 v) { calls.push_back({GetScene().FrameCount(), true, v}); }
    void StopMove() { calls.push_back({GetScene().FrameCount(), false, {0, 0}}); }
    int Moves() const {
        int n = 0;
        // A bool adds as 0 or 1, so this counts the moves; whatever remains are stops.
        for (const Call& c : calls) n += c.move;
        return n;
    }
    int Stops() const { return static_cast<int>(calls.size()) - Moves(); }
};

// Reads the walker in Update: the input stage has run before it in the same frame.
class UpdateProbe : public engine::Component {
public:
    // Must be set before the first frame, because Update uses it without a check.
    Walker* walker = nullptr;
    std::vector<std::uint64_t> sawMoveOfThisFrame;
    void Update() override {
        // If Move came after Update, the newest call here would still be from the frame before,
        // and this frame would be left out of the list.
        if (!walker->calls.empty() && walker->calls.back().frame == GetScene().FrameCount())
            sawMoveOfThisFrame.push_back(GetScene().FrameCount());
    }
};

class JoystickTest : public testing::Test {
protected:
    // Runs once before the first fixture, since the constructor below refers to these handlers by
    // name.
    static void SetUpTestSuite() {
        engine::RegisterInputComponents();
        engine::ComponentRegistry::Global().Add<Walker>("Walker").Method("StopMove", &Walker::StopMove);
        engine::Joystick::RegisterMoveHandler("Move", &Walker::Move);
    }
    JoystickTest() {
        // One handler on each event, so the walker's counts are the joystick's own counts.
        joystick.onMove.push_back({&walker, "Move"});
        joystick.onRelease.push_back({&walker, "StopMove", std::nullopt});
    }
    engine::InputService& Input() { return scene.System<engine::InputSystem>().Source(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kFrame);
    }

    engine::Scene scene;
    Walker& walker = scene.CreateObject("Player").AddComponent<Walker>();
    engine::Joystick& joystick = scene.CreateObject("Joystick").AddComponent<engine::Joystick>();
};

void ExpectNear(glm::vec2 a, glm::vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
}

TEST_F(JoystickTest, DragMovesEveryFrameAndReleaseStopsOnce) {
    Frames(2);
    EXPECT_TRUE(walker.calls.empty());
    Input().PointerDown({500, 500});
    Frames(2);  // held without a drag: Move((0, 0)), the avatar stands
    // 75 px of the 150 px radius gives a deflection of 0.5.
    Input().PointerMove({575, 500});
    Frames(3);
    Input().PointerMove({500, 800});  // 300 px up is past the 150 px radius
    Frames(1);
    Input().PointerUp({500, 800});
    Frames(3);

    // Frames 1 and 2 are silent, 3 and 4 move by zero, 5 to 7 by 0.5, 8 by the full 1, and 9
    // stops. Frames 10 and 11 add nothing, which makes seven calls.
    ASSERT_EQ(walker.calls.size(), 7u);
    EXPECT_EQ(walker.Moves(), 6);
    EXPECT_EQ(walker.Stops(), 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(walker.calls[i].frame, static_cast<std::uint64_t>(3 + i));
    ExpectNear(walker.calls[0].value, {0, 0});
    ExpectNear(walker.calls[2].value, {0.5f, 0});
    // 300 px would be a deflection of 2; it is shortened to 1 and keeps its direction.
    ExpectNear(walker.calls[5].value, {0, 1});
    EXPECT_EQ(walker.calls[6], (Walker::Call{9, false, {0, 0}}));
    EXPECT_FALSE(joystick.IsHeld());
}

TEST_F(JoystickTest, MoveArrivesBeforeUpdate) {
    // The probe only reads the walker, so its list shows the order of the stages and nothing else.
    auto& probe = scene.CreateObject("probe").AddComponent<UpdateProbe>();
    probe.walker = &walker;
    Input().SetStick({0, 1});
    Frames(3);
    EXPECT_EQ(probe.sawMoveOfThisFrame, (std::vector<std::uint64_t>{1, 2, 3}));
}

// Opposite keys cancel to a stick that is not held at all, rather than one held at zero. For the
// gamepad, 0.6 gives (0.6 - 0.2) / (1 - 0.2) = 0.5, so the deflection starts from 0 at the edge of
// the dead zone instead of jumping. The resting stick at (0.1, 0.1) is about 0.14 long and stays
// inside it.
TEST_F(JoystickTest, SourcesGiveTheirDeflections) {
    const float d = std::sqrt(0.5f);
    struct Case {
        const char* name;
        std::vector<engine::StickKey> keys;
        glm::vec2 gamepad;
        bool held;
        glm::vec2 deflection;
    } cases[] = {
        {"W", {engine::StickKey::W}, {0, 0}, true, {0, 1}},
        {"W and D: diagonal, unit length", {engine::StickKey::W, engine::StickKey::D}, {0, 0}, true, {d, d}},
        {"W and Up count once", {engine::StickKey::W, engine::StickKey::Up}, {0, 0}, true, {0, 1}},
        {"Left and Right cancel", {engine::StickKey::Left, engine::StickKey::Right}, {0, 0}, false, {0, 0}},
        {"arrow Down", {engine::StickKey::Down}, {0, 0}, true, {0, -1}},
        {"gamepad resting inside the dead zone", {}, {0.1f, 0.1f}, false, {0, 0}},
        {"gamepad halfway past the dead zone", {}, {0.6f, 0}, true, {0.5f, 0}},
        {"gamepad full", {}, {0, -1}, true, {0, -1}},
        {"keys win over the gamepad", {engine::StickKey::A}, {0, 1}, true, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service for each case, so that no key stays down from the one before. No scene is
        // needed, since the live stick is read directly.
        engine::InputService input;
        for (auto k : c.keys) input.SetKey(k, true);
        input.SetGamepadStick(c.gamepad);
        engine::StickState s = input.LiveStick();
        EXPECT_EQ(s.held, c.held);
        ExpectNear(s.deflection, c.deflection);
    }
}

TEST_F(JoystickTest, KeysHeldAndReleasedDriveMoveAndStop) {
    Input().SetKey(engine::StickKey::W, true);
    Input().SetKey(engine::StickKey::Up, true);
    Frames(2);
    // Two keys hold the same direction, so letting go of one must not stop the walker. Frames 1 to
    // 4 move, frame 5 stops, and frame 6 is silent.
    Input().SetKey(engine::StickKey::W, false);  // Up still down
    Frames(2);
    Input().SetKey(engine::StickKey::Up, false);
    Frames(2);
    EXPECT_EQ(walker.Moves(), 4);
    EXPECT_EQ(walker.Stops(), 1);
    EXPECT_EQ(walker.calls.back().frame, 5u);
}

TEST_F(JoystickTest, ScriptWinsOverThePointerAndDeadZoneZeroesSmallDeflections) {
    joystick.deadZone = 0.1f;
    Input().PointerDown({100, 100});
    // 10 of 150 px is about 0.07, below the dead zone of 0.1. The value becomes zero but the stick
    // still counts as held, so a Move arrives.
    Input().PointerMove({110, 100});  // 10 px: inside the joystick's dead zone
    Frames(1);
    ExpectNear(walker.calls.back().value, {0, 0});
    // (3, 4) has length 5 and is scaled to (0.6, 0.8).
    Input().SetStick({3, 4});  // autoplay; longer than 1: shortened
    Frames(1);
    ExpectNear(walker.calls.back().value, {0.6f, 0.8f});
    Input().Release();  // back to the pointer, still held: no stop
    Frames(1);
    EXPECT_EQ(walker.Stops(), 0);
    ExpectNear(walker.calls.back().value, {0, 0});
    // The drag was hidden by the script, not ended, so it still has the origin of its first press.
    EXPECT_EQ(Input().View().origin, glm::vec2(100, 100));
    EXPECT_TRUE(Input().View().visible);
}

TEST_F(JoystickTest, DisablingAHeldJoystickLetsGoAtOnce) {
    Input().SetStick({1, 0});
    Frames(2);
    // The stop has to come from the disabling itself, because a disabled joystick gets no later
    // input stage to send it in.
    joystick.SetEnabled(false);
    EXPECT_EQ(walker.Stops(), 1) << "stopped when disabled, not a frame later";
    Frames(2);
    EXPECT_EQ(walker.Moves(), 2);
    // The script never let go, so the first frame after enabling moves again without a new press.
    // The release that follows gives the second stop.
    joystick.SetEnabled(true);
    Frames(1);
    EXPECT_EQ(walker.Moves(), 3);
    Input().Release();
    Frames(2);
    EXPECT_EQ(walker.Stops(), 2);
}

TEST_F(JoystickTest, PressOnAButtonClicksInsteadOfMoving) {
    auto& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<engine::Canvas>();
    auto& buttonObject = scene.CreateObject("Buy", &canvasObject.GetTransform());
    auto& rect = buttonObject.AddComponent<engine::UIRect>();
    rect.sizeDelta = {300, 150};
    buttonObject.AddComponent<engine::UIImage>();
    auto& button = buttonObject.AddComponent<engine::UIButton>();

    Frames(1);
    Input().PointerDown({540, 960});
    // A drag of 160 px would be a full deflection had the stick taken the press. The button keeps
    // the pointer until it is let go, so the walker hears nothing.
    Input().PointerMove({700, 960});
    Frames(2);
    EXPECT_TRUE(walker.calls.empty());
    EXPECT_EQ(button.ClickCount(), 0);
    // Released over the button again, which makes it a click even though the pointer wandered in
    // between.
    Input().PointerUp({545, 960});
    EXPECT_EQ(button.ClickCount(), 0) << "clicks land in the input stage, not between frames";
    Frames(1);
    EXPECT_EQ(button.ClickCount(), 1);
    // The earlier press is over, so the next one is judged afresh by where it lands.
    Input().PointerDown({100, 100});  // beside the button: the stick
    Frames(1);
    EXPECT_EQ(walker.Moves(), 1);
}

}  // namespace
