/*
 * Opens SDL's default output and lets SDL's audio thread pull frames from a mixer. Callers change
 * voices in that same mixer, so play, stop, volume change and voice count each hold the device
 * lock, which keeps the callback out meanwhile. The order in opening matters: device first, then a
 * mixer at the rate it reports, then playback. The audio service's device opening is here too and
 * installs this backend on success.
 */
#include "engine/audio/SdlAudioBackend.h"

#include <SDL.h>

#include <cstdio>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClipLibrary.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioService.h"

namespace engine {

// The state the callback works on. It lives on the heap because SDL keeps its address as user
// data, which must stay valid until the device is closed.
struct SdlAudioBackend::Device {
    SDL_AudioDeviceID id = 0;
    std::unique_ptr<AudioMixer> mixer;
    int channels = 1;

    static void Callback(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<Device*>(user);
        // A frame is one float per channel: 4096 bytes in stereo are 4096 / 4 / 2 = 512 frames.
        const int frames = bytes / static_cast<int>(sizeof(float)) / self->channels;
        self->mixer->Mix(reinterpret_cast<float*>(stream), frames, self->channels);
    }
};

SdlAudioBackend::SdlAudioBackend() : device(std::make_unique<Device>()) {}

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SdlAudioBackend> backend(new SdlAudioBackend());
    SDL_AudioSpec want{};
    want.freq = AudioClipLibrary::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;  // about 12 ms: cues follow the action they belong to
    want.callback = &Device::Callback;
    want.userdata = backend->device.get();
    SDL_AudioSpec have{};
    // Format stays float (SDL converts); rate and channels may be the device's own.
    backend->device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                              SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (backend->device->id == 0) {
        error = SDL_GetError();
        backend.reset();  // the destructor releases the subsystem
        return nullptr;
    }
    backend->channels = have.channels > 0 ? have.channels : 1;
    backend->device->channels = backend->channels;
    // Takes the rate SDL gave, not the one asked for; otherwise clips would play at the wrong
    // pitch on a device with its own rate.
    backend->device->mixer = std::make_unique<AudioMixer>(have.freq);
    const char* driver = SDL_GetCurrentAudioDriver();
    backend->name = std::string("SDL audio (") + (driver ? driver : "?") + ")";
    // SDL opens a device paused. Unpausing comes last because the callback uses the mixer without
    // a null check.
    SDL_PauseAudioDevice(backend->device->id, 0);
    return backend;
}

SdlAudioBackend::~SdlAudioBackend() {
    // Id 0 means the open failed and only the subsystem needs releasing. Closing has to come
    // before the members are destroyed, as the callback uses the mixer until then.
    if (device->id != 0) SDL_CloseAudioDevice(device->id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

VoiceId SdlAudioBackend::Play(const AudioPlay& play) {
    if (!play.clip) return 0;
    SDL_LockAudioDevice(device->id);
    const VoiceId voice = device->mixer->Start(*play.clip, play.volume, play.loop);
    SDL_UnlockAudioDevice(device->id);
    return voice;
}

void SdlAudioBackend::Stop(VoiceId voice) {
    SDL_LockAudioDevice(device->id);
    device->mixer->Stop(voice);
    SDL_UnlockAudioDevice(device->id);
}

void SdlAudioBackend::SetVolume(VoiceId voice, float volume) {
    SDL_LockAudioDevice(device->id);
    device->mixer->SetVolume(voice, volume);
    SDL_UnlockAudioDevice(device->id);
}

int SdlAudioBackend::OutputRate() const { return device->mixer ? device->mixer->OutputRate() : 0; }

// Here rather than in AudioService.cpp: only programs that link SDL can open its device.
bool AudioService::OpenDevice() {
    std::string error;
    std::unique_ptr<SdlAudioBackend> device = SdlAudioBackend::Open(error);
    if (!device) {
        if (!reportedNoDevice)
            std::fprintf(stderr, "sushiya: no sound device (%s); playing without sound\n", error.c_str());
        reportedNoDevice = true;
        return false;
    }
    // This destroys the previous backend, so a pointer got from Recorder() must not be kept across
    // the call.
    SetBackend(std::move(device));
    return true;
}

int SdlAudioBackend::ActiveVoiceCount() const {
    SDL_LockAudioDevice(device->id);
    const int count = device->mixer->ActiveVoiceCount();
    SDL_UnlockAudioDevice(device->id);
    return count;
}

}  // namespace engine
