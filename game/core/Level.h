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
//
// Events. What crosses subsystems (a bill landed or was collected, a product
// was made, a pad was paid, a table was cleared) is raised into the level
// where it happens and handed to its listeners after the frame stage it was
// raised in: after each physics step (behind the trigger reports), before the
// per-frame updates, after the tweens, after the late updates and at the end
// of the frame. Effects that decide the game's rules stay where they happen
// (a paid pad settles inside its installment, a collected bill credits the
// wallet on its own schedule); the events carry what other subsystems do
// about them, and what the view reads after the frame (FrameEvents).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneSystem.h"
#include "game/core/Items.h"
#include "game/core/LevelEvents.h"

namespace engine {
class Transform;
}  // namespace engine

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
class FoodBox;
class StationLink;
class CustomerManager;
class LinearConveyor;
class RadialConveyor;
class LinkDesk;

class Level : public engine::SceneSystem {
public:
    /// After every other scene system in each stage: the physics world has reported its
    /// triggers and the tweens have landed before the level hands out its events.
    static constexpr int kOrder = 1000;

    explicit Level(engine::Scene& scene);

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
    /// A registered bill left play without leaving the registry (collected: its collider
    /// switched off, or untagged for the back).
    void BillTakenOut(Money& bill);
    /// Whether some active bill lies within `distance` of `at` (world units). Cheap: the
    /// tables ask it every frame before they look for their bills in the physics world.
    /// `hint`, kept by the caller between calls, names the bill to try first.
    bool AnyBillWithin(const glm::vec3& at, float distance, std::size_t* hint = nullptr) const;
    /// Whether some bill may have come, gone or moved within `reach` of `at` since `table`
    /// last asked (world units); true at its first question and whenever `at` or `reach`
    /// changes. Asking clears the mark. The bills are looked at after each physics step and
    /// before the frame's updates: one placed by code during the updates counts as stirred
    /// from the next frame on. Only bills stir: the "Money" tag belongs to them.
    bool BillsStirredNear(const engine::Component& table, const glm::vec3& at, float reach);

    // --- events -------------------------------------------------------------------
    /// Keeps `event` until the end of the current frame stage; then the listeners of its
    /// kind get it, in the order raised. Events raised by a listener go out in the same
    /// hand-out, after the ones already waiting.
    void Raise(const LevelEvent& event);
    /// Calls `react` with every event of `kind` while `listener` exists (a destroyed
    /// listener is dropped; one switched off still hears). Listen in a creation hook; one
    /// added by a reaction hears from the next hand-out on.
    void Listen(LevelEventKind kind, engine::Component& listener, std::function<void(const LevelEvent&)> react);
    /// The events handed out so far in the current frame, in order; between frames, the
    /// whole last frame's. Read-only, for the view and tests.
    const std::vector<LevelEvent>& FrameEvents() const { return delivered; }
    /// Events raised and not yet handed out.
    std::size_t PendingEvents() const { return pending.size(); }

    void FixedStep(double fixedDeltaTime) override;
    void BeforeUpdate(double deltaTime) override;
    void Animate(double deltaTime) override;
    void AfterLateUpdate(double deltaTime) override;
    void EndOfFrame() override;

    // --- what one subsystem asks of another, one place each -------------------------
    /// Some chef station has been unlocked (the tables open only after that).
    bool ChefStationsOpen() const;
    /// Opens the hiring system / the stairs for the level; false without an unlock sequence.
    bool OpenHiring();
    bool OpenStairs();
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
    static void BindShelf(engine::Ref<StationLink>& ref, StationLink* target);
    static void BindStation(engine::Ref<Station>& ref, Station* target);
    static Station* ResolveStation(const engine::Ref<Station>& ref);
    static StationLink* ResolveShelf(const engine::Ref<StationLink>& ref);
    static void BindCarry(engine::Ref<PickManager>& ref, PickManager* target);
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
                            const std::vector<ItemKind>& needs, const std::vector<ItemKind>& outs,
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

    // --- the player at the kitchen ------------------------------------------------------
    /// Whether `station` is worked by the carry stack `pm` now: the station's `inRange` and
    /// `pickManager` are the one record of who works where.
    static bool WorkedBy(const engine::Ref<Station>& station, const PickManager& pm);
    /// The station / shelf among `o` and its parents, or null.
    static Station* StationAbove(engine::GameObject& o);
    static StationLink* ShelfAbove(engine::GameObject& o);
    /// Station::CanWork, Station::SelfWork, whether it is a cutting station.
    static bool CanWork(const Station& station);
    static bool SelfWork(const Station& station);
    static bool IsCutting(const Station& station);
    /// The player starts (true) or stops working `station` (Station::InWorking).
    static void WorkAt(Station& station, bool working, PickManager* pm);
    /// The player's chop at `station` (an animation event).
    static void Chop(Station& station);
    /// The shelf's station is gathering its ingredients (the shelves must wait).
    static bool ShelfBusy(const StationLink& shelf);
    /// What an input shelf takes (none on an output shelf).
    static std::optional<ItemKind> ShelfTakes(const StationLink& shelf);
    /// StationLink::Full, Empty, CanBePick.
    static bool ShelfFull(StationLink& shelf);
    static bool ShelfEmpty(const StationLink& shelf);
    static bool ShelfPickable(const StationLink& shelf);
    /// Some input shelf of the scene has room for an item in `pm`'s hands.
    static bool AShelfTakesFrom(const PickManager& pm);
    /// StationLink::PutOnOne(item, true) and GivePlayerWhatIHave.
    static void PutOnShelf(StationLink& shelf, engine::GameObject* item);
    static engine::GameObject* TakeFromShelf(StationLink& shelf);

