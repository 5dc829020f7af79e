#pragma once
// The level a scene plays: the one place where the game's subsystems meet.
// The kitchen, the dining room, the player and the progression do not look
// each other up; the components that stand for a whole subsystem (the game
// manager, the store keeper, the unlock sequence, the table manager, the
// player, the options, the hint toast) register here when they wake, and the
// others reach them through their scene's level, which lives as long as the
// scene does. Registration happens in creation hooks, so a component that
// asks in its own creation hook sees what was created before it (the
// registry's order decides which).
//
// A level holds references, never ownership: a subsystem that is destroyed
// reads as absent (null), as does one the scene never had (test scenes
// often carry only part of a level).

#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneSystem.h"

namespace game {

class GameManager;
class SaveManager;
class UnlockSort;
class TableManager;
class PlayerController;
class OptionManager;
class Tip;
class Wallet;
class Money;

class Level : public engine::SceneSystem {
public:
    explicit Level(engine::Scene& scene) : engine::SceneSystem(scene) {}

    /// The level of the scene `c` belongs to (made on first use).
    static Level& Of(const engine::Component& c);

    /// Each subsystem registers once when it wakes; a second one replaces the first.
    void Register(GameManager& game);
    void Register(SaveManager& save);
    void Register(UnlockSort& sequence);
    void Register(TableManager& tables);
    void Register(PlayerController& player);
    void Register(OptionManager& options);
    void Register(Tip& tip);

    /// Tuning, belts, serving points and the level flow; null if the scene has none.
    GameManager* Game() const;
    /// The store keeper: upgrade values, panels, the money effects; null if none.
    SaveManager* Save() const;
    /// The wallet over the store, or null without a store keeper.
    Wallet* GetWallet() const;
    /// What may be bought next: the pads on offer, the opened systems, the chef stations.
    UnlockSort* Sequence() const;
    /// The tables: which are open, which is offered next.
    TableManager* Tables() const;
    /// The player's avatar.
    PlayerController* Player() const;
    /// Sound cues and the option switches.
    OptionManager* Options() const;
    /// The toast for short hints.
    Tip* Tips() const;

    /// Bills lying about register while they are active (a collected bill leaves when it goes).
    void AddBill(Money& bill);
    void RemoveBill(Money& bill);
    /// Whether some active bill lies within `distance` of `at` (world units). Cheap: the
    /// tables ask it every frame before they look for their bills in the physics world.
    bool AnyBillWithin(const glm::vec3& at, float distance) const;

private:
    std::vector<engine::Ref<Money>> bills;
    engine::Ref<GameManager> game;
    engine::Ref<SaveManager> save;
    engine::Ref<UnlockSort> sequence;
    engine::Ref<TableManager> tables;
    engine::Ref<PlayerController> player;
    engine::Ref<OptionManager> options;
    engine::Ref<Tip> tip;
};

}  // namespace game
