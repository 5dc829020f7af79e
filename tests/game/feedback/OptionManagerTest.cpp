// The options panel: stored switches, what they mute and vibrate, the cues on
// the shared source, and the panel's slide with its automatic hide.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClipLibrary.h"
#include "engine/audio/AudioService.h"
#include "engine/haptics/HapticsService.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "game/core/FeedbackRegistration.h"
#include "game/core/OptionManager.h"
#include "tests/game/LevelOf.h"

namespace {

// Builds a level around one options manager and checks the stored switches, the cues and the
// sliding panel. The fixture seeds the store, wires the manager while its object is inactive, then
// activates it, so the manager wakes with its settings and references in place. Presses go through
// the manager's methods, mostly by name. Their effects are read from the store, the switch
// pictures, the source's mute flag, the audio and haptics recorders and the panel's x. Time moves
// in steps of this length.
constexpr double kFrame = 1.0 / 120.0;

// A level with an options manager, its panel, two switches and the cue source.
class OptionsFixture {
public:
    // Keys to store before the level starts; nullopt leaves a key missing.
    OptionsFixture(std::optional<int> sound, std::optional<int> haptic, bool leftSide = false) {
        game::RegisterFeedbackComponents();
        // The keys go in before the manager exists because it reads them while waking; stored
        // later, they would not reach the pictures or the mute.
        if (sound) store->SetInt("Sound", *sound);
        if (haptic) store->SetInt("Haptic", *haptic);

        auto& source = scene.CreateObject("cues").AddComponent<engine::AudioSource>();
        source.playOnAwake = false;
        panel = &scene.CreateObject("panel");
        // The panel starts at its hidden spot, 200 to one side, and is shown at x = 0. The height
        // of 40 is there so that a slide that also changed y would be noticed.
        panel->GetTransform().SetLocalPosition({leftSide ? -200.0f : 200.0f, 40.0f, 0.0f});
        auto& soundSwitch = scene.CreateObject("sound", &panel->GetTransform()).AddComponent<engine::UIImage>();
        auto& hapticSwitch = scene.CreateObject("haptic", &panel->GetTransform()).AddComponent<engine::UIImage>();

        // Fields are set before the manager wakes, as a scene file does.
        engine::GameObject& holder = scene.CreateObject("options");
        // An inactive object holds back the wake-up of a component added to it. On an active one
        // the manager would wake inside AddComponent, with its fields still empty.
        holder.SetActive(false);
        options = &holder.AddComponent<game::OptionManager>();
        options->左侧 = leftSide;
        options->popDownPanel = panel;
        options->Img_sound = &soundSwitch;
        options->Img_haptic = &hapticSwitch;
        options->as_other = &source;
        const auto& clips = engine::AudioClipLibrary::BuiltIn();
        options->ac_click = clips.Find("click");
        options->ac_hold = clips.Find("hold");
        options->ac_success = clips.Find("success");
        options->ac_failed = clips.Find("failed");
        options->ac_package = clips.Find("package");
        options->ac_packagept = clips.Find("packagept");
        options->ac_money = clips.Find("money");
        options->ac_shiqu = clips.Find("shiqu");
        options->ac_fangzhi = clips.Find("fangzhi");
        // The order matters: the picture for on comes first, the one for off second.
        options->sp_sound = {&soundOn, &soundOff};
        options->sp_haptic = {&hapticOn, &hapticOff};
        holder.SetActive(true);
        // One frame has passed when a test gets the level, so scene time does not start at 0 and
        // timed tests must measure from the current time.
        scene.Frame(kFrame);
    }

    bool SoundPictureOn() const { return Picture(options->Img_sound, soundOn, soundOff); }
    bool HapticPictureOn() const { return Picture(options->Img_haptic, hapticOn, hapticOff); }
    bool Muted() const { return options->as_other->mute; }
    engine::AudioRecorder& Sounds() { return *runtime.Service<engine::AudioService>().Recorder(); }
    std::vector<std::int64_t> Pulses() { return runtime.Service<engine::HapticsService>().Recorder()->Durations(); }
    float PanelX() const { return panel->GetTransform().LocalPosition().x; }
    // The argument is a point in scene time, not a duration. The small margin absorbs rounding in
    // the summed frame times, which could otherwise cost one extra frame.
    void RunUntil(double seconds) {
        while (scene.Time() < seconds - 1e-9) scene.Frame(kFrame);
    }

