// Recording and replaying input: a run replayed from its recording gives the
// same Move / StopMove calls and clicks on the same frames, the format reads
// back the exact floats, and bad recordings say which line is wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/input/InputComponents.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputService.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Joystick.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"

namespace {

namespace fs = std::filesystem;
// These tests drive a small level with scripted devices, record the input, and check that a replay
// causes the same calls. Play hands over the devices' input for a frame and then runs that frame;
// the walker writes each call it receives into a global log with the frame number. Comparing two
// such logs compares two runs. The remaining tests look at the text format by itself, its error
// messages, and a recording that spans two scenes of one runtime.
constexpr double kFrame = 1.0 / 120.0;

// Global because the recorded run and the replay each build and destroy their own level, and the
// log has to outlive both.
std::vector<std::string> gLog;

class RecordedWalker : public engine::Component {
public:
    void Move(const glm::vec2& v) {
        std::ostringstream s;
        // Nine significant digits tell any two floats apart, so equal log lines mean equal
        // deflections.
        s.precision(9);
        s << GetScene().FrameCount() << " Move " << v.x << " " << v.y;
        gLog.push_back(s.str());
    }
    void StopMove() { gLog.push_back(std::to_string(GetScene().FrameCount()) + " StopMove"); }
    void Buy() { gLog.push_back(std::to_string(GetScene().FrameCount()) + " Buy"); }
};

// A scene with a walker on a joystick and a buy button at the screen centre.
struct Level {
    // The scene, walker and joystick members exist before this body runs, in that order, which is
    // why the handlers can already point at the walker.
    Level() {
        joystick.onMove.push_back({&walker, "Move"});
        joystick.onRelease.push_back({&walker, "StopMove", std::nullopt});
        auto& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>();
        auto& buy = scene.CreateObject("Buy", &canvas.GetTransform());
        buy.AddComponent<engine::UIRect>().sizeDelta = {200, 200};
        buy.AddComponent<engine::UIImage>();
        buy.AddComponent<engine::UIButton>().onClick.push_back({&walker, "Buy", std::nullopt});
    }
    engine::InputService& Input() { return scene.System<engine::InputSystem>().Source(); }
    engine::Scene scene;
    RecordedWalker& walker = scene.CreateObject("Player").AddComponent<RecordedWalker>();
    engine::Joystick& joystick = scene.CreateObject("Joystick").AddComponent<engine::Joystick>();
};

class InputRecordingTest : public testing::Test {
protected:
    // The level names its handlers by string, so they are registered before any level exists. Move
    // takes a vector and is registered with the joystick itself, while the methods without
    // arguments go into the component registry.
    static void SetUpTestSuite() {
        engine::RegisterInputComponents();
        engine::ComponentRegistry::Global()
            .Add<RecordedWalker>("RecordedWalker")
            .Method("StopMove", &RecordedWalker::StopMove)
            .Method("Buy", &RecordedWalker::Buy);
        engine::Joystick::RegisterMoveHandler("Move", &RecordedWalker::Move);
    }
    // The log is shared by all tests in the process, so each one starts by emptying it.
    void SetUp() override { gLog.clear(); }
};

// What a player does, frame by frame, between frames (as the front-end delivers it).
void Play(Level& level, int frames, const std::function<void(int, engine::InputService&)>& devices) {
    // Counting starts at 1 because the scene's first frame has number 1; input given in round f is
    // then recorded and logged as frame f.
    for (int f = 1; f <= frames; ++f) {
        devices(f, level.Input());
        level.scene.Frame(kFrame);
    }
}

// Touches each kind of input in one run: a drag, keys that overlap, a click on the button, and a
// stick set by script. Each is let go before the next begins.
void HumanPlayer(int f, engine::InputService& in) {
    switch (f) {
        case 5: in.PointerDown({300, 300}); break;
        case 8: in.PointerMove({333.3f, 271.1f}); break;
        case 9: in.PointerMove({401.7f, 250.0f}); break;
        case 15: in.PointerUp({401.7f, 250.0f}); break;
        case 20: in.SetKey(engine::StickKey::W, true); break;
        case 22: in.SetKey(engine::StickKey::D, true); break;
        case 26: in.SetKey(engine::StickKey::W, false), in.SetKey(engine::StickKey::D, false); break;
        case 30: in.PointerDown({540, 960}); break;  // on the buy button
        case 31: in.PointerUp({541, 961}); break;
        case 35: in.SetStick({0.1f, -0.3f}); break;  // autoplay
        case 38: in.Release(); break;
        default: break;
    }
}

// Ends with the stick held: the recording's last change is frames before its end.
void HoldsToTheEnd(int f, engine::InputService& in) {
    HumanPlayer(f, in);
    // Set at frame 40 of 45 and never released, so a replay must go on giving Move after its last
    // stick change to match the original log.
    if (f == 40) in.SetStick({-0.6f, 0.2f});
}

TEST_F(InputRecordingTest, ReplayGivesTheSameCallsOnTheSameFrames) {
    const struct {
        const char* name;
        void (*player)(int, engine::InputService&);
    } runs[] = {{"lets go before the end", HumanPlayer}, {"holds the stick to the end", HoldsToTheEnd}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        gLog.clear();
        std::stringstream recording;
        {
            // The scope ends the recorded level before the replay builds a fresh one, so no scene
            // state carries over.
            Level level;
            level.Input().RecordTo(recording);
            Play(level, 45, run.player);
            level.Input().StopRecording();
        }
        const std::vector<std::string> played = gLog;
        // Two empty logs would also compare equal, so the run must have produced something.
        ASSERT_FALSE(played.empty());
        EXPECT_EQ(std::count(played.begin(), played.end(), "31 Buy"), 1) << "released before frame 31: clicked in its input stage";

        gLog.clear();
        {
            Level level;
            level.Input().Replay(engine::ReadInputRecording(recording, "run.rec"));
            // The devices are ignored while the replay runs.
            Play(level, 45, [](int f, engine::InputService& in) {
                if (f == 10) in.PointerDown({900, 900});
                // This click lies on the buy button. If it got through during the replay, the log
                // would gain a Buy that the recording does not have.
                if (f == 12) in.QueueClick({540, 960});
            });
        }
        EXPECT_EQ(gLog, played);
    }
}

TEST_F(InputRecordingTest, RecordingWritesOneLinePerChange) {
    std::stringstream recording;
    Level level;
    level.Input().RecordTo(recording);
    // The stick stays held over frames 3 and 4, and the click at 5 does not end it, yet only the
    // three changes are written. The long decimals are 0.1f and 0.2f at nine digits.
    Play(level, 8, [](int f, engine::InputService& in) {
        if (f == 2) in.SetStick({0.1f, 0.2f});
        if (f == 5) in.QueueClick({10, 20});
        if (f == 6) in.Release();
    });
    EXPECT_EQ(recording.str(),
              "# sushiya input recording 1\n"
              "2 0.100000001 0.200000003\n"
              "5 click 10 20\n"
              "6 release\n");
}

TEST_F(InputRecordingTest, FloatsReadBackExactly) {
    // Values that lose something when cut short: 0.99999994f is the largest float below 1 and
    // would become 1 with fewer digits.
    const float values[] = {0.1f, 1.0f / 3.0f, -0.70710677f, 1e-7f, 0.99999994f};
    std::stringstream text;
    for (float v : values) {
        // The y of 0 keeps the stick no longer than 1, which the reader insists on. Clicks are
        // positions without that limit, so they can carry larger and negative numbers. All events
        // share frame 7, since only a step backwards is an error.
        engine::WriteInputEvent(text, {7, engine::InputEvent::Kind::Stick, {v, 0}});
        engine::WriteInputEvent(text, {7, engine::InputEvent::Kind::Click, {v * 1000, -v}});
    }
    auto events = engine::ReadInputRecording(text, "floats");
    ASSERT_EQ(events.size(), 2 * std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        // Exact equality on purpose: a replay that was off by one bit could drift from its
        // recording. Sticks sit at even indexes and clicks at odd ones.
        EXPECT_EQ(events[2 * i].value.x, values[i]);
        EXPECT_EQ(events[2 * i + 1].value, glm::vec2(values[i] * 1000, -values[i]));
    }
}

TEST_F(InputRecordingTest, BadRecordingsSayWhichLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"# ok\n10 release\nabc 0 0\n", "run.rec:3: expected a frame number first, found 'abc'"},
        {"10 0.8 0.8\n", "run.rec:1: the stick deflection is 1.13 long; at most 1 is possible"},
        {"10 hold\n", "run.rec:1: expected 'FRAME X Y', 'FRAME release' or 'FRAME click X Y'"},
        {"10 release\n5 0 0\n", "run.rec:2: frame 5 comes after frame 10"},
        {"10 nan 0\n", "run.rec:1: the stick x 'nan' is not a finite number"},
        {"10 click 1\n", "run.rec:1: a click is 'FRAME click X Y'"},
        {"10 click 1 2 3\n", "run.rec:1: a click is 'FRAME click X Y'"},
        {"10 release now\n", "run.rec:1: a release is 'FRAME release'"},
        {"10\n", "run.rec:1: expected 'FRAME X Y'"},
        {"-4 release\n", "run.rec:1: expected a frame number first, found '-4'"},
        {"10 0.5 0,5\n", "run.rec:1: the stick y '0,5' is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        try {
            engine::ReadInputRecording(in, "run.rec");
            ADD_FAILURE() << "read";
        } catch (const engine::InputRecordingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(engine::ReadInputRecordingFile("/nonexistent/run.rec"), engine::InputRecordingError);
}

// In a runtime every scene reads the input, also one without a joystick.
TEST_F(InputRecordingTest, RuntimeScenesAllReadTheRunsInput) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("sushiya-input-" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // runtime reads it.
    std::ofstream(dir / "build.json") << R"({"scenes": ["scenes/empty.json"]})";
    std::ofstream(dir / "scenes" / "empty.json") << R"({"objects": []})";
    fs::path file = dir / "run.rec";
    {
        auto store = engine::PreferenceStore::InMemory();
        // The runtime ends with this scope, before the recording is read back from disk.
        engine::Runtime runtime(dir, *store);
        auto& input = runtime.Service<engine::InputService>();
        input.RecordToFile(file);
        runtime.LoadSceneNow(0);
        input.SetStick({0, 1});
        runtime.Frame(kFrame);
        runtime.LoadSceneNow(0);  // a new scene of the same run
        input.Release();
        runtime.Frame(kFrame);
        runtime.Frame(kFrame);
        EXPECT_EQ(runtime.CurrentScene()->FindSystem<engine::InputSystem>() != nullptr, true);
    }
    auto events = engine::ReadInputRecordingFile(file);
    // Frame numbers run on across the scene change, so the release is at 2 and not at 1 again. The
    // third frame changed nothing and wrote nothing.
    EXPECT_EQ(events, (std::vector<engine::InputEvent>{{1, engine::InputEvent::Kind::Stick, {0, 1}},
                                                       {2, engine::InputEvent::Kind::Release, {0, 0}}}));
    fs::remove_all(dir);
}

}  // namespace
