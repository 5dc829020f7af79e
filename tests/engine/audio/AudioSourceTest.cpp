// Audio sources through the run's audio service: what plays, how often and
// when, as the silent recorder of headless runs sees it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/AudioClipLibrary.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneFile.h"

namespace {

using engine::AudioSource;
using engine::Json;

// Plays sources in a scene driven frame by frame and reads back what reached the audio service's
// recorder. A source asks the service of the scene's runtime to play, and the recorder notes clip,
// volume, source, frame and time, as well as the voices that were stopped. Time is simulated: it
// moves by one step of 1/120 s per Frame call, so frame numbers, times and the end of a clip come
// out the same on each run. The last test leaves the runtime out, and there the source has to stay
// quiet without failing.
constexpr double kFrame = 1.0 / 120.0;

// Looks the name up in the built-in library. An unknown name gives null, so the names used here
// have to be real cues.
const engine::AudioClip* Clip(const char* name) { return engine::AudioClipLibrary::BuiltIn().Find(name); }

// The static object below runs this constructor before the tests start, so that loading a scene
// from JSON can resolve the "AudioSource" type.
struct Register {
    Register() { engine::RegisterAudioComponents(); }
} registerOnce;

// The members depend on each other in order: the runtime takes the preferences, the scene takes
// the runtime, and the log refers to the recorder inside the runtime's service. Reordering them
// would use a member before it is built. The log stays meaningful while that recorder is the
// service's backend.
class AudioSources : public ::testing::Test {
protected:
    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{std::filesystem::temp_directory_path() / "sushiya-audio-test-none", *prefs};
    engine::Scene scene{&runtime, "audio"};
    engine::AudioRecorder& log = *runtime.Service<engine::AudioService>().Recorder();

    // A source that plays only when told to. The switch is cleared before any frame runs, since a
    // source with playOnAwake set sounds at its first frame. Each call adds another object to the
    // same scene.
    AudioSource& Cues() {
        auto& source = scene.CreateObject("Options").AddComponent<AudioSource>();
        source.playOnAwake = false;
        return source;
    }
};

TEST_F(AudioSources, EveryOneShotIsRecordedOnceEvenWhenTheyOverlap) {
    AudioSource& cues = Cues();
    cues.volume = 0.8f;
    // Two frames first, so the expected stamp is frame 2 at 2/120 s and cannot be mistaken for a
    // default of zero.
    scene.Frame(kFrame);
    scene.Frame(kFrame);
    cues.PlayOneShot(Clip("shiqu"));
    cues.PlayOneShot(Clip("shiqu"));  // same frame: both sound
    cues.PlayOneShot(Clip("fangzhi"), 0.5f);
    ASSERT_EQ(log.Plays().size(), 3u);
    EXPECT_EQ(log.CountOf("shiqu"), 2u);
    EXPECT_NE(log.Plays()[0].voice, log.Plays()[1].voice) << "separate voices";
    for (const auto& play : log.Plays()) {
        EXPECT_EQ(play.frame, 2u);
        EXPECT_NEAR(play.time, 2 * kFrame, 1e-12);
        EXPECT_EQ(play.source, cues.Id());
    }
    EXPECT_FLOAT_EQ(log.Plays()[0].volume, 0.8f);
    EXPECT_FLOAT_EQ(log.Plays()[2].volume, 0.4f) << "source volume times the one-shot's scale";
    EXPECT_EQ(log.Plays()[2].ClipName(), "fangzhi");
    EXPECT_EQ(log.StopCount(), 0u) << "one-shots never cut each other off";
}

TEST_F(AudioSources, SilentSourcesRecordNothing) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*silence)(AudioSource&);
    };
    const Case cases[] = {
        {"muted", [](AudioSource& s) { s.mute = true; }},
        {"disabled", [](AudioSource& s) { s.SetEnabled(false); }},
        {"on an inactive object", [](AudioSource& s) { s.GetObject().SetActive(false); }},
    };
    for (const Case& c : cases) {
        log.Clear();
        AudioSource& cues = Cues();
        // With a clip set, the calls without an argument have something to play, so an empty log
        // is due to the silencing and not to a missing clip.
        cues.clip = Clip("click");
        scene.Frame(kFrame);
        // Silenced after its first frame, when the source is already running.
        c.silence(cues);
        cues.PlayOneShot(Clip("success"));
        cues.PlayOneShot();
        cues.Play();
        EXPECT_EQ(log.TotalPlays(), 0u) << c.name;
    }
    log.Clear();
    AudioSource& cues = Cues();
    cues.mute = true;
    // The muted cue is dropped, not held back: after unmuting, one play is logged and not two.
    cues.PlayOneShot(Clip("success"));
    cues.mute = false;
    cues.PlayOneShot(Clip("success"));
    EXPECT_EQ(log.TotalPlays(), 1u) << "unmuting lets the next cue through";
}

