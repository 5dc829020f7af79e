// The SDL sound device: opened through SDL's dummy driver (no sound card
// needed), the fallback when no device can be opened, and switching backends.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/audio/AudioClipLibrary.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"

namespace {

// Runs the audio service against SDL's sound output without needing a sound card. The service
// starts with a recorder, and a successful OpenDevice swaps in the SDL backend, whose voices are
// then consumed on SDL's own thread. When opening fails, the recorder stays and playing goes on
// into it. The driver is chosen through an environment variable, so each test that opens a device
// sets it first and the teardown clears it for whatever runs next in the process.
class SdlAudio : public ::testing::Test {
protected:
    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{std::filesystem::temp_directory_path() / "sushiya-audio-test-none", *prefs};
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(SdlAudio, DummyDeviceMixesVoicesToTheirEnd) {
    // Has to come before OpenDevice, since SDL reads the variable when its audio subsystem starts.
    // The last argument replaces a value already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto& audio = runtime.Service<engine::AudioService>();
    ASSERT_TRUE(audio.OpenDevice());
    EXPECT_EQ(audio.Recorder(), nullptr) << "the device replaced the recorder";
    EXPECT_NE(std::string(audio.Backend().Name()).find("dummy"), std::string::npos) << audio.Backend().Name();
    // The generic backend has no output rate or voice count to ask for, so the test goes through
    // the concrete type.
    auto* device = dynamic_cast<engine::SdlAudioBackend*>(&audio.Backend());
    ASSERT_NE(device, nullptr);
    EXPECT_GT(device->OutputRate(), 0);

    engine::AudioPlay play;
    play.clip = engine::AudioClipLibrary::BuiltIn().Find("click");
    EXPECT_NE(audio.Play(play), 0u);
    EXPECT_NE(audio.Play(play), 0u);
    // At least one and not exactly two: the audio thread runs alongside the test and may already
    // have finished a voice.
    EXPECT_GE(device->ActiveVoiceCount(), 1);
    // The dummy driver pulls samples at the device's pace on SDL's audio thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The deadline turns a device that never pulls samples into a failed check instead of a hang.
    while (device->ActiveVoiceCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(device->ActiveVoiceCount(), 0) << "a 45 ms click is over within seconds";

    play.clip = engine::AudioClipLibrary::BuiltIn().Find("lift");
    const engine::VoiceId voice = audio.Play(play);
    // Stop has to take effect before it returns; no waiting is done before the count is read.
    audio.Stop(voice);
    EXPECT_EQ(device->ActiveVoiceCount(), 0);
}

TEST_F(SdlAudio, NoDeviceKeepsTheRecorderWithOneMessage) {
    // SDL has no driver of this name, so starting its audio fails on any machine.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto& audio = runtime.Service<engine::AudioService>();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(audio.OpenDevice());
    // The second attempt fails as well and must not print the message again.
    EXPECT_FALSE(audio.OpenDevice());
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("no sound device"), std::string::npos) << messages;
    // First and last occurrence at the same position means there is exactly one, given that the
    // line above found it.
    EXPECT_EQ(messages.find("no sound device"), messages.rfind("no sound device")) << "once: " << messages;
    ASSERT_NE(audio.Recorder(), nullptr);
    engine::AudioPlay play;
    play.clip = engine::AudioClipLibrary::BuiltIn().Find("error");
    audio.Play(play);
    EXPECT_EQ(audio.Recorder()->TotalPlays(), 1u) << "the run goes on silently";
    // SDL keeps this state for the whole process, so the check also needs devices opened by
    // earlier tests to have shut audio down.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a failed open leaves SDL audio as it was";
}

using AudioServiceBackends = SdlAudio;

// Needs no device, as both backends are recorders. Voice ids belong to the backend that issued
// them, and two backends may hand out the same number, so the service must ignore an old id
// instead of passing it on, where it could cut an unrelated sound.
TEST_F(AudioServiceBackends, VoicesOfAReplacedBackendAreNotStoppedOnTheNewOne) {
    auto& audio = runtime.Service<engine::AudioService>();
    engine::AudioPlay play;
    play.clip = engine::AudioClipLibrary::BuiltIn().Find("lift");
    const engine::VoiceId old = audio.Play(play);
    audio.SetBackend(std::make_unique<engine::AudioRecorder>());
    audio.Play(play);
    audio.Stop(old);
    EXPECT_EQ(audio.Recorder()->StopCount(), 0u);
}

}  // namespace
