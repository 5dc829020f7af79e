/*
 * Turns a clip name from content into a pointer to the matching clip in the built-in library. The
 * library keeps ownership, so holders of the pointer must not delete it.
 */
#include "engine/audio/AudioClip.h"

#include "engine/audio/AudioClipLibrary.h"

namespace engine {

void FieldTraits<const AudioClip*>::Parse(const Json& j, const AudioClip*& out, FieldContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return;
    }
    if (!j.is_string()) ctx.Fail("expected the name of an audio clip, or null");
    const std::string name = j.get<std::string>();
    const AudioClip* clip = AudioClipLibrary::BuiltIn().Find(name);
    if (!clip) ctx.Fail("unknown audio clip '" + name + "' (known: " + AudioClipLibrary::BuiltIn().NameList() + ")");
    out = clip;
}

}  // namespace engine
