// A run is reproducible. Three minutes of level 1 played by the built-in
// player and recorded, then replayed from the recording on a fresh store with
// the same seed, end in the same visible state, byte for byte; in process, the
// placement of every object agrees on every frame. And the comparisons can
// fail: changed input, or another seed, goes somewhere else.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/autoplay/Autoplay.h"
#include "engine/input/InputService.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "game/GameComponents.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- the program, as a player runs it --------------------------------------------------------

// The recorded run is made once; each case replays it on a store of its own.
class ReplayProgramTest : public testing::Test {
protected:
    static constexpr const char* kSeconds = "180";

    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("sushiya-replay-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        recording = dir / "input.txt";
        recorded = Run("recorded", "--seed 7 --autoplay --record '" + recording.string() + "'");
    }
    static void TearDownTestSuite() {
        if (!failed) fs::remove_all(dir);
    }
    void TearDown() override {
        if (HasFailure()) failed = true;
    }

    // One headless run from an empty store; returns its state file.
    static fs::path Run(const std::string& name, const std::string& args) {
        fs::path state = dir / (name + ".json");
        fs::path log = dir / (name + ".log");
        std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(SUSHIYA_BINARY) +
                              "' --headless --quiet --new --seconds " + kSeconds + " --prefs '" +
                              (dir / (name + ".sqlite3")).string() + "' --state-json '" + state.string() + "' " +
                              args + " > '" + log.string() + "' 2>&1";
        int code = std::system(command.c_str());
        EXPECT_EQ(code, 0) << name << ": " << command << "\n" << Read(log);
        EXPECT_TRUE(fs::exists(state)) << name << " wrote no state";
        return state;
    }

    static inline fs::path dir, recording, recorded;
    static inline bool failed = false;
};

TEST_F(ReplayProgramTest, SameSeedAndInputGiveTheSameStateByteForByte) {
    const std::string before = Read(recorded);
    ASSERT_FALSE(before.empty());
    // The player did something worth replaying: it served and bought a second table.
    nlohmann::json state = nlohmann::json::parse(before);
    int open = 0;
    for (const auto& table : state["tables"]) open += table["state"] == "open";
    EXPECT_GE(open, 2) << before;

    fs::path replayed = Run("replayed", "--seed 7 --replay '" + recording.string() + "'");
    EXPECT_EQ(Read(replayed), before) << "the replay ended elsewhere: diff " << recorded << " " << replayed;
}

TEST_F(ReplayProgramTest, ChangedInputEndsElsewhere) {
    // Thirty stick lines in the middle point the other way.
    std::ifstream in(recording);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GT(lines.size(), 100u) << "the built-in player hardly moved";
    for (std::size_t i = lines.size() / 2, changed = 0; i < lines.size() && changed < 30; ++i) {
        if (lines[i].find("release") != std::string::npos || lines[i].find("click") != std::string::npos) continue;
        lines[i] = lines[i].substr(0, lines[i].find(' ')) + " 0 -1";
        ++changed;
    }
    fs::path edited = dir / "edited.txt";
    {
        std::ofstream out(edited);
        for (const auto& line : lines) out << line << "\n";
    }
    fs::path state = Run("edited", "--seed 7 --replay '" + edited.string() + "'");
    EXPECT_NE(Read(state), Read(recorded)) << "the edited replay did not diverge: " << state;
}

// --- in process, frame by frame ---------------------------------------------------------------

// Every object's placement and activity, and the random draws so far.
std::uint64_t Fingerprint(engine::Runtime& runtime) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t word) { h = (h ^ word) * 1099511628211ull; };
    auto bits = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    mix(runtime.GetRandom().DrawCount());
    if (engine::Scene* scene = runtime.CurrentScene())
        for (const auto& o : scene->Objects()) {
            glm::vec3 p = o->GetTransform().LocalPosition();
            glm::quat q = o->GetTransform().LocalRotation();
            mix((std::uint64_t{bits(p.x)} << 32) | bits(p.y));
            mix((std::uint64_t{bits(p.z)} << 32) | bits(q.w));
            mix((std::uint64_t{bits(q.x)} << 32) | bits(q.y));
            mix((std::uint64_t{bits(q.z)} << 1) | (o->ActiveInHierarchy() ? 1u : 0u));
        }
    return h;
}

struct Trace {
    std::vector<std::uint64_t> frames;  ///< one fingerprint a frame
};

// Plays `frames` frames of level 1 from an empty store: by the built-in player
// (recording into `record`) or from `replay`.
Trace Play(std::uint64_t seed, int frames, std::ostream* record, const std::vector<engine::InputEvent>* replay) {
    auto prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime(SUSHIYA_CONTENT_DIR, *prefs, seed);
    auto& input = runtime.Service<engine::InputService>();
    if (record) input.RecordTo(*record);
    if (replay) input.Replay(*replay);
    std::unique_ptr<app::Autoplay> autoplay;
    if (!replay) autoplay = std::make_unique<app::Autoplay>(runtime);
    runtime.LoadSceneNow(0);
    Trace trace;
    for (int f = 0; f < frames; ++f) {
        if (autoplay) autoplay->BeforeFrame();
        runtime.Frame(1.0 / 120.0);
        trace.frames.push_back(Fingerprint(runtime));
    }
    input.StopRecording();
    return trace;
}

// The first frame (from 1) where two traces differ, 0 when none does.
std::size_t FirstDifference(const Trace& a, const Trace& b) {
    for (std::size_t i = 0; i < a.frames.size() && i < b.frames.size(); ++i)
        if (a.frames[i] != b.frames[i]) return i + 1;
    return a.frames.size() == b.frames.size() ? 0 : std::min(a.frames.size(), b.frames.size()) + 1;
}

TEST(ReplayInProcess, EveryFrameAgreesWithTheRecordingAndAnotherSeedDoesNot) {
    game::RegisterGameComponents();
    constexpr int kFrames = 120 * 90;
    std::stringstream recording;
    const Trace played = Play(7, kFrames, &recording, nullptr);
    const std::vector<engine::InputEvent> events = engine::ReadInputRecording(recording, "in-process recording");
    ASSERT_GT(events.size(), 20u) << "the built-in player hardly moved";

    const Trace replayed = Play(7, kFrames, nullptr, &events);
    EXPECT_EQ(FirstDifference(played, replayed), 0u) << "the replay left the recorded run at this frame";

    // Customers' patience, speeds and tables come from the seed: it shows within the run.
    const Trace reseeded = Play(8, kFrames, nullptr, &events);
    EXPECT_NE(FirstDifference(played, reseeded), 0u) << "another seed played the very same run";
}

}  // namespace
