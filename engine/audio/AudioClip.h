#pragma once
// A sound: mono PCM float samples at a sample rate. The game ships no sound
// files; its cues are synthesised at start by AudioClipLibrary and content
// names them ("clip": "shiqu"). Clips are immutable once made, and a playing
// voice reads its clip's samples from the audio thread, so a clip must
// outlive every voice playing it (the built-in ones live for the process).

#include <string>
#include <vector>

#include "engine/scene/FieldTraits.h"

namespace engine {

struct AudioClip {
    std::string name;            ///< the name content uses
    int sampleRate = 44100;      ///< samples per second
    std::vector<float> samples;  ///< mono, -1..1

    /// Length in seconds.
    double Duration() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
    }
};

/// Clip fields name a built-in clip ("success"), or null for none; an unknown
/// name is a load error that lists the known ones.
template <>
struct FieldTraits<const AudioClip*> {
    static const char* Name() { return "audio clip name"; }
    static void Parse(const Json& j, const AudioClip*& out, FieldContext& ctx);
};

}  // namespace engine
