#include "game/util/UtilRegistration.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UIComponents.h"
#include "game/util/OutLineKiv.h"

namespace game {

void RegisterUtilComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    // The outline takes its colour, distance and alpha fields from the engine's shadow type.
    engine::RegisterUIComponents();
    auto& registry = engine::ComponentRegistry::Global();
    registry.Add<Kiv::UI::OutLineKiv>("OutLineKiv")
        .Inherit(*registry.Find("UIShadow"))
        .Field("shadowPosList", &Kiv::UI::OutLineKiv::shadowPosList);
}

}  // namespace game
