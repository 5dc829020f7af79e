#include "engine/ui/UIButton.h"

#include "engine/scene/GameObject.h"

namespace engine {

bool UIButton::Click() {
    if (!interactable || !IsActiveAndEnabled() || GetObject().IsDestroying()) return false;
    ++clicks;
    // A binding may destroy or disable this button; run the list as it stood at the click.
    Ref<UIButton> self(this);
    const std::size_t count = onClick.size();
    for (std::size_t i = 0; i < count && self; ++i) {
        EventBinding binding = onClick[i];
        binding.Invoke();
    }
    return true;
}

}  // namespace engine
