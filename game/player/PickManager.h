#pragma once
// The avatar's carry stack and its walk-in rules.
//
// Data and stack operations: the hand stack (items carried in front of the
// chef, bottom first, each a child of `holdpos`) and, when the level carries
// money on the back, the bills on his back that mirror the wallet.
//
// Walk-in rules: the chef never presses a button. Standing in a box trigger
// takes one item after another out of the box; standing at an input shelf
// puts the lowest matching item on it every `fillSpeed` seconds; standing at
// an output shelf takes its products; standing still at a station sets the
// stack down in a pile and works the station; cash and piles are collected on
// contact. Trigger-stay callbacks run in physics steps and only arm flags; the
// every-frame update does the transfers, so a transfer needs a frame in which
// at least one physics step re-armed its flag.
//
// Counts and heights change when a throw starts, not when it lands.

#include <cstdint>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "game/core/Items.h"

namespace engine {
class Animator;
class Collider;
class Template;
}  // namespace engine

namespace game {

class GameManager;
class SaveManager;
class OptionManager;
class Item;
class FoodBox;
class Waiting;
class StationLink;
class Station;

class PickManager : public engine::Component {
public:
    // --- fields, in the game's order ------------------------------------------------
    /// Collected cash shows as bills on the back; copied from the game manager at start.
    bool 钱背着 = false;
    /// Capacity of the hand stack, items; scene value until refreshed from the game
    /// manager's 最多徒手搬运 at a box or at a workable station.
    std::int32_t 最多拿 = 0;
    /// Items in the hand stack, including items still flying in.
    std::int32_t currentCount = 0;
    /// Bills on the back.
    std::int32_t currentCountMoy = 0;
    /// "gao" (height): bills per column on the back, not a height in units; must be positive.
    std::int32_t gao = 20;
    /// Index in itemList of the item last found by GetItemByStr, or -1.
    std::int32_t 当前选中物品idx = -1;
    /// Money one bill is worth; copied from the game manager at start.
    std::int32_t 一个钱的价值 = 0;
    /// Seconds between two shelf transfers; the game manager's 小人拿取间隔 from start.
    float fillSpeed = 0.02f;
    /// Vertical spacing of a normal item in the hand stack, local units.
    float 间隔 = 0.15f;
    /// Vertical spacing of a bulky item (Item::大间隔), local units.
    float 间隔大 = 0.25f;
    /// Height (local to holdpos) at which the next item will sit.
    float curHeight = 0.0f;
    /// Countdown of the shelf-transfer timer, seconds.
    float currentFillSpeed = 0.0f;
    /// Seconds to take one item out of a box; the game manager's 从箱子拿取间隔 from start.
    float getSpeed = 0.0f;
    /// Anchor on the avatar's back for the bills; scene.
    engine::Ref<engine::GameObject> backpos;
    /// Anchor in front of the avatar for the hand stack; scene.
    engine::Ref<engine::GameObject> holdpos;
    /// Not used by any rule; scene.
    engine::Ref<engine::GameObject> righthand;
    /// Full-stack marker shown above a full hand stack; scene.
    engine::Ref<engine::GameObject> maxShow;
    /// Point near the avatar to which a set-down pile is pushed; scene.
    engine::Ref<engine::GameObject> droppop;
    /// Standing at an ingredient box.
    bool fillme = false;
    /// Armed to fill an input shelf.
    bool fillstation = false;
    /// Armed to take from an output shelf.
    bool getbystation = false;
    /// Not used by any rule; scene.
    bool hengxiang = false;
    /// A box pick is under way; cleared when the picked item lands.
    bool inloading = false;
    /// Not used by any rule; scene.
    engine::Ref<engine::GameObject> hrPanel;
    /// Bill template for the back; scene.
    const engine::Template* moneyPrefab = nullptr;
    /// Knife prop held while working at a cutting station; scene.
    engine::Ref<engine::GameObject> kniefObj;
    /// Rolling-pin prop held while working at a station whose products go to the belt; scene.
    engine::Ref<engine::GameObject> ganminzhang;
    /// The avatar holds items (drives the "Hold" animation parameter).
    bool hold = false;
    /// The stick is held; written only by PlayerController::Move / StopMove.
    bool move = false;
    /// The game manager; set at start.
    engine::Ref<GameManager> gameManager;
    /// The progress-ring instance created at start (the box-pick timer).
    engine::Ref<engine::GameObject> infoUI;
    /// The item currently being taken out of a box.
    engine::Ref<engine::GameObject> curPickFood;
    /// Not used by any rule; scene.
    engine::Ref<engine::GameObject> xuni;
    /// The hand stack, bottom first.
    std::vector<engine::Ref<Item>> itemList;
    /// The bills on the back, first placed first.
    std::vector<engine::Ref<engine::GameObject>> moyCarryList;
    /// The box the avatar stands at.
    engine::Ref<FoodBox> foodBox;
    /// The progress ring's component.
    engine::Ref<Waiting> waiting;
    /// The shelf currently being filled or emptied.
    engine::Ref<StationLink> stationLink;
    /// The avatar's animator; fetched at start.
    engine::Ref<engine::Animator> anim;
    /// The point the avatar faces while working, world units (y = 0).
    glm::vec3 worklook{0.0f};
    /// The station being worked at (also the last one stood at while not working).
    engine::Ref<Station> station;

