#include "game/core/Level.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/GameManager.h"
#include "game/core/OptionManager.h"
#include "game/core/SaveManager.h"
#include "game/dining/TableManager.h"
#include "game/player/Money.h"
#include "game/player/PlayerController.h"
#include "game/progression/Tip.h"
#include "game/progression/UnlockSort.h"

namespace game {

Level& Level::Of(const engine::Component& c) { return c.GetScene().System<Level>(); }

void Level::Register(GameManager& game) { this->game = game; }
void Level::Register(SaveManager& save) { this->save = save; }
void Level::Register(UnlockSort& sequence) { this->sequence = sequence; }
void Level::Register(TableManager& tables) { this->tables = tables; }
void Level::Register(PlayerController& player) { this->player = player; }
void Level::Register(OptionManager& options) { this->options = options; }
void Level::Register(Tip& tip) { this->tip = tip; }

GameManager* Level::Game() const { return game.Get(); }
SaveManager* Level::Save() const { return save.Get(); }
UnlockSort* Level::Sequence() const { return sequence.Get(); }
TableManager* Level::Tables() const { return tables.Get(); }
PlayerController* Level::Player() const { return player.Get(); }
OptionManager* Level::Options() const { return options.Get(); }
Tip* Level::Tips() const { return tip.Get(); }

void Level::AddBill(game::Money& bill) { bills.emplace_back(bill); }

void Level::RemoveBill(game::Money& bill) {
    // Also drops the references of bills already gone.
    bills.erase(std::remove_if(bills.begin(), bills.end(),
                               [&](const engine::Ref<game::Money>& b) { return !b || b.Get() == &bill; }),
                bills.end());
}

bool Level::AnyBillWithin(const glm::vec3& at, float distance) const {
    for (const engine::Ref<game::Money>& ref : bills)
        if (const game::Money* bill = ref.Get())
            if (glm::distance(bill->GetTransform().Position(), at) < distance) return true;
    return false;
}

Wallet* Level::GetWallet() const {
    SaveManager* keeper = save.Get();
    return keeper ? &keeper->GetWallet() : nullptr;
}

}  // namespace game
