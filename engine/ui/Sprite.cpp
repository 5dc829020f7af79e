/*
 * Reads a sprite field from scene JSON: null clears it, and a path is looked up through the
 * context's Resources, whose ContentError is passed on to ctx.Fail.
 */
#include "engine/ui/Sprite.h"

#include "engine/scene/Resources.h"

namespace engine {

void FieldTraits<const Sprite*>::Parse(const Json& j, const Sprite*& out, FieldContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return;
    }
    if (!j.is_string()) ctx.Fail("expected a sprite path or null");
    Resources* resources = ctx.GetResources();
    if (!resources) ctx.Fail("sprite references need a content folder");
    try {
        // Stores an address, not a copy.
        out = &resources->RequireSprite(j.get<std::string>());
    } catch (const ContentError& e) {
        ctx.Fail(e.what());
    }
}

}  // namespace engine