    /// Working at a station with the stack set down ("indrop"): `station` is worked by this
    /// carry stack. The station keeps the one record of it (Station::inRange, pickManager).
    bool InDrop() const;
    /// Sound cues; scene.
    engine::Ref<OptionManager> optionManager;
    /// The progress store and wallet; set at start.
    engine::Ref<SaveManager> saveManager;

    // --- hooks ------------------------------------------------------------------------
    /// First activation: shared instances, tuning values, the progress ring, the marker.
    void Start() override;
    /// Work supervision, box picks, shelf transfers.
    void Update() override;
    /// Cash and piles.
    void OnTriggerEnter(engine::Collider& other) override;
    /// Stations, boxes, shelves (once per collider inside, every physics step).
    void OnTriggerStay(engine::Collider& other) override;
    /// Boxes and input shelves.
    void OnTriggerExit(engine::Collider& other) override;

    // --- hand stack -------------------------------------------------------------------
    /// Adds `food` (may be null) on top of the hand stack with a throw of `t` seconds;
    /// `sound` adds the pick-up cue and a 10 ms pulse. Always refreshes the full marker.
    void FlyToHand(engine::GameObject* food, bool sound, float t);
    /// The lowest item of `kind`, remembering its index (−1 and null when none).
    engine::GameObject* GetItemByStr(ItemKind kind);
    /// The same by item name (no item answers to a name that is no kind).
    engine::GameObject* GetItemByStr(std::string_view name);
    /// Whether any item of the hand stack is of `kind`.
    bool DoIHaveIt(ItemKind kind) const;
    /// The same by item name (false for a name that is no kind).
    bool DoIHaveIt(std::string_view name) const;
    /// Re-lays the hand stack at once after an item was taken out (nothing when the
    /// remembered index is −1).
    void UpdateHeight();
    /// Finishes a box pick: throws curPickFood into the hand over 2 × getSpeed.
    void LoadBack();
    /// Ends the box pick: inloading = false.
    void CanPickWait();
    /// The player variant of the throw arc: `food` flies to `target` (local to holdpos)
    /// over `time` seconds and lands at scale 0.45.
    void ThrowAnim(engine::GameObject& food, const glm::vec3& target, float time);
    /// The box the avatar stands at, or null.
    FoodBox* GetFoodBox() const;

    // --- bills on the back --------------------------------------------------------------
    /// Puts a collected bill onto the back with a 0.1 s slide.
    void FlyToBack(engine::GameObject& itm);
    /// Creates a bill from moneyPrefab directly in its place on the back.
    void SpawnToBack();
    /// Removes up to `c` bills from the back, newest first (nothing for c ≤ 0).
    void SpendOneMoney(int c);
    /// Local position of bill number `n` (0-based) on the back.
    glm::vec3 BackPlace(std::int32_t n) const;

    // --- work -----------------------------------------------------------------------
    /// Called by a station that finished a product and cannot start another.
    void StopWorkByNoFood();
    /// Chop feedback (an animation event of the chopping animation).
    void AnimHaptic();

    /// Distance from the work point beyond which working stops, world units.
    static constexpr float kWorkReach = 1.8f;

private:
    float GapOf(const Item& item) const;
    void UpdateFullMarker();
    void RemoveFromHand(std::size_t index);
    void OnHandLanding(engine::GameObject& item);
    bool BoxPickWaiting(const engine::GameObject& landed) const;
    void StopWorking();
    void ShowProps(bool show, bool knife);
    void SetAnimBool(std::string_view name, bool value);

    void StationStay(engine::GameObject& trigger, Station& at);
    void BoxStay(FoodBox& box);
    void InputShelfStay(StationLink& shelf);
    void OutputShelfStay(StationLink& shelf);
    void CollectCash(engine::GameObject& cash);
    void CollectPile(engine::GameObject& pile);
    void SetDownPile();
    void SetDownFullHands();
    void FillShelf();
    void TakeFromShelf();

    // Calls into other subsystems, one place each.
    void FindSharedInstances();
    void CopyTuning();
    engine::GameObject* UIRoot() const;
    std::int32_t HandCapacityFromGame() const;
    void Haptic(int strength);
    void PickUpCue();
    void PutDownCue();
    void CreditWallet(std::int64_t amount);
};

}  // namespace game
