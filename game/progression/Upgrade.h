#pragma once
// A floor zone that opens one of the three upgrade panels while the player
// stands in it: the player panel, the chef panel (a zone in every kitchen
// station's template, for that station's chef) or the hire panel. Leaving the
// zone closes the panel at once; entering again refills it.

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class Collider;
}  // namespace engine

namespace game {

class CraftAI;
class Station;

class Upgrade : public engine::Component {
public:
    /// Which panel a zone opens.
    enum class 升级类型 : std::int32_t {
        玩家升级 = 0,  ///< player upgrade zone
        厨师升级 = 1,  ///< chef upgrade zone of one station
        雇佣面板 = 2,  ///< hire panel zone
    };

    /// The worker of the zone's station (chef zones), or none; first activation and entry.
    engine::Ref<CraftAI> craft;
    /// Which panel this zone opens. Level design.
    升级类型 类型选择 = 升级类型::玩家升级;
    /// The station's chef index `indexx` (chef zones); first activation.
    std::int32_t 厨师代码 = 0;
    /// The panel this zone opens (one of SaveManager's three); first activation.
    engine::Ref<engine::GameObject> 面板;

    /// Binds the zone to its panel (chef zones: to the parent station and its chef too).
    void Start() override;
    /// A collider tagged "Player": opens and fills the panel.
    void OnTriggerEnter(engine::Collider& other) override;
    /// A collider tagged "Player": closes the panel.
    void OnTriggerExit(engine::Collider& other) override;

private:
    void Report(const std::string& message) const;
};

}  // namespace game

namespace engine {

/// Scene-file form of the zone kind: the member name ("玩家升级", "厨师升级", "雇佣面板").
template <>
struct FieldTraits<game::Upgrade::升级类型> {
    static const char* Name() { return "Upgrade.升级类型"; }
    static void Parse(const Json& j, game::Upgrade::升级类型& out, FieldContext& ctx);
};

}  // namespace engine
