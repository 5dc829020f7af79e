#pragma once
// The toast: a short message ("No enough money!") shown by replaying the toast
// object, whose own animation shows and fades it each time it is activated.

#include <string_view>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class UIText;
}  // namespace engine

namespace game {

class Tip : public engine::Component {
public:
    /// The toast text. Scene.
    engine::Ref<engine::UIText> text;
    /// The toast object; replayed by deactivating and activating it. Scene.
    engine::Ref<engine::GameObject> tipobj;

    /// Registers with the level.
    void Awake() override;
    /// Shows `str`: sets the text, then deactivates and activates tipobj.
    void ShowTip(std::string_view str);
};

}  // namespace game
