/*
 * Keeps the list of sushi plates that entered a trigger volume and mirrors it in the spawner's
 * flag: AddSushi raises it and SetRemove lowers it when the last plate goes.
 */
#include "game/dining/MoreCheck.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "game/dining/CustomerManager.h"

namespace game {

void MoreCheck::OnTriggerEnter(engine::Collider& other) {
    if (other.GetObject().CompareTag("Sushi")) AddSushi(other.GetObject());
}

void MoreCheck::ForgetGonePlates() {
    std::erase_if(sushi, [](const engine::Ref<engine::GameObject>& plate) { return !plate; });
}

void MoreCheck::AddSushi(engine::GameObject& plate) {
    ForgetGonePlates();
    // A plate already listed is not added twice, so a single SetRemove is enough to forget it.
    if (std::any_of(sushi.begin(), sushi.end(), [&](const auto& p) { return p.Get() == &plate; })) return;
    sushi.push_back(&plate);
    if (customerManager) customerManager->more = true;
}

void MoreCheck::SetRemove(engine::GameObject& plate) {
    // Gone plates go first so that the empty test below sees live ones only: with one gone and one
    // live entry, removing the live one lowers the flag.
    ForgetGonePlates();
    auto it = std::find_if(sushi.begin(), sushi.end(), [&](const auto& p) { return p.Get() == &plate; });
    if (it == sushi.end()) return;
    sushi.erase(it);
    if (sushi.empty() && customerManager) customerManager->more = false;
}

}  // namespace game
