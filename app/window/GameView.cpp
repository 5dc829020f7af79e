#include "app/window/GameView.h"

#include <algorithm>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/camera/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UIText.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/core/Item.h"
#include "game/core/Items.h"
#include "game/core/SaveManager.h"
#include "game/dining/LinkDesk.h"
#include "game/kitchen/Station.h"
#include "game/kitchen/StationLink.h"
#include "game/player/FoodBox.h"
#include "game/player/PickManager.h"
#include "game/player/PlayerController.h"
#include "game/progression/UnlockManager.h"
#include "game/progression/UnlockUI.h"
#include "game/progression/UpgradeUI.h"

namespace app {

namespace {

float FlatDistance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

glm::vec3 Floor(glm::vec3 p) { return {p.x, 0.0f, p.z}; }

// Where the chef stands to touch a shelf: its trigger, else the shelf itself.
glm::vec3 ShelfSpot(const game::StationLink& link) {
    for (const auto& c : link.leftrightcolls)
        if (c) return c->GetTransform().Position();
    return link.GetTransform().Position();
}

int Carried(const game::PickManager& pm, std::string_view name) {
    int n = 0;
    for (const auto& item : pm.itemList)
        if (item && (name.empty() || game::NameOf(item->type) == name)) ++n;
    return n;
}

// A station that turns an item into itself only moves it round in circles.
bool TakesWhatItMakes(const game::Station& s, std::string_view item) {
    return s.outStationLink && s.outStationLink->outStr == item;
}

bool OpenPad(const game::UnlockManager& p) { return !p.Unlocked() && p.GetObject().ActiveInHierarchy(); }

bool StationPad(const game::UnlockManager& p) { return !p.餐桌解锁 && !p.菜架解锁 && !p.电梯; }

bool Holds(const std::vector<std::string>& items, std::string_view item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

// Finding components walks every object of the scene (thousands on a full level), so the
// lists are found again only every few frames; in between, what was destroyed resolves to null.
struct SceneLists {
    static constexpr int kRefreshFrames = 30;
    const engine::Scene* scene = nullptr;
    std::uint64_t frame = 0;
    std::vector<game::UnlockManager*> pads;
    std::vector<game::LinkDesk*> desks;
    std::vector<game::Station*> stations;
    std::vector<game::FoodBox*> boxes;
    std::vector<game::UpgradeUI*> panels;
    std::vector<engine::Ref<game::UnlockManager>> padRefs;
    std::vector<engine::Ref<game::LinkDesk>> deskRefs;
    std::vector<engine::Ref<game::Station>> stationRefs;
    std::vector<engine::Ref<game::FoodBox>> boxRefs;
    std::vector<engine::Ref<game::UpgradeUI>> panelRefs;

    template <class T>
    static void Find(engine::Scene& in, std::vector<T*>& live, std::vector<engine::Ref<T>>& refs) {
        in.FindObjectsOfType(live);
        refs.assign(live.begin(), live.end());
    }
    template <class T>
    static void Resolve(std::vector<T*>& live, const std::vector<engine::Ref<T>>& refs) {
        live.clear();
        for (const auto& r : refs)
            if (T* t = r.Get()) live.push_back(t);
    }
    void Read(engine::Scene& in) {
        const std::uint64_t now = in.FrameCount();
        if (scene == &in && now >= frame && now < frame + kRefreshFrames) {
            Resolve(pads, padRefs), Resolve(desks, deskRefs), Resolve(stations, stationRefs);
            Resolve(boxes, boxRefs), Resolve(panels, panelRefs);
            return;
        }
        scene = &in;
        frame = now;
        Find(in, pads, padRefs), Find(in, desks, deskRefs), Find(in, stations, stationRefs);
        Find(in, boxes, boxRefs), Find(in, panels, panelRefs);
    }
};

namespace {
Goal GoalFrom(const SceneLists& lists);
}  // namespace

PadWorth StationPadWorth(const std::vector<std::string>& products, const std::vector<std::string>& takenNow,
                         const std::vector<std::string>& takenAnywhere) {
    bool feedsNow = false;
    for (const std::string& item : products) {
        if (!Holds(takenAnywhere, item) && !Holds(takenNow, item)) return PadWorth::EarnsNow;
        feedsNow |= Holds(takenNow, item);
    }
    return feedsNow || products.empty() ? PadWorth::Helps : PadWorth::NotYet;
}

ScreenBox FigureOnScreen(engine::Scene& scene, const glm::vec3& feet, float height, float halfWidth) {
    engine::Camera* camera = engine::Camera::Main(scene);
    if (!camera) return {};
    ScreenBox box{glm::vec2(std::numeric_limits<float>::max()), glm::vec2(std::numeric_limits<float>::lowest())};
    // The corners of the figure's upright box: its screen bounds, whatever the view's tilt.
    for (int i = 0; i < 8; ++i) {
        glm::vec3 p = feet + glm::vec3(i & 1 ? halfWidth : -halfWidth, i & 2 ? height : 0.0f, i & 4 ? halfWidth : -halfWidth);
        glm::vec3 s = camera->WorldToScreenPoint(p);
        if (s.z <= 0.0f) return {};
        box.lo = glm::min(box.lo, glm::vec2(s));
        box.hi = glm::max(box.hi, glm::vec2(s));
    }
    return box;
}

namespace {

Goal GoalFrom(const SceneLists& lists) {
    game::PlayerController* pc = game::PlayerController::instance.Get();
    game::SaveManager* save = game::SaveManager::instance.Get();
    if (!pc || !save || pc->fraze) return {};
    const glm::vec3 me = pc->GetTransform().Position();
    const std::int64_t money = save->MyMoney();
    const game::PickManager* pm = pc->pickManager.Get();
    const int carried = pm ? Carried(*pm, "") : 0;

    // What the shelves take: the open ones now, and every one a station has or will have.
    const std::vector<game::Station*>& stations = lists.stations;
    std::vector<std::string> takenNow, takenAnywhere;
    for (const game::Station* s : stations) {
        if (!s->GetObject().ActiveInHierarchy()) continue;
        for (const auto& link : s->needStations)
            if (link && link->GetObject().ActiveInHierarchy()) takenNow.push_back(link->needStr);
        takenAnywhere.insert(takenAnywhere.end(), s->typeNeed.begin(), s->typeNeed.end());
    }
    for (const game::UnlockManager* p : lists.pads)
        if (OpenPad(*p) && StationPad(*p)) takenAnywhere.insert(takenAnywhere.end(), p->typeNeed.begin(), p->typeNeed.end());

    // A pad he can pay now: what earns first, then the cheapest; the lift only when nothing
    // else is left to buy. A station that only feeds shelves not open yet earns nothing
    // until one is bought, so it is never the goal.
    const std::vector<game::UnlockManager*>& pads = lists.pads;
    const game::UnlockManager* pad = nullptr;
    PadWorth padWorth = PadWorth::NotYet;
    std::int64_t cheapest = std::numeric_limits<std::int64_t>::max();
    bool otherPads = false;
    for (const game::UnlockManager* p : pads)
        otherPads |= OpenPad(*p) && !p->电梯;
    for (const game::UnlockManager* p : pads) {
        if (!OpenPad(*p) || (p->电梯 && otherPads)) continue;
        const std::int64_t left = p->needVale - p->Paid();
        if (left <= 0 || left > money) continue;
        const PadWorth worth = StationPad(*p) ? StationPadWorth(p->typeOut, takenNow, takenAnywhere) : PadWorth::Helps;
        if (worth == PadWorth::NotYet) continue;
        if (!pad || worth < padWorth || (worth == padWorth && left < cheapest)) cheapest = left, pad = p, padWorth = worth;
    }
    if (pad && carried == 0) return {pad->电梯 ? GoalKind::Lift : GoalKind::Pad, Floor(pad->GetTransform().Position())};

    // Bills waiting on a table.
    const std::vector<game::LinkDesk*>& desks = lists.desks;
    const game::LinkDesk* richest = nullptr;
    for (const game::LinkDesk* d : desks)
        if (d->MoneyOnTable() > 0 && d->桌面点位 && (!richest || d->MoneyOnTable() > richest->MoneyOnTable())) richest = d;
    if (richest) return {GoalKind::Bills, Floor(richest->桌面点位->GetTransform().Position())};

    // What he carries, to a shelf that takes it.
    if (pm && carried > 0) {
        const game::StationLink* best = nullptr;
        float nearest = std::numeric_limits<float>::max();
        for (const game::Station* s : stations)
            for (const auto& link : s->needStations) {
                if (!link || link->Full() || Carried(*pm, link->needStr) == 0 || TakesWhatItMakes(*s, link->needStr)) continue;
                const float d = FlatDistance(me, ShelfSpot(*link));
                if (d < nearest) nearest = d, best = link.Get();
            }
        if (best) return {GoalKind::Shelf, Floor(ShelfSpot(*best))};
    }

    // The box of an ingredient a shelf lacks, the emptiest shelf first.
    const std::vector<game::FoodBox*>& boxes = lists.boxes;
    const game::FoodBox* box = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const game::Station* s : stations)
        for (const auto& link : s->needStations) {
            if (!link || link->Full() || TakesWhatItMakes(*s, link->needStr)) continue;
            for (const game::FoodBox* b : boxes) {
                if (!b->GetObject().ActiveInHierarchy() || game::NameOf(b->type) != link->needStr) continue;
                const float d = FlatDistance(me, b->GetTransform().Position()) + 4.0f * static_cast<float>(link->curcount);
                if (d < best) best = d, box = b;
            }
        }
    if (box && (!pm || carried < std::max(1, pm->最多拿))) return {GoalKind::Box, Floor(box->GetTransform().Position())};

    // A station with what it needs and nobody at it.
    for (const game::Station* s : stations)
        if (s->CanWork() && !s->haveCooker && s->workpos) return {GoalKind::Work, Floor(s->workpos->GetTransform().Position())};
    return {};
}

}  // namespace

Goal NextGoal(engine::Scene& scene) {
    SceneLists lists;
    lists.Read(scene);
    return GoalFrom(lists);
}

void ReadGameView(engine::Runtime& runtime, GameView& out) {
    out.hasChef = false;
    out.chefBox = {};
    out.standingLabel = nullptr;
    out.goal = {};
    out.places.clear();
    out.workSpots.clear();
    out.unaffordable.clear();
    engine::Scene* scene = runtime.CurrentScene();
    if (!scene) return;
    // Build order: the loading scene, then the levels.
    out.firstLevel = runtime.CurrentBuildIndex() == 1;
    if (game::PlayerController* pc = game::PlayerController::instance.Get()) {
        out.hasChef = true;
        out.chef = pc->GetTransform().Position();
        out.chefBox = FigureOnScreen(*scene, out.chef, kChefHeight, 0.4f);
        out.carried = 0;
        out.handsFull = false;
        if (const game::PickManager* pm = pc->pickManager.Get()) {
            out.carried = Carried(*pm, "");
            out.handsFull = pm->maxShow && pm->maxShow->ActiveInHierarchy();
            out.stackTop = pm->maxShow ? pm->maxShow->GetTransform().Position() : out.chef + glm::vec3(0, kChefHeight, 0);
        }
    }
    if (!out.lists) out.lists = std::make_shared<SceneLists>();
    SceneLists& lists = *out.lists;
    lists.Read(*scene);
    for (const game::UnlockManager* p : lists.pads)
        if (p->unlocking && OpenPad(*p) && p->unlockUI) out.standingLabel = &p->unlockUI->GetObject();
    out.goal = GoalFrom(lists);

    if (const game::SaveManager* save = game::SaveManager::instance.Get()) {
        const std::int64_t money = save->MyMoney();
        for (const game::UnlockManager* p : lists.pads)
            if (OpenPad(*p) && p->unlockUI && p->unlockUI->textMesh && p->needVale - p->Paid() > money)
                out.unaffordable.push_back(p->unlockUI->textMesh.Get());
        for (const game::UpgradeUI* panel : lists.panels)
            for (std::size_t i = 0; i < panel->needMoneyText.size() && i < panel->curNeed.size(); ++i)
                if (panel->needMoneyText[i] && panel->curNeed[i] > money) out.unaffordable.push_back(panel->needMoneyText[i].Get());
    }

    for (const game::FoodBox* b : lists.boxes)
        if (b->GetObject().ActiveInHierarchy())
            out.places.push_back({b->GetTransform().Position(), std::string(game::NameOf(b->type)), -1, 0});
    for (const game::Station* s : lists.stations) {
        if (!s->GetObject().ActiveInHierarchy()) continue;
        if (s->workpos) out.workSpots.push_back(Floor(s->workpos->GetTransform().Position()));
        for (const auto& link : s->needStations)
            if (link && link->GetObject().ActiveInHierarchy())
                out.places.push_back({link->GetTransform().Position(), link->needStr, link->curcount, link->maxcount});
        if (const game::StationLink* o = s->outStationLink.Get(); o && o->GetObject().ActiveInHierarchy())
            out.places.push_back({o->GetTransform().Position(), o->outStr, o->curcount, o->maxcount});
    }
}

}  // namespace app