    // --- the player, the boxes and the back -------------------------------------------
    /// The box the carry stack `pm` stands at, or null.
    static FoodBox* BoxOf(const engine::Ref<PickManager>& pm);
    /// Shows every box among `boxes` that supplies `kind`.
    static void RevealBoxes(const std::vector<engine::Ref<FoodBox>>& boxes, ItemKind kind);
    /// Lays one bill on / takes `count` bills off the back of the carry stack `pm`.
    static void SpawnBillOnBack(const engine::Ref<PickManager>& pm);
    static void SpendBillsFromBack(const engine::Ref<PickManager>& pm, int count);
    /// Points `ref` at the player's controller on `o` itself (null when it has none).
    static void BindPlayerOn(engine::Ref<PlayerController>& ref, engine::GameObject& o);
    /// The player's transform, or null without a player.
    static engine::Transform* PlayerTransform(const engine::Ref<PlayerController>& player);
    /// Holds the player still (true) or lets it go again; PlayerController::fraze.
    static void HoldPlayer(const engine::Ref<PlayerController>& player, bool held);
    /// The player walks into the lift at the level's end (PlayerController::Fraze), and
    /// stops there (StopByFraze).
    static void PlayerIntoLift(const engine::Ref<PlayerController>& player);
    static void PlayerStopInLift(const engine::Ref<PlayerController>& player);

    // --- the dining room -----------------------------------------------------------------
    /// Points `ref` at the customer manager on `o` itself (null when it has none).
    static void BindCustomers(engine::Ref<CustomerManager>& ref, engine::GameObject& o);
    /// Appends a belt segment to `belts`.
    static void KeepBelt(std::vector<engine::Ref<LinearConveyor>>& belts, LinearConveyor& belt);
    static void KeepCurvedBelt(std::vector<engine::Ref<RadialConveyor>>& belts, RadialConveyor& belt);
    /// A table that opened joins the customers' tables, with the point its queue faces.
    static void AddTableForCustomers(const engine::Ref<CustomerManager>& customers, LinkDesk& table,
                                     engine::GameObject& facing);
    /// Sets the speed of a belt segment, world units per second.
    static void SetBeltSpeed(const engine::Ref<LinearConveyor>& belt, float speed);
    static void SetCurvedBeltSpeed(const engine::Ref<RadialConveyor>& belt, float speed);

private:
    struct Listener {
        LevelEventKind kind;
        engine::Ref<engine::Component> owner;
        std::function<void(const LevelEvent&)> react;
    };
    void Deliver();

    std::vector<LevelEvent> pending;
    std::vector<LevelEvent> delivering;
    std::vector<LevelEvent> delivered;
    std::uint64_t deliveredFrame = 0;
    std::vector<Listener> listeners;
    std::vector<Listener> joining;
    bool handingOut = false;
    // A registered bill and where the tables last knew it: its pivot and its Transform's
    // change count then, whether its body was settled (a settled body stays put until the
    // step that lets it fall again) and whether it was being destroyed.
    struct BillRecord {
        engine::Ref<Money> bill;
        glm::vec3 seenAt{0.0f};
        std::uint64_t seenChange = 0;
        bool located = false;
        bool settled = false;
        bool destroying = false;
    };
    // A table top watching for bills, and whether one has stirred near it since it asked.
    struct TopWatch {
        engine::ObjectId table;
        glm::vec3 at{0.0f};
        float reach = 0.0f;
        bool stirred = true;
    };
    // The bills placed by code since the last look, and after a physics step also those the
    // step may have moved or taken out of the world: the tables near them count again.
    void WatchBills(bool afterStep);
    // New bills get their place on the tables' first question after they were laid down.
    void LocateNewBills();
    void Relocate(BillRecord& record, const Money& bill);
    void Stir(const glm::vec3& at);
    std::vector<BillRecord> bills;
    std::size_t unlocatedBills = 0;
    std::vector<TopWatch> watches;
    engine::Ref<GameManager> game;
    engine::Ref<SaveManager> save;
    engine::Ref<UnlockSort> sequence;
    engine::Ref<TableManager> tables;
    engine::Ref<PlayerController> player;
    engine::Ref<OptionManager> options;
    engine::Ref<Tip> tip;
};

}  // namespace game

// Scene-file references to components of another folder. A registration file
// names these fields without knowing the component's type; the level, which
// knows every subsystem, resolves them (the same "id" form as any reference).
namespace engine {

template <>
struct FieldTraits<Ref<game::FoodBox>> {
    static const char* Name();
    static void Parse(const Json& j, Ref<game::FoodBox>& out, FieldContext& ctx);
};
template <>
struct FieldTraits<Ref<game::PickManager>> {
    static const char* Name();
    static void Parse(const Json& j, Ref<game::PickManager>& out, FieldContext& ctx);
};
template <>
struct FieldTraits<Ref<game::UnlockManager>> {
    static const char* Name();
    static void Parse(const Json& j, Ref<game::UnlockManager>& out, FieldContext& ctx);
};
template <>
struct FieldTraits<Ref<game::Station>> {
    static const char* Name();
    static void Parse(const Json& j, Ref<game::Station>& out, FieldContext& ctx);
};

}  // namespace engine
