#pragma once
// One shelf of a kitchen station: an input shelf that takes one kind of
// ingredient from the player, or the station's output shelf that receives
// what it makes. The shelf keeps an ordered stack of item objects on its
// anchor (bottom first, each 0.35 above the one below), stores only its item
// count under `savestr`, and rebuilds the stack from that count on load.
//
// Tags tell shelves apart for the walk-in rules: "NEED" (input) and "OUT"
// (output). Input shelves show a need icon while they are empty and the
// picture of the ingredient they take.
//
// Every change through PutOnOne(..., true), GivePlayerWhatIHave and
// RemoveOnFood is written to the store at once; rebuilding writes nothing.

#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "game/core/Items.h"

namespace engine {
class Collider;
}  // namespace engine

namespace game {

class Station;
class Need;

class StationLink : public engine::Component {
public:
    // --- fields, in the game's order ---------------------------------------------
    /// The station that owns the shelf; set by Init.
    engine::Ref<Station> station;
    /// Anchor under which stacked items are parented; template.
    engine::Ref<engine::GameObject> putpos;
    /// Capacity, items; set by Init, refreshed by Full from the station's 输入限制.
    std::int32_t maxcount = 0;
    /// Items the shelf counts as held (normally the length of curItemList).
    std::int32_t curcount = 0;
    /// The stacked items, bottom first; the top is the last element.
    std::vector<engine::Ref<engine::GameObject>> curItemList;
    /// Two trigger colliders; template. Element 0 is switched on for input shelves,
    /// element 1 for output shelves, the other one off. A template that lists none
    /// gives the colliders on the shelf object itself, in component order.
    std::vector<engine::Ref<engine::Collider>> leftrightcolls;
    /// The kind an input shelf accepts (none on an output shelf or before Init).
    std::optional<ItemKind> needItem;
    /// The kind an output shelf holds (none on an input shelf or before Init).
    std::optional<ItemKind> outItem;
    /// Name of needItem ("米饭"), for the view and the state dump; "" without one.
    std::string needStr;
    /// Name of outItem, for the view and the state dump; "" without one.
    std::string outStr;
    /// Whether the player may take items from the shelf.
    bool canbepick = true;
    /// The need-icon instance under the UI root (input shelves only).
    engine::Ref<engine::GameObject> infoUI;
    /// The need icon's component (input shelves only).
    engine::Ref<Need> need;
    /// Store key under which curcount is kept.
    std::string savestr;
    /// True from a put until its landing completes.
    bool puting = false;
    /// Object whose visual shows the accepted ingredient's picture (input shelves); template.
    engine::Ref<engine::GameObject> spriteRenderer;

    // --- operations -----------------------------------------------------------------
    /// On creation: the shelf object's own colliders when the template lists none.
    void Awake() override;
    /// Configures the shelf for `owner` and loads `curhave` saved items of `kind`.
    /// `needd`: input shelf (accepts `kind`), else output shelf (holds `kind`).
    /// Called again on an existing output shelf when its station switches product:
    /// items already there stay, the count under the new key is loaded on top.
    void Init(Station* owner, std::int32_t max, bool needd, std::string_view tag, ItemKind kind,
              std::int32_t curhave, std::string_view savestr, bool canbepick);
    /// Recreates `count` items from the template "Food/" + `foodname` on the shelf without
    /// writing the store. A restore never refuses a saved item, even beyond the current capacity.
    void LoadSaveFoods(std::string_view foodname, std::int32_t count);
    /// Adds `item` on top (it flies there in 0.1 s); nothing when the shelf is full or
    /// `item` is null. `save` writes the new count to the store.
    void PutOnOne(engine::GameObject* item, bool save);
    /// Hands a finished dish across the shelf to the dish container (0.2 s flight,
    /// lands at scale 1.25 under the container); not listed, counted or stored.
    void MakeOverOne(engine::GameObject* item);
    /// Removes and returns the top item (not moved), storing the new count; null when empty.
    engine::GameObject* GivePlayerWhatIHave();
    /// Removes `item` from the stack if it is there; lowers and stores the count in every case.
    void RemoveOnFood(engine::GameObject* item);
    /// The top item without removing it, marked used; null when empty.
    engine::GameObject* GetTopOneFood();
    /// Refreshes the capacity from the station's 输入限制; true when the shelf is full.
    /// Only meaningful for input shelves.
    bool Full();
    /// curcount ≤ 0.
    bool Empty() const { return curcount <= 0; }
    /// needStr: the name of what an input shelf takes, for the view.
    const std::string& WhatINeed() const { return needStr; }
    /// canbepick.
    bool CanBePick() const { return canbepick; }
    /// The shelf variant of the throw arc: `food` flies to `target` (local to putpos)
    /// over `time` seconds; `f` hands it over to the dish container on landing.
    void ThrowAnim(engine::GameObject& food, const glm::vec3& target, float time, bool f);

    /// Height step between stacked items, local units.
    static constexpr float kStackStep = 0.35f;
    /// Local height above the anchor at which a dish is handed over.
    static constexpr float kHandOverHeight = 1.5f;

private:
    void PlaceOnTop(engine::GameObject& item, bool save);
    void StoreCount();
    void ShowNeedIcon(bool show);
    void Report(const std::string& message) const;
    engine::Transform* Anchor() const;

    // Calls into other subsystems, one place each.
    engine::Transform* UIRoot() const;
    engine::Transform* DishContainer() const;
    void RevealBoxes(ItemKind kind);
    void MarkUsed(engine::GameObject& item);

    mutable std::set<std::string, std::less<>> reported;
};

}  // namespace game
