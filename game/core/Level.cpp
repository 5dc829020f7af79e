#include "game/core/Level.h"

#include "engine/scene/Scene.h"
#include "game/core/GameManager.h"
#include "game/core/OptionManager.h"
#include "game/core/SaveManager.h"
#include "game/dining/TableManager.h"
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

Wallet* Level::Money() const {
    SaveManager* keeper = save.Get();
    return keeper ? &keeper->GetWallet() : nullptr;
}

}  // namespace game
