/*
 * Runs one shelf's stack, keeping the item list, the count, the need icon and the stored number in
 * step as items come and go. Init has to run first, since it sets the capacity, the store key and
 * the tag that the other methods and the walk-in rules rely on. Arriving items, whether newly put
 * or restored, share PlaceOnTop and then fly to their slot through ThrowAnim. Items that leave
 * lower the count and write it at once. A handed-over dish uses the same flight but bypasses the
 * list and the count.
 */
#include "game/kitchen/StationLink.h"

#include <algorithm>
#include <cstdio>

#include "engine/physics/Collider.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/GameManager.h"
#include "game/core/GameServices.h"
#include "game/core/Item.h"
#include "game/core/SaveManager.h"
#include "game/kitchen/Need.h"
#include "game/kitchen/Station.h"
#include "game/core/ThrowAnim.h"
#include "game/core/Level.h"
#include "game/core/Problems.h"

namespace game {

namespace {

constexpr float kStackFlight = 0.1f;
constexpr float kHandOverFlight = 0.2f;

// An index past the end or a collider that no longer exists is skipped, so a template with fewer
// than two triggers still initialises.
void SwitchCollider(const std::vector<engine::Ref<engine::Collider>>& colliders, std::size_t index, bool on) {
    if (index < colliders.size())
        if (engine::Collider* c = colliders[index].Get()) c->SetEnabled(on);
}

}  // namespace

void StationLink::Awake() {
    if (!leftrightcolls.empty()) return;
    std::vector<engine::Collider*> own;
    GetObject().GetComponents(own);
    for (engine::Collider* c : own) leftrightcolls.emplace_back(c);
}

void StationLink::Init(Station* owner, std::int32_t max, bool needd, std::string_view tag, ItemKind kind,
                       std::int32_t curhave, std::string_view key, bool pickable) {
    // This one name builds both the item template path under "Food/" and the picture path under
    // "FoodIcons/", so changing a kind's name requires both assets to follow.
    const std::string_view name = NameOf(kind);
    station = owner;
    GetObject().SetTag(std::string(tag));
    // The walk-in rules tell shelves apart by the tag of the trigger they touch.
    for (const auto& trigger : leftrightcolls)
        if (engine::Collider* c = trigger.Get()) c->GetObject().SetTag(std::string(tag));
    maxcount = max;
    // Set before anything below can call Report, because the key is part of each problem message.
    savestr = std::string(key);
    canbepick = pickable;

    if (needd) {
        SwitchCollider(leftrightcolls, 0, true);
        SwitchCollider(leftrightcolls, 1, false);
        needItem = kind;
        needStr = std::string(name);
        // A repeated Init on an input shelf reuses the icon it already has instead of adding a
        // second one under the UI root.
        if (!infoUI) {
            if (const engine::Template* iconTemplate = Res(*this).LoadTemplate("Others/gantanhao")) {
                engine::GameObject& icon = GetScene().Instantiate(*iconTemplate, UIRoot());
                infoUI = &icon;
                need = icon.GetComponent<Need>();
                if (!need) Report("the need icon \"Others/gantanhao\" has no Need component");
            } else {
                Report("no need-icon template \"Others/gantanhao\"");
            }
        }
        const std::string picture = "FoodIcons/" + std::string(name);
        if (const engine::Sprite* sprite = Res(*this).LoadSprite(picture)) {
            if (engine::GameObject* shown = spriteRenderer.Get()) shown->visual.sprite = sprite->path;
        } else {
            Report("no ingredient picture at \"" + picture + "\"");
        }
        if (Need* icon = need.Get()) icon->Init(nullptr, &GetObject());
        // Shown before the saved items are loaded: the first restored item hides it again through
        // PlaceOnTop, so it stays visible only when nothing is restored.
        ShowNeedIcon(true);
    } else {
        SwitchCollider(leftrightcolls, 1, true);
        SwitchCollider(leftrightcolls, 0, false);
        outItem = kind;
        outStr = std::string(name);
    }

    LoadSaveFoods(name, curhave);

    // Only the visual of the first child is switched off, the object itself stays active. Nothing
    // here switches it back on if a later Init passes pickable as true.
    if (!canbepick)
        if (engine::Transform* board = GetTransform().Child(0)) board->GetObject().visual.enabled = false;

    // Runs for input and output shelves alike, and again when an output shelf is initialised for
    // its next product.
    RevealBoxes(kind);
}

void StationLink::LoadSaveFoods(std::string_view foodname, std::int32_t count) {
    if (count <= 0) return;
    const std::string path = "Food/" + std::string(foodname);
    const engine::Template* food = Res(*this).LoadTemplate(path);
    if (!food) {
        // The stored count stays as it is, so fixing the content brings the items back.
        Report("cannot restore " + std::to_string(count) + " saved items: no item template \"" + path + "\"");
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        engine::GameObject& item = GetScene().Instantiate(*food);
        // A saved count was accepted once; a capacity that is lower now (not yet raised
        // by the chef upgrades, or changed by the level design) must not destroy it.
        PlaceOnTop(item, false);
    }
}

void StationLink::PutOnOne(engine::GameObject* item, bool save) {
    // Compares with the capacity from the last Init or Full call, so call Full first on an input
    // shelf whose station limit may have changed.
    if (!item || curcount >= maxcount) return;
    PlaceOnTop(*item, save);
}

void StationLink::PlaceOnTop(engine::GameObject& item, bool save) {
    puting = true;
    // List and count grow together before the flight starts, so an item still in the air already
    // takes up its place.
    curItemList.emplace_back(item);
    ++curcount;
    // Restoring passes false. Otherwise, with 5 items saved, the first one placed would overwrite
    // the stored 5 with 1.
    if (save) StoreCount();
    ShowNeedIcon(false);
    item.GetTransform().SetParent(Anchor(), true);
    // The count already includes this item, so the first lands at 0.35 and the third at 3 × 0.35 =
    // 1.05 above the anchor.
    ThrowAnim(item, glm::vec3(0.0f, static_cast<float>(curcount) * kStackStep, 0.0f), kStackFlight, false);
}

void StationLink::MakeOverOne(engine::GameObject* item) {
    if (!item) return;
    item->GetTransform().SetParent(Anchor(), true);
    ThrowAnim(*item, glm::vec3(0.0f, kHandOverHeight, 0.0f), kHandOverFlight, true);
}

engine::GameObject* StationLink::GivePlayerWhatIHave() {
    if (curItemList.empty()) return nullptr;
    engine::GameObject* top = curItemList.back().Get();
    curItemList.pop_back();
    --curcount;
    StoreCount();
    if (curcount <= 0) ShowNeedIcon(true);
    return top;
}

void StationLink::RemoveOnFood(engine::GameObject* item) {
    if (item) {
        // Searches the whole list by object identity, so the item need not be the top one.
        auto it = std::find_if(curItemList.begin(), curItemList.end(),
                               [item](const engine::Ref<engine::GameObject>& r) { return r.Get() == item; });
        if (it != curItemList.end()) curItemList.erase(it);
    }
    --curcount;
    StoreCount();
    if (curcount <= 0) ShowNeedIcon(true);
}

engine::GameObject* StationLink::GetTopOneFood() {
    if (curItemList.empty()) return nullptr;
    engine::GameObject* top = curItemList.back().Get();
    if (top) MarkUsed(*top);
    return top;
}

bool StationLink::Full() {
    if (Station* owner = station.Get()) maxcount = owner->输入限制;
    return curcount >= maxcount;
}

void StationLink::ThrowAnim(engine::GameObject& food, const glm::vec3& target, float time, bool f) {
    ThrowStyle style = ThrowStyle::Shelf(f);
    engine::Ref<StationLink> self(this);
    engine::Transform* container = f ? DishContainer() : nullptr;
    engine::Ref<engine::GameObject> pool = container ? &container->GetObject() : nullptr;
    // Landing happens after this call has returned, so the callback holds references and checks
    // them again, as the shelf or the container may be gone by then. Without a container the dish
    // keeps the anchor as its parent.
    style.onLanding = [self, f, pool](engine::GameObject& item) {
        if (f)
            if (engine::GameObject* into = pool.Get()) item.GetTransform().SetParent(&into->GetTransform(), true);
        if (StationLink* shelf = self.Get()) shelf->puting = false;
    };
    game::ThrowAnim(*this, food, target, time, std::move(style));
}

void StationLink::StoreCount() { Prefs(*this).SetInt(savestr, curcount); }

void StationLink::ShowNeedIcon(bool show) {
    // Output shelves never create an icon, so for them this does nothing.
    if (engine::GameObject* icon = infoUI.Get()) icon->SetActive(show);
}

engine::Transform* StationLink::Anchor() const {
    if (engine::GameObject* anchor = putpos.Get()) return &anchor->GetTransform();
    Report("the shelf template has no putpos anchor; items stack on the shelf itself");
    return &GetTransform();
}

void StationLink::Report(const std::string& message) const {
    // The set remembers each message text, so a problem met on every put is reported once per
    // shelf rather than repeatedly.
    if (!reported.insert(message).second) return;
    ReportProblem("StationLink '" + GetObject().Name() + "' (" + savestr + "): " + message);
}

engine::Transform* StationLink::UIRoot() const {
    if (GameManager* gm = Level::Of(*this).Game())
        if (engine::GameObject* root = gm->infoParent.Get()) return &root->GetTransform();
    Report("no UI root (GameManager.infoParent) for the need icon");
    return nullptr;
}

engine::Transform* StationLink::DishContainer() const {
    if (GameManager* gm = Level::Of(*this).Game())
        if (engine::GameObject* pool = gm->sushiuPool.Get()) return &pool->GetTransform();
    Report("no dish container (GameManager.sushiuPool); the dish stays at the shelf");
    return nullptr;
}

void StationLink::RevealBoxes(ItemKind kind) {
    if (SaveManager* save = Level::Of(*this).Save()) save->RevealBoxes(kind);
}

void StationLink::MarkUsed(engine::GameObject& item) {
    if (Item* it = item.GetComponent<Item>()) it->used = true;
}

}  // namespace game
