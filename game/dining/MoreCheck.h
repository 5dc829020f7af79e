#pragma once
// A trigger volume over the belts that records the sushi plates entering it
// and raises the spawner's `more` flag while it holds any. Plates that have
// been eaten (destroyed) drop out of the list.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class Collider;
}  // namespace engine

namespace game {

class CustomerManager;

class MoreCheck : public engine::Component {
public:
    /// Plates that have entered the volume, each once; only plates that still exist.
    std::vector<engine::Ref<engine::GameObject>> sushi;
    /// The spawner whose `more` flag it sets. Scene.
    engine::Ref<CustomerManager> customerManager;

    /// A collider tagged "Sushi" entering: AddSushi.
    void OnTriggerEnter(engine::Collider& other) override;
    /// Records a plate once; more = true.
    void AddSushi(engine::GameObject& plate);
    /// Forgets a plate; more = false once none is left.
    void SetRemove(engine::GameObject& plate);

private:
    void ForgetGonePlates();
};

}  // namespace game