    // Members are built from top to bottom: the runtime needs the store and the scene needs the
    // runtime, so these three must keep their order.
    std::unique_ptr<engine::PreferenceStore> store = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{SUSHIYA_CONTENT_DIR, *store, 1};
    engine::Scene scene{&runtime, "options test"};
    game::OptionManager* options = nullptr;
    engine::GameObject* panel = nullptr;

private:
    // Pictures are told apart by address, so the sprites need no content. A switch that shows
    // neither one records a failure and then counts as off.
    static bool Picture(const engine::Ref<engine::UIImage>& image, const engine::Sprite& on,
                        const engine::Sprite& off) {
        const engine::Sprite* shown = image->overrideSprite;
        EXPECT_TRUE(shown == &on || shown == &off) << "switch shows neither picture";
        return shown == &on;
    }
    engine::Sprite soundOn, soundOff;
    engine::Sprite hapticOn, hapticOff;
};

// "Sound" decides whether the settings count as set up. Without it both keys are written as 1;
// with it, a missing "Haptic" stays missing and shows as off.
TEST(OptionManager, StartShowsTheStoredSettings) {
    struct Case {
        const char* name;
        std::optional<int> sound, haptic;  // stored before the level
        int soundAfter, hapticAfter;       // in the store after creation (-1: missing)
        bool soundOn, hapticOn;
    };
    const Case cases[] = {
        {"new player", std::nullopt, std::nullopt, 1, 1, true, true},
        {"sound off", 0, 1, 0, 1, false, true},
        {"vibration off", 1, 0, 1, 0, true, false},
        // "Sound" present means the settings were set up: a missing "Haptic" is not rewritten.
        {"only sound stored", 1, std::nullopt, 1, -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsFixture level(c.sound, c.haptic);
        EXPECT_EQ(level.store->GetInt("Sound"), c.soundAfter);
        // HasKey separates a key that is missing from one stored as 0, which the number alone
        // would not make plain.
        if (c.hapticAfter < 0) {
            EXPECT_FALSE(level.store->HasKey("Haptic"));
        } else {
            EXPECT_EQ(level.store->GetInt("Haptic"), c.hapticAfter);
        }
        EXPECT_EQ(gametest::LevelOf(level.scene).Options(), level.options);
        EXPECT_EQ(level.SoundPictureOn(), c.soundOn);
        EXPECT_EQ(level.HapticPictureOn(), c.hapticOn);
        EXPECT_EQ(level.Muted(), !c.soundOn);
        // Plays a cue to show that the mute has an effect: with sound off the recorder must have
        // no entry for it.
        level.options->OnShiqu();
        EXPECT_EQ(level.Sounds().CountOf("shiqu"), c.soundOn ? 1u : 0u);
    }
}

// A press flips the stored value first and then asks for a 10 ms buzz, which obeys the haptic
// setting as it is now. Haptic then Sound from 1, 1 therefore gives no pulse: the first press has
// just switched vibration off, and the second finds it off.
TEST(OptionManager, SwitchesFlipTheStoreThePictureTheMuteAndBuzz) {
    enum Press { Sound, Haptic };
    struct Case {
        const char* name;
        int sound, haptic;  // stored before the level
        std::vector<Press> presses;
        int soundAfter, hapticAfter;
        std::vector<std::int64_t> pulses;  // ms
    };
    const Case cases[] = {
        {"sound off", 1, 1, {Sound}, 0, 1, {10}},
        {"sound off and on", 1, 1, {Sound, Sound}, 1, 1, {10, 10}},
        {"sound on with vibration off", 0, 0, {Sound}, 1, 0, {}},
        // The buzz reads the new value: off gives none, on confirms.
        {"vibration off", 1, 1, {Haptic}, 1, 0, {}},
        {"vibration off and on", 1, 1, {Haptic, Haptic}, 1, 1, {10}},
        {"vibration off, then sound", 1, 1, {Haptic, Sound}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsFixture level(c.sound, c.haptic);
        for (Press p : c.presses) {
            // Calling by name also proves that the name is bound, since the call reports whether
            // it found the method.
            ASSERT_TRUE(level.options->CallMethod(p == Sound ? "OnClickSound" : "OnClickHaptic"));
        }
        EXPECT_EQ(level.store->GetInt("Sound"), c.soundAfter);
        EXPECT_EQ(level.store->GetInt("Haptic"), c.hapticAfter);
        EXPECT_EQ(level.SoundPictureOn(), c.soundAfter == 1);
        EXPECT_EQ(level.HapticPictureOn(), c.hapticAfter == 1);
        EXPECT_EQ(level.Muted(), c.soundAfter != 1);
        EXPECT_EQ(level.Pulses(), c.pulses);
    }
}

TEST(OptionManager, EachCuePlaysItsClipOnTheSharedSource) {
    struct Case {
        const char* cue;
        const char* clip;
    };
    const Case cases[] = {
        {"OnClick", "click"},     {"OnFall", "hold"},         {"OnSuccess", "success"},
        {"OnFailed", "failed"},   {"OnPackage", "package"},   {"OnPackagePut", "packagept"},
        {"OnCash", "money"},      {"OnShiqu", "shiqu"},       {"OnFangzhi", "fangzhi"},
    };
    OptionsFixture level(1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cue);
        // One level serves all the cues, so the recorder is emptied before each to leave exactly
        // the two plays of this cue.
        level.Sounds().Clear();
        // Twice in one frame: one-shots overlap instead of cutting each other off.
        ASSERT_TRUE(level.options->CallMethod(c.cue));
        ASSERT_TRUE(level.options->CallMethod(c.cue));
        ASSERT_EQ(level.Sounds().Plays().size(), 2u);
        for (const auto& play : level.Sounds().Plays()) {
            EXPECT_EQ(play.ClipName(), c.clip);
            // Comparing the source id shows that the cue went through the shared source, which is
            // what lets a single mute flag silence it.
            EXPECT_EQ(play.source, level.options->as_other->Id());
        }
    }
    level.options->OnClickSound();
    // Cleared after the press, so a sound made by the press itself would not be counted among the
    // muted cues.
    level.Sounds().Clear();
    for (const Case& c : cases) level.options->CallMethod(c.cue);
    EXPECT_EQ(level.Sounds().TotalPlays(), 0u) << "a cue sounded while sound was off";
}

TEST(OptionManager, PanelSlidesInAndHidesItselfFiveSecondsLater) {
    // One option-button press a step, then the panel's x at a later moment.
    struct Step {
        // A negative time skips that half of the step, so a step can press, check or do both, with
        // the press coming first.
        double pressAt;
        double checkAt;
        float shownShare;  // 0 = hidden, 1 = shown
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the second row the panel is closed at 1 s and reopened at 2 s. The hide due from the
    // first opening would fall at about 5 s, so finding the panel shown at 6.0 proves it was
    // dropped. The new one falls at about 7 s, and the panel is away by 7.3.
    const Case cases[] = {
        {"in, then out by itself", {{0.0, 0.3, 1}, {-1, 4.9, 1}, {-1, 5.3, 0}}},
        {"in, out by the button, no late hide", {{0.0, 0.3, 1}, {1.0, 1.3, 0}, {2.0, 2.3, 1}, {-1, 6.0, 1}, {-1, 7.3, 0}}},
        // The second press sees the panel still on its way in and sends it in again.
        {"pressed twice while sliding in", {{0.0, -1, 0}, {0.1, 0.4, 1}, {-1, 5.4, 0}}},
    };
    // The sides differ in the sign of the hidden position, so both are run to catch a slide that
    // goes the wrong way.
    for (bool leftSide : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (leftSide ? ", left side" : ", right side"));
            OptionsFixture level(1, 1, leftSide);
            const float hidden = leftSide ? -200.0f : 200.0f;
            // Step times count from here, because the fixture has already used up a frame.
            const double start = level.scene.Time();
            EXPECT_FLOAT_EQ(level.PanelX(), hidden);
            for (const Step& s : c.steps) {
                if (s.pressAt >= 0) {
                    level.RunUntil(start + s.pressAt);
                    level.options->CallMethod("OnClickOption");
                }
                if (s.checkAt >= 0) {
                    level.RunUntil(start + s.checkAt);
                    // The expected x is the hidden position scaled by the part not shown: on the
                    // left -200 * (1 - 0) = -200 when hidden and 0 when shown. The tolerance
                    // allows for float rounding at the end of the slide.
                    EXPECT_NEAR(level.PanelX(), hidden * (1 - s.shownShare), 1e-3) << "at " << s.checkAt << " s";
                }
            }
            EXPECT_FLOAT_EQ(level.panel->GetTransform().LocalPosition().y, 40.0f);
        }
    }
}

}  // namespace
