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

#include <cstdint>
#include <string>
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
class CraftAI;
class OptionManager;
class Tip;
class Wallet;
class Money;
class Station;
class PickManager;
class UnlockManager;
class UpgradeUI;
class PlayerController;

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

    // --- what one subsystem asks of another, one place each -------------------------
    /// Some chef station has been unlocked (the tables open only after that).
    bool ChefStationsOpen() const;
    /// Opens the hiring system / the stairs for the level; false without an unlock sequence.
    bool OpenHiring();
    bool OpenStairs();
    /// The tables check again which of them is offered next.
    void AskTablesToOpen();
    /// Whether `panel` says every upgrade of chef `chef` is bought.
    static bool ChefAtTop(const engine::Ref<UpgradeUI>& panel, int chef);
    /// Makes `pad` sell the next shelf of `station` under save string `save` for `price`;
    /// `out` is the pad's UnlockManager (false when the pad has none).
    static bool OfferShelfPad(engine::GameObject& pad, const std::string& save, std::int64_t price, Station& station,
                              engine::Ref<UnlockManager>& out);
    /// `station` remembers the carry stack of the player who works it.
    static void RememberWorker(engine::Ref<PickManager>& at, PickManager* pm);
    /// If the player whose carry stack is `pm` stands working `station`, tells it the food has run out.
    static void SendPlayerAway(const engine::Ref<PickManager>& pm, const Station& station);
    /// Points `ref` at `target` (for callers that know the type by name only).
    static void Bind(engine::Ref<Station>& ref, Station* target);
    /// Unless `ref` already holds one: the player's controller among `who` and its parents.
    static void BindPlayer(engine::Ref<PlayerController>& ref, engine::GameObject& who);
    /// The player walks (moving stops payments).
    static bool PlayerMoving(const engine::Ref<PlayerController>& player);
    /// The pad selling a shelf of `station` was paid: the station takes its next shelf (false: no station).
    static bool ShelfPadPaid(const engine::Ref<Station>& station);
    /// The Station a station pad built (in `made` or below it), or null.
    static Station* StationIn(engine::GameObject& made);
    /// Builds the station from the store (Station::Init).
    static void InitStation(Station& station, std::int32_t chef, const std::string& save,
                            const std::vector<std::string>& needs, const std::vector<std::string>& outs,
                            std::string_view cookType, std::int32_t defaultCount, std::int32_t unlockedShelf,
                            const std::vector<std::int32_t>& shelfPrices);
    /// Registers an unlocked chef station and its upgrade zone with the unlock sequence (false: none).
    bool RegisterChefStation(Station& station);
    /// The table a pad belongs to (among its parents) unlocks (false: no table).
    static bool UnlockTableAbove(engine::GameObject& pad);
    /// A chef-upgrade zone at `zone` takes its station's worker and chef index and gives the
    /// station `panel`'s upgrade panel; false when no station is among the zone's parents.
    static bool LinkChefZone(engine::GameObject& zone, engine::GameObject* panel, engine::Ref<CraftAI>& craft,
                             std::int32_t& chef);
    /// The worker of the station among `zone`'s parents, if there is such a station.
    static void TakeWorker(engine::GameObject& zone, engine::Ref<CraftAI>& craft);
    static void Bind(engine::Ref<CraftAI>& ref, CraftAI* target);
    static CraftAI* Resolve(const engine::Ref<CraftAI>& ref);
    /// The worker's upgrade sparkle.
    static void ShowWorkerEffect(const engine::Ref<CraftAI>& worker);
    /// Of the chef stations listed: how many still exist, how many have a worker, whether one
    /// has none; and hiring a worker at each that has none.
    static int LiveStations(const std::vector<engine::Ref<Station>>& stations);
    static int StationsWithWorker(const std::vector<engine::Ref<Station>>& stations);
    static bool StationWithoutWorker(const std::vector<engine::Ref<Station>>& stations);
    static void HireAtEach(const std::vector<engine::Ref<Station>>& stations);
    /// A table's pad: shows it and gives it the table's index (false without a pad), or its price.
    static bool ArmTablePad(const engine::Ref<UnlockManager>& pad, int table);
    static void PriceTablePad(const engine::Ref<UnlockManager>& pad, std::int64_t price);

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