TEST_F(AudioSources, PlayOnAwakeSoundsWhenTheSourceStartsUnlessSwitchedOffFirst) {
    // Neither source here sets playOnAwake, so this also relies on it being on by default.
    auto& splash = scene.CreateObject("Splash").AddComponent<AudioSource>();
    splash.clip = Clip("splash");
    auto& quiet = scene.CreateObject("Splash (AI)").AddComponent<AudioSource>();
    quiet.clip = Clip("splash");
    quiet.SetEnabled(false);  // switched off in the frame it was made
    EXPECT_EQ(log.TotalPlays(), 0u) << "nothing before the first frame";
    scene.Frame(kFrame);
    ASSERT_EQ(log.TotalPlays(), 1u);
    EXPECT_EQ(log.Plays()[0].source, splash.Id());
    EXPECT_EQ(log.Plays()[0].frame, 1u);
    // A second frame shows that the awake play belongs to the start of the source and is not
    // repeated on later frames.
    scene.Frame(kFrame);
    EXPECT_EQ(log.TotalPlays(), 1u) << "once";
}

TEST_F(AudioSources, PlayRestartsItsClipAndStoppingSourcesCutTheirVoices) {
    AudioSource& music = Cues();
    music.clip = Clip("lift");
    scene.Frame(kFrame);
    music.Play();
    music.PlayOneShot(Clip("money"));
    // The first "lift" voice is stopped and a new one started, which makes three plays and one
    // stop.
    music.Play();  // restarts "lift", leaves the one-shot
    EXPECT_EQ(log.TotalPlays(), 3u);
    EXPECT_EQ(log.StopCount(), 1u);
    EXPECT_TRUE(music.IsPlaying());
    // Two voices sound at this point, the restarted "lift" and "money", so the stop count goes
    // from 1 to 3.
    music.SetEnabled(false);
    EXPECT_EQ(log.StopCount(), 3u) << "disabling stops both voices still sounding";
    EXPECT_FALSE(music.IsPlaying());

    AudioSource& cues = Cues();
    scene.Frame(kFrame);
    cues.PlayOneShot(Clip("click"));  // 45 ms
    // Twelve frames are 12 / 120 s = 100 ms, well past the 45 ms of the click.
    for (int i = 0; i < 12; ++i) scene.Frame(kFrame);
    EXPECT_FALSE(cues.IsPlaying()) << "the click is over";
    // Destroying a source stops the voices it still has. This one has none left, so the count must
    // not move.
    scene.Destroy(cues.GetObject());
    scene.Frame(kFrame);
    EXPECT_EQ(log.StopCount(), 3u) << "a finished voice needs no stop";
}

TEST_F(AudioSources, ContentNamesBuiltInClips) {
    // The clip is given by name and looked up while loading. Awake play then logs it on the first
    // frame with the volume from the file.
    engine::SceneFile::LoadScene(scene, Json::parse(R"({"objects": [{"name": "Board", "components": [
        {"type": "AudioSource", "clip": "splash", "volume": 0.25, "mute": false, "playOnAwake": true}]}]})"),
                                 "station.json", runtime.GetResources());
    scene.Frame(kFrame);
    ASSERT_EQ(log.TotalPlays(), 1u);
    EXPECT_EQ(log.Plays()[0].ClipName(), "splash");
    EXPECT_FLOAT_EQ(log.Plays()[0].volume, 0.25f);

    // A separate scene on the same runtime, so the failed load does not mix with the board loaded
    // above.
    engine::Scene other(&runtime);
    try {
        engine::SceneFile::LoadScene(other, Json::parse(R"({"objects": [{"name": "Board", "components": [
            {"type": "AudioSource", "clip": "ac_click"}]}]})"),
                                     "station.json", runtime.GetResources());
        ADD_FAILURE() << "an unknown clip loaded";
    } catch (const engine::ContentError& e) {
        const std::string message = e.what();
        // The message has to name the file, the object, the field and the wrong value, and also
        // offer a valid cue name, for which "shiqu" stands in here.
        for (const char* part : {"station.json", "'Board'", "'clip'", "'ac_click'", "shiqu"})
            EXPECT_NE(message.find(part), std::string::npos) << message << " should say " << part;
    }
}

TEST(AudioWithoutRuntime, BareScenesPlayNothingAndDoNotFail) {
    // Repeats the registration done by the static object, so registering twice has to be harmless.
    engine::RegisterAudioComponents();
    engine::Scene scene;
    auto& source = scene.CreateObject("Speaker").AddComponent<AudioSource>();
    source.clip = Clip("click");
    // playOnAwake is still on, so this frame also takes the awake path without an audio service.
    scene.Frame(kFrame);
    source.PlayOneShot();
    EXPECT_FALSE(source.IsPlaying());
}

}  // namespace
