/*
 * Mixes clips into interleaved float frames from a fixed pool of slots. Starting a voice claims a
 * slot and gives it a fresh id; mixing then moves each busy slot through its clip by a fractional
 * step. A slot is free when its clip pointer is null, so stopping only clears that pointer. Slots
 * hold bare pointers, so a clip must outlive its voice.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"

namespace engine {

AudioMixer::AudioMixer(int outputRate) : outputRate(outputRate > 0 ? outputRate : 44100) {}

VoiceId AudioMixer::Start(const AudioClip& clip, float volume, bool loop) {
    // Mix relies on this check: size() - 1 would wrap around on an empty clip.
    if (clip.samples.empty() || clip.sampleRate <= 0) return 0;
    Voice* slot = nullptr;
    for (Voice& v : voices)
        if (!v.clip) {
            slot = &v;
            break;
        }
    if (!slot)  // every voice busy: the oldest (lowest id) gives way
        slot = &*std::min_element(voices.begin(), voices.end(),
                                  [](const Voice& a, const Voice& b) { return a.id < b.id; });
    slot->clip = &clip;
    slot->position = 0.0;
    // A 44100 Hz clip on a 48000 Hz output advances 0.91875 samples per frame, which keeps its
    // pitch and length.
    slot->step = static_cast<double>(clip.sampleRate) / outputRate;
    slot->volume = std::clamp(volume, 0.0f, 1.0f);
    slot->target = slot->volume;
    slot->loop = loop;
    slot->id = nextId++;
    return slot->id;
}

void AudioMixer::Stop(VoiceId voice) {
    for (Voice& v : voices)
        if (v.clip && v.id == voice) v.clip = nullptr;
}

void AudioMixer::SetVolume(VoiceId voice, float volume) {
    for (Voice& v : voices)
        if (v.clip && v.id == voice) v.target = std::clamp(volume, 0.0f, 1.0f);
}

void AudioMixer::StopAll() {
    for (Voice& v : voices) v.clip = nullptr;
}

int AudioMixer::ActiveVoiceCount() const {
    return static_cast<int>(std::count_if(voices.begin(), voices.end(), [](const Voice& v) { return v.clip; }));
}

void AudioMixer::Mix(float* out, int frames, int channels) {
    if (frames <= 0 || channels <= 0) return;
    std::fill(out, out + static_cast<std::size_t>(frames) * channels, 0.0f);
    for (Voice& v : voices) {
        if (!v.clip) continue;
        const std::vector<float>& s = v.clip->samples;
        const double last = static_cast<double>(s.size() - 1);
        // At 44100 Hz a change from 0 to 1 takes 1323 frames; a jump within one frame could be
        // heard as a click.
        const float glide = static_cast<float>(1.0 / (kGlideSeconds * outputRate));
        for (int f = 0; f < frames; ++f) {
            if (v.position > last && v.loop) v.position -= static_cast<double>(s.size());
            if (v.position > last) {
                v.clip = nullptr;
                break;
            }
            if (v.volume != v.target)
                v.volume = v.volume < v.target ? std::min(v.target, v.volume + glide) : std::max(v.target, v.volume - glide);
            const auto i = static_cast<std::size_t>(v.position);
            const double frac = v.position - static_cast<double>(i);
            const float a = s[i];
            const float b = i + 1 < s.size() ? s[i + 1] : v.loop ? s[0] : 0.0f;
            const float value = (a + static_cast<float>(frac) * (b - a)) * v.volume;
            float* frame = out + static_cast<std::size_t>(f) * channels;
            for (int c = 0; c < channels; ++c) frame[c] += value;
            v.position += v.step;
        }
        // A voice that passes its end on the buffer's last frame is freed here, so
        // ActiveVoiceCount does not include it until the next mix.
        if (v.clip && v.position > last && !v.loop) v.clip = nullptr;
    }
    // Clamped only after the whole sum: 0.8 + 0.7 - 0.6 gives 0.9, while clamping after each voice
    // would give 0.4.
    for (std::size_t i = 0, n = static_cast<std::size_t>(frames) * channels; i < n; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
