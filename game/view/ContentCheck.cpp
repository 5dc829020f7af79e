#include "game/view/ContentCheck.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "engine/nav/NavComponents.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/Template.h"
#include "engine/ui/Sprite.h"
#include "game/GameComponents.h"
#include "game/core/FoodValue.h"
#include "game/core/Item.h"
#include "game/core/Items.h"
#include "game/core/SaveManager.h"
#include "game/dining/BeltPath.h"
#include "game/dining/LinkDesk.h"
#include "game/kitchen/Station.h"
#include "game/kitchen/StationLink.h"
#include "game/player/FoodBox.h"
#include "game/progression/Upgrade.h"
#include "game/progression/UnlockManager.h"
#include "game/core/Level.h"
#include "game/core/SaveKeys.h"
#include "game/dining/TableManager.h"
#include "game/progression/UnlockSort.h"

namespace game::view {

namespace {

struct Checker {
    std::vector<ContentProblem> problems;
    void Add(std::string where, std::string what) { problems.push_back({std::move(where), std::move(what)}); }
};

// The scene's level as its subsystems registered with it (null: nothing registered).
game::Level* LevelOf(engine::Scene& scene) { return scene.FindSystem<game::Level>(); }

std::string ObjectPath(const engine::GameObject& o) {
    std::string path = o.Name();
    for (const engine::Transform* t = o.GetTransform().Parent(); t; t = t->Parent())
        path = t->GetObject().Name() + "/" + path;
    return path;
}

// Every component of a type in the scene, inactive objects included (pads wait hidden).
template <class T>
std::vector<T*> AllOf(engine::Scene& scene) {
    std::vector<T*> out;
    for (const auto& o : scene.Objects())
        if (!o->IsDestroying()) o->GetComponents(out);
    return out;
}

template <game::ItemEnum E>
std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (std::string_view n : game::EnumNames<E>::names) out.emplace_back(n);
    return out;
}

// Items and products: each name's template must carry what its kind needs.
// `only`: check that one template (a designer's or the fuzzer's single file), not all.
void CheckFood(engine::Runtime& rt, Checker& c, int highestOutput, const std::string& only = {}) {
    engine::Resources& res = rt.GetResources();
    engine::Scene scratch(&rt, "check");
    auto instantiate = [&](const std::string& path) -> engine::GameObject* {
        if (!only.empty() && path != only) return nullptr;
        try {
            const engine::Template& t = res.RequireTemplate(path);
            if (t.IsGroup()) {
                // A group is placed by a scene file: load it as one, with its parameters' defaults.
                engine::SceneFile::LoadScene(scratch, engine::Json{{"objects", {{{"template", path}}}}}, path, res);
                return nullptr;
            }
            return &scratch.Instantiate(t);
        } catch (const engine::ContentError& e) {
            c.Add(path, e.what());
            return nullptr;
        }
    };
    for (const std::string& name : Names<game::ItemType>()) {
        std::string path = "Food/" + name;
        engine::GameObject* o = instantiate(path);
        if (!o) continue;
        auto* item = o->GetComponent<game::Item>();
        if (!item) c.Add(path, "a carryable item without an Item component");
        else if (game::NameOf(item->type) != name)
            c.Add(path, "its Item's type is '" + std::string(game::NameOf(item->type)) + "', not '" + name + "'");
        if (!res.LoadSprite("FoodIcons/" + name)) c.Add("FoodIcons/" + name, "missing sprite for an item");
    }
    for (const std::string& name : Names<game::TypeOut>()) {
        std::string path = "Food/" + name;
        engine::GameObject* o = instantiate(path);
        if (!o) continue;
        auto* value = o->GetComponent<game::FoodValue>();
        if (!value) {
            c.Add(path, "a product without a FoodValue component");
            continue;
        }
        if (static_cast<int>(value->count.size()) < highestOutput)
            c.Add(path, "has " + std::to_string(value->count.size()) + " portion variants, but a chef's output reaches " +
                            std::to_string(highestOutput));
        if (value->各个级别价格.size() < value->count.size())
            c.Add(path, "has fewer prices (" + std::to_string(value->各个级别价格.size()) + ") than portion variants (" +
                            std::to_string(value->count.size()) + ")");
    }
    if (!only.empty()) {
        // One template: it must load, whatever it is.
        if (only.rfind("Food/", 0) != 0) instantiate(only);
        return;
    }
    for (const char* path : {"Others/waiting", "Others/丢弃", "Others/gantanhao", "Others/电梯", "Others/collect"})
        instantiate(path);
    for (int n = 1; n <= 30; ++n) instantiate("Customers/guke" + std::to_string(n));
    // Every other template must at least load.
    for (const std::string& path : res.ListTemplates()) instantiate(path);
    for (const std::string& path : res.ListSprites())
        if (!res.LoadSprite(path)) c.Add(path, "sprite does not load");
}

void CheckLists(const game::SaveManager& s, const std::string& where, Checker& c) {
    struct Pair {
        const char* name;
        const std::vector<float>& values;
        const std::vector<float>& costs;
    };
    const Pair pairs[] = {{"玩家堆叠", s.玩家堆叠, s.玩家堆叠cost},
                          {"玩家速度", s.玩家速度, s.玩家速度cost},
                          {"传送带速度", s.传送带速度, s.传送带速度cost},
                          {"厨师堆叠高度", s.厨师堆叠高度, s.厨师堆叠高度cost},
                          {"厨师做菜速度", s.厨师做菜速度, s.厨师做菜速度cost},
                          {"厨师产出数量", s.厨师产出数量, s.厨师产出数量cost}};
    for (const Pair& p : pairs) {
        if (p.values.empty()) c.Add(where, std::string("the value list ") + p.name + " is empty");
        if (p.costs.size() < p.values.size())
            c.Add(where, std::string("the cost list ") + p.name + "cost is shorter than its value list (" +
                             std::to_string(p.costs.size()) + " < " + std::to_string(p.values.size()) + ")");
    }
}

// --- the layout: where the player and the workers must stand ---------------------------------------

// A trigger volume in world space, as the physics sees it.
struct Volume {
    glm::mat4 toWorld{1.0f};
    glm::mat4 toLocal{1.0f};
    bool sphere = false;
    glm::vec3 center{0.0f};  // local
    glm::vec3 half{0.5f};    // box: local half extents
    float radius = 0.5f;     // sphere: world radius

    static std::optional<Volume> Of(const engine::Collider& collider) {
        const engine::ColliderShape shape = collider.Shape();
        Volume v;
        v.toWorld = collider.GetTransform().LocalToWorld();
        v.toLocal = glm::inverse(v.toWorld);
        v.center = collider.center;
        switch (shape.kind) {
            case engine::ColliderShape::Kind::Box:
                v.half = shape.size * 0.5f;
                break;
            case engine::ColliderShape::Kind::Sphere: {
                const glm::vec3 scale = glm::abs(collider.GetTransform().LossyScale());
                v.sphere = true;
                v.radius = shape.radius * std::max({scale.x, scale.y, scale.z});
                break;
            }
            case engine::ColliderShape::Kind::Capsule: {
                // Its bounding box: close enough for a trigger somebody stands in.
                glm::vec3 half(shape.radius);
                half[shape.axis] = shape.height * 0.5f;
                v.half = half;
                break;
            }
            case engine::ColliderShape::Kind::Mesh:
                return std::nullopt;
        }
        return v;
    }
    glm::vec3 World(const glm::vec3& local) const { return glm::vec3(toWorld * glm::vec4(local, 1.0f)); }
    // Where the feet are when standing in the middle of it: the centre of its bottom.
    glm::vec3 StandPoint() const {
        if (sphere) return World(center) - glm::vec3(0.0f, radius, 0.0f);
        return World(center - glm::vec3(0.0f, half.y, 0.0f));
    }
    bool Touches(const glm::vec3& point, float reach) const {
        if (sphere) return glm::distance(point, World(center)) < reach + radius;
        const glm::vec3 local(toLocal * glm::vec4(point, 1.0f));
        const glm::vec3 nearest = glm::clamp(local, center - half, center + half);
        return glm::distance(World(nearest), point) < reach;
    }
};

// The player's reach: the trigger sphere its pickup rules listen with, taken round the
// body's axis (it sits a little forward, and which way a player faces is not known).
struct Reach {
    float height = 0.0f;
    float radius = 0.0f;
};

std::optional<Reach> PlayerReach(const engine::GameObject& player) {
    std::vector<engine::SphereCollider*> spheres;
    player.GetComponents(spheres);
    for (const engine::SphereCollider* s : spheres) {
        if (!s->isTrigger) continue;
        const glm::vec3 scale = glm::abs(player.GetTransform().LossyScale());
        const glm::vec3 offset = s->center * scale;
        return Reach{offset.y, s->radius * std::max({scale.x, scale.y, scale.z})};
    }
    return std::nullopt;
}

// A place somebody stands in to use a thing.
struct Place {
    enum class Role { StationPad, ShelfPad, TablePad, LiftPad, Work, Zone, Shelf, Box };
    Role role;
    std::string kind;   // "table pad", "input shelf 2", ...
    std::string where;  // file and object
    std::string owner;  // save string of the station it belongs to (or builds), "" for none
    int shelf = -1;     // shelf pads and input shelves: the shelf index
    Volume volume;
    // Pads, work places and zones: nobody standing elsewhere may touch them.
    bool Guarded() const { return role != Role::Shelf && role != Role::Box; }
};

// Whether two places can be there at the same time.
bool Coexist(const Place& a, const Place& b) {
    using R = Place::Role;
    // Tables are offered one at a time.
    if (a.role == R::TablePad && b.role == R::TablePad) return false;
    if (a.owner.empty() || a.owner != b.owner) return true;
    // The station pad goes when its station comes.
    if ((a.role == R::StationPad) != (b.role == R::StationPad)) return false;
    // One shelf pad at a time; shelf pad k becomes shelf k, and shelves after it come later.
    if (a.role == R::ShelfPad && b.role == R::ShelfPad) return false;
    if (a.role == R::ShelfPad && b.role == R::Shelf) return b.shelf < a.shelf;
    if (b.role == R::ShelfPad && a.role == R::Shelf) return a.shelf < b.shelf;
    return true;
}

std::string Vec(const glm::vec3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    return text;
}

std::string Length(float d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", d);
    return text;
}

std::vector<engine::Collider*> Triggers(const engine::GameObject& o) {
    std::vector<engine::Collider*> all, out;
    o.GetComponents(all);
    for (engine::Collider* c : all)
        if (c->isTrigger && c->Enabled()) out.push_back(c);
    return out;
}

class LayoutCheck {
public:
    LayoutCheck(engine::Runtime& rt, engine::Scene& scene, std::string file, Checker& c)
        : rt(rt), scene(scene), file(std::move(file)), c(c) {}

    void Run() {
        engine::GameObject* player = scene.FindWithTag("Player");
        if (!player) return;  // reported with the tags
        playerStart = player->GetTransform().Position();
        reach = PlayerReach(*player);
        if (!reach) c.Add(Where(*player), "the player has no trigger sphere: it can use nothing");
        if (engine::GameObject* spawn = scene.FindWithTag("craftspawnpos"))
            workerStart = spawn->GetTransform().Position();
        else
            workerStart = playerStart;

        surfacesAtLoad = CountOf<engine::NavSurface>();
        obstaclesAtLoad = CountOf<engine::NavObstacle>();
        // Station pads and the lift pad as the fresh level has them (station pads go
        // once their station is built); table and shelf pads when they are offered.
        for (game::UnlockManager* pad : AllOf<game::UnlockManager>(scene))
            if (!pad->餐桌解锁 && !pad->菜架解锁) AddPad(*pad, -1);
        CheckEveryPadShows();
        BuildStations();
        BuyAllTables();
        BuyAllShelves();
        OpenSystems();
        AddStationsAndZones();
        CheckStairsOpen();

        const engine::NavMesh* mesh = Mesh();
        if (!mesh) return;  // reported with the level
        if (!mesh->IsOnMesh(playerStart, 0.3f, 0.6f)) {
            c.Add(Where(*player), "the player's start is off the navigation mesh");
            return;
        }
        for (const Place& p : places) CheckReachable(*mesh, p);
        CheckWorkPositions(*mesh);
        if (reach) CheckOverlaps();
    }

private:
    std::string Where(const engine::GameObject& o) const {
        std::string w = file + ": object '" + ObjectPath(o) + "'";
        if (const game::Station* s = o.GetComponentInParent<game::Station>()) {
            auto it = builtBy.find(s->savestr);
            if (it != builtBy.end()) w += it->second;
        }
        return w;
    }

    void AddPlace(Place::Role role, std::string kind, const engine::GameObject& o, std::string owner, int shelf) {
        for (const engine::Collider* trigger : Triggers(o)) {
            std::optional<Volume> v = Volume::Of(*trigger);
            if (!v) continue;
            places.push_back({role, kind, Where(o), owner, shelf, *v});
            return;  // one standing place per thing, its first trigger
        }
    }

    void AddPad(const game::UnlockManager& pad, int shelf) {
        if (pad.Unlocked() || pad.GetObject().IsDestroying()) return;
        Place::Role role = pad.餐桌解锁 ? Place::Role::TablePad : Place::Role::LiftPad;
        std::string owner;
        if (pad.菜架解锁) {
            role = Place::Role::ShelfPad;
            if (const game::Station* s = pad.station.Get()) owner = s->savestr;
        } else if (!pad.餐桌解锁 && !pad.电梯) {
            role = Place::Role::StationPad;
            owner = pad.savestr;
        }
        AddPlace(role, std::string(pad.KindName()) + " pad", pad.GetObject(), owner, shelf);
    }

    // With every cutting pad paid and every chef pad offered, the unlock sequence's own rule
    // must show each of its pads; one it hides then is never for sale.
    void CheckEveryPadShows() {
        game::UnlockSort* sequence = LevelOf(scene) ? LevelOf(scene)->Sequence() : nullptr;
        if (!sequence) {
            c.Add(file, "no UnlockSort: no station pad is ever offered");
            return;
        }
        rt.Prefs().SetInt("cutsort", static_cast<int>(sequence->切菜位.size()));
        rt.Prefs().SetInt("makesort", static_cast<int>(sequence->大厨位.size()));
        sequence->UpdateShow();
        auto check = [&](const std::vector<engine::Ref<engine::GameObject>>& slots, const char* list) {
            for (std::size_t i = 0; i < slots.size(); ++i) {
                const engine::GameObject* pad = slots[i].Get();
                if (!pad || pad->ActiveInHierarchy()) continue;
                c.Add(Where(*pad), std::string("never shows: slot ") + std::to_string(i) + " of " + list + " stays hidden " +
                                       "with everything before it bought (a second chef slot needs a second cutting " +
                                       "slot, a second cutting slot a second chef slot)");
            }
        };
        check(sequence->切菜位, "UnlockSort's 切菜位");
        check(sequence->大厨位, "UnlockSort's 大厨位");
    }

    // Every station pad paid, as a saved game where all of them were bought: each
    // rebuilds its station from its template at the pad on its restore path.
    void BuildStations() {
        for (game::UnlockManager* pad : AllOf<game::UnlockManager>(scene)) {
            if (pad->餐桌解锁 || pad->菜架解锁 || pad->电梯 || pad->Unlocked()) continue;
            // A pad that has never shown has not woken yet and would hand its station no items.
            pad->GetObject().SetActive(true);
            std::string by = " (built by '" + ObjectPath(pad->GetObject()) + "'";
            if (pad->petroom) by += " from '" + pad->petroom->ResourcePath() + "'";
            builtBy[pad->savestr] = by + ")";
            rt.Prefs().SetString(pad->PaidKey(), std::to_string(pad->needVale));
            pad->CheckIfUnlockOk(true);
        }
    }

    // The tables bought in the order the table manager offers them; a table open from
    // the start never shows its pad.
    void BuyAllTables() {
        game::TableManager* tables = LevelOf(scene) ? LevelOf(scene)->Tables() : nullptr;
        if (!tables) return;
        tables->CheckCurUnlock(true);
        for (int guard = 0; guard < 64; ++guard) {
            game::UnlockManager* offered = nullptr;
            for (game::UnlockManager* pad : AllOf<game::UnlockManager>(scene))
                if (pad->餐桌解锁 && !pad->Unlocked() && pad->GetObject().ActiveInHierarchy()) offered = pad;
            if (!offered) break;
            AddPad(*offered, -1);
            rt.Prefs().SetString(offered->PaidKey(), std::to_string(offered->needVale));
            offered->CheckIfUnlockOk(false);
        }
    }

    // What the upgrade panels open after the first hire and the first chef upgrade.
    void OpenSystems() {
        if (game::UnlockSort* sequence = LevelOf(scene) ? LevelOf(scene)->Sequence() : nullptr) {
            sequence->开放厨师升级系统(false);
            sequence->开放玩家升级系统(false);
        }
    }

    // Each station's shelf pads bought one after another, as the player does: every pad
    // the station offers is a place too.
    void BuyAllShelves() {
        for (game::Station* s : AllOf<game::Station>(scene)) {
            for (int guard = 0; guard < 64; ++guard) {
                game::UnlockManager* pad = s->unlockManager.Get();
                if (!pad || pad->Unlocked()) break;
                AddPad(*pad, s->当前解锁idx + 1);
                rt.Prefs().SetString(pad->PaidKey(), std::to_string(pad->needVale));
                pad->CheckIfUnlockOk(false);
            }
        }
    }

    void AddStationsAndZones() {
        // With everything bought and opened, what is still hidden never shows.
        for (const auto& o : scene.Objects()) {
            if (o->IsDestroying() || !o->ActiveInHierarchy()) continue;
            const game::Station* owner = o->GetComponentInParent<game::Station>();
            const std::string ownerSave = owner ? owner->savestr : "";
            if (o->CompareTag("Station")) AddPlace(Place::Role::Work, "work place", *o, ownerSave, -1);
            if (o->CompareTag("FoodBox") && o->GetComponent<game::FoodBox>())
                AddPlace(Place::Role::Box, "ingredient box", *o, "", -1);
            if (const game::Upgrade* zone = o->GetComponent<game::Upgrade>()) {
                const char* kind = zone->类型选择 == game::Upgrade::升级类型::玩家升级   ? "player-upgrade zone"
                                   : zone->类型选择 == game::Upgrade::升级类型::厨师升级 ? "chef-upgrade zone"
                                                                                          : "hire zone";
                AddPlace(Place::Role::Zone, kind, *o, ownerSave, -1);
            }
        }
        for (game::Station* s : AllOf<game::Station>(scene)) {
            for (std::size_t i = 0; i < s->needStations.size(); ++i)
                if (const game::StationLink* shelf = s->needStations[i].Get())
                    AddShelf(*shelf, "input shelf " + std::to_string(i), s->savestr, static_cast<int>(i));
            // An output shelf the player cannot take from is nobody's place.
            if (const game::StationLink* out = s->outStationLink.Get(); out && out->canbepick)
                AddShelf(*out, "output shelf", s->savestr, -1);
        }
    }

    void AddShelf(const game::StationLink& shelf, const std::string& kind, const std::string& owner, int index) {
        // Only the trigger the shelf switched on for its role counts.
        for (const auto& ref : shelf.leftrightcolls) {
            const engine::Collider* trigger = ref.Get();
            if (!trigger || !trigger->Enabled() || !trigger->isTrigger) continue;
            if (std::optional<Volume> v = Volume::Of(*trigger))
                places.push_back({Place::Role::Shelf, kind, Where(shelf.GetObject()), owner, index, *v});
            return;
        }
    }

    void CheckStairsOpen() {
        for (game::UnlockManager* pad : AllOf<game::UnlockManager>(scene)) {
            if (!pad->电梯 || pad->GetObject().ActiveInHierarchy()) continue;
            const int level = rt.Prefs().GetInt(game::keys::kLevel);
            const std::string opener = level <= 1 ? "any sushi station" : level == 2 ? "'make2'" : "'make6'";
            c.Add(Where(pad->GetObject()), "the stairs never open: on this level the last shelf of " + opener +
                                               " opens them, and with every station and shelf bought this lift pad "
                                               "is still hidden");
        }
    }

    // The mesh as the built level has it: rebuilt when the stations brought floors or obstacles.
    const engine::NavMesh* Mesh() {
        auto& nav = scene.System<engine::NavSystem>();
        if (!nav.HasMesh() || CountOf<engine::NavSurface>() != surfacesAtLoad ||
            CountOf<engine::NavObstacle>() != obstaclesAtLoad)
            nav.Rebuild();
        return nav.HasMesh() ? nav.World().Mesh() : nullptr;
    }

    void CheckReachable(const engine::NavMesh& mesh, const Place& p) {
        const glm::vec3 at = p.volume.StandPoint();
        if (!mesh.IsOnMesh(at, kAcross, kUpDown))
            c.Add(p.where, p.kind + " is off the navigation mesh at " + Vec(at) + ": the player cannot reach it");
        else if (!mesh.FindPath(playerStart, at, kSnap).Reaches())
            c.Add(p.where, p.kind + " at " + Vec(at) + ": the player's start cannot reach it");
    }

    void CheckWorkPositions(const engine::NavMesh& mesh) {
        for (const game::Station* s : AllOf<game::Station>(scene)) {
            const engine::GameObject* post = s->workpos.Get();
            if (!post) {
                c.Add(Where(s->GetObject()), "station without a work position (workpos)");
                continue;
            }
            const glm::vec3 at = post->GetTransform().Position();
            if (!mesh.IsOnMesh(at, kAcross, kUpDown))
                c.Add(Where(*post), "work position is off the navigation mesh at " + Vec(at) + ": its worker cannot get there");
            else if (!mesh.FindPath(workerStart, at, kSnap).Reaches())
                c.Add(Where(*post), "work position at " + Vec(at) + ": the workers' spawn point cannot reach it");
        }
    }

    // Standing where a thing is used must not touch another pad, work place or zone.
    void CheckOverlaps() {
        for (std::size_t a = 0; a < places.size(); ++a) {
            const Place& user = places[a];
            const glm::vec3 body = user.volume.StandPoint() + glm::vec3(0.0f, reach->height, 0.0f);
            for (std::size_t b = 0; b < places.size(); ++b) {
                const Place& other = places[b];
                if (a == b || !other.Guarded() || !Coexist(user, other)) continue;
                // Two guarded places touching each other are one problem, not two.
                if (user.Guarded() && b < a && reported.count({b, a})) continue;
                if (!other.volume.Touches(body, reach->radius)) continue;
                reported.insert({a, b});
                c.Add(user.where, "standing in the middle of this " + user.kind + " the player also touches the " +
                                      other.kind + " " + other.where.substr(file.size() + 2));
            }
        }
    }

    template <class T>
    std::size_t CountOf() const {
        std::vector<T*> all;
        scene.FindObjectsOfType(all);
        return all.size();
    }

    static constexpr float kAcross = 0.3f;
    static constexpr float kUpDown = 0.6f;
    static constexpr float kSnap = 0.5f;

    engine::Runtime& rt;
    engine::Scene& scene;
    std::string file;
    Checker& c;
    glm::vec3 playerStart{0.0f};
    glm::vec3 workerStart{0.0f};
    std::optional<Reach> reach;
    std::map<std::string, std::string> builtBy;
    std::vector<Place> places;
    std::set<std::pair<std::size_t, std::size_t>> reported;
    std::size_t surfacesAtLoad = 0;
    std::size_t obstaclesAtLoad = 0;
};

// A customer pays on the table top nearest to where it stands. A stand nearer another
// table's top sends the bills there: its own table never waits for them, and the other
// one gathers two tables' bills on one top, more than the player clears.
template <class Where>
void CheckPaymentTables(const std::vector<game::LinkDesk*>& desks, const Where& where, Checker& c) {
    for (const game::LinkDesk* d : desks) {
        if (!d->桌面点位) continue;
        for (std::size_t k = 0; k < d->顾客站位.size(); ++k) {
            const engine::GameObject* stand = d->顾客站位[k].Get();
            if (!stand) continue;
            const glm::vec3 at = stand->GetTransform().Position();
            const float own = glm::distance(at, d->桌面点位->GetTransform().Position());
            for (const game::LinkDesk* other : desks) {
                if (other == d || !other->桌面点位) continue;
                const float there = glm::distance(at, other->桌面点位->GetTransform().Position());
                if (there >= own) continue;
                c.Add(where(*stand), "a customer at place " + std::to_string(k + 1) + " of this table pays on the top of '" +
                                         ObjectPath(other->GetObject()) + "' (" + Length(there) + " away, its own top " +
                                         Length(own) + "): move the table top nearer its stand positions");
                break;
            }
        }
    }
}

// What a level plays by, in one string: every object with a component (belt builders
// aside: what they build is in it), where it stands and the numbers its rules read.
// Colours, decoration and texts are left out: two levels with one signature differ
// only in their look.
std::string RuleSignature(engine::Scene& scene) {
    std::vector<std::string> lines;
    auto at = [](const glm::vec3& p) {
        char text[64];
        std::snprintf(text, sizeof text, "(%.2f,%.2f,%.2f)", p.x, p.y, p.z);
        return std::string(text);
    };
    for (const auto& o : scene.Objects()) {
        if (o->IsDestroying()) continue;
        std::string line;
        for (const auto& comp : o->Components()) {
            if (!comp->Type() || comp->Type()->name == "BeltPath") continue;
            line += " " + comp->Type()->name;
            if (auto* pad = dynamic_cast<game::UnlockManager*>(comp.get()))
                line += "{" + pad->savestr + " " + std::to_string(pad->needVale) + "}";
            else if (auto* save = dynamic_cast<game::SaveManager*>(comp.get()))
                for (const auto* list : {&save->玩家堆叠cost, &save->玩家速度cost, &save->传送带速度cost, &save->厨师堆叠高度cost,
                                         &save->厨师做菜速度cost, &save->厨师产出数量cost, &save->雇用厨师cost, &save->雇用切菜工cost})
                    for (float v : *list) line += " " + std::to_string(v);
            else if (auto* tables = dynamic_cast<game::TableManager*>(comp.get()))
                for (int v : tables->解锁花费) line += " " + std::to_string(v);
        }
        if (!line.empty()) lines.push_back(at(o->GetTransform().Position()) + line);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

void CheckLevel(engine::Runtime& rt, int index, Checker& c, int& highestOutput, std::string& signature) {
    std::string file;
    try {
        file = rt.GetResources().SceneFilePath(index);
        rt.Prefs().DeleteAll();
        rt.Prefs().SetInt(game::keys::kLevel, index);
        rt.Prefs().SetInt(game::keys::ArrivalLiftGone(index), 1);
        rt.LoadSceneNow(index);
        // One frame: the navigation mesh is built and every component has started.
        rt.Frame(1.0 / 120.0);
    } catch (const engine::ContentError& e) {
        c.Add(file.empty() ? "scene " + std::to_string(index) : file, e.what());
        return;
    }
    engine::Scene& scene = *rt.CurrentScene();
    auto where = [&](const engine::GameObject& o) { return file + ": object '" + ObjectPath(o) + "'"; };
    signature = RuleSignature(scene);
    for (const game::BeltPath* path : AllOf<game::BeltPath>(scene))
        for (const std::string& problem : path->Problems())
            c.Add(where(path->GetObject()) + ": component 'BeltPath'", problem);

    std::vector<game::SaveManager*> saves = AllOf<game::SaveManager>(scene);
    if (saves.size() != 1) c.Add(file, "needs exactly one SaveManager, has " + std::to_string(saves.size()));
    for (game::SaveManager* s : saves) {
        CheckLists(*s, where(s->GetObject()), c);
        for (float v : s->厨师产出数量) highestOutput = std::max(highestOutput, static_cast<int>(v));
    }

    const char* tags[] = {"Player", "UIRoot2", "craftpool", "craftspawnpos", "sushipool", "cuspool", "cashpool", "MoneyText"};
    for (const char* tag : tags)
        if (!scene.FindWithTag(tag)) c.Add(file, std::string("no active object tagged \"") + tag + "\"");

    // The mesh is built when the first agent walks; build it now.
    auto& nav = scene.System<engine::NavSystem>();
    if (!nav.HasMesh()) nav.Rebuild();
    const engine::NavMesh* mesh = nav.HasMesh() ? nav.World().Mesh() : nullptr;
    if (!mesh) c.Add(file, "no navigation mesh (no NavSurface, or it failed to build)");

    std::vector<game::UnlockManager*> pads = AllOf<game::UnlockManager>(scene);
    std::map<std::string, const game::UnlockManager*> seen;
    const game::UnlockManager* lift = nullptr;
    for (const game::UnlockManager* p : pads) {
        if (p->needVale < p->解锁次数)
            c.Add(where(p->GetObject()), "priced " + std::to_string(p->needVale) + " below its " +
                                             std::to_string(p->解锁次数) + " installments");
        if (!p->餐桌解锁 && !p->savestr.empty()) {
            auto [it, fresh] = seen.emplace(p->savestr, p);
            if (!fresh) c.Add(where(p->GetObject()), "save string '" + p->savestr + "' is also used by '" +
                                                        ObjectPath(it->second->GetObject()) + "'");
        }
        if (p->电梯) lift = p;
        // A station that gives back what it takes makes nothing and keeps the player busy for nothing.
        for (const auto& need : p->typeNeeds)
            for (const auto& made : p->typeOuts)
                if (static_cast<game::ItemKind>(need) == static_cast<game::ItemKind>(made))
                    c.Add(where(p->GetObject()), "builds a station that turns " + std::string(game::NameOf(need)) +
                                                     " into itself");
    }
    if (!lift) c.Add(file, "no lift pad: the level cannot end");

    // Nothing is earned before the first cutting and chef places stand, so the wallet a
    // level opens with must pay for both.
    if (!saves.empty())
        for (const game::UnlockSort* sort : AllOf<game::UnlockSort>(scene)) {
            std::int64_t opening = 0;
            std::string names;
            for (const auto* slots : {&sort->切菜位, &sort->大厨位}) {
                if (slots->empty() || !slots->front()) continue;
                if (const auto* pad = slots->front()->GetComponent<game::UnlockManager>()) {
                    opening += pad->needVale;
                    names += (names.empty() ? "'" : " and '") + pad->savestr + "'";
                }
            }
            const std::int64_t money = saves.front()->MyMoney();
            if (opening > money)
                c.Add(where(sort->GetObject()), "the first pads " + names + " cost " + std::to_string(opening) +
                                                    " together, more than the " + std::to_string(money) +
                                                    " the level opens with: nothing can ever be earned");
        }

    std::vector<game::LinkDesk*> desks = AllOf<game::LinkDesk>(scene);
    if (mesh)
        for (const game::LinkDesk* d : desks)
            for (const auto& stand : d->顾客站位)
                if (stand && !mesh->IsOnMesh(stand->GetTransform().Position(), 0.3f, 0.6f))
                    c.Add(where(stand.Get() ? *stand : d->GetObject()), "stand position is off the navigation mesh");
    CheckPaymentTables(desks, where, c);

    LayoutCheck(rt, scene, file, c).Run();

    // A collider physics cannot build is left out of the game (walls one walks through,
    // counters bills fall through); physics keeps the last such complaint. Colliders are
    // built at the first physics step or query, which one frame need not reach: ask now.
    if (auto* physics = scene.FindSystem<engine::PhysicsWorld>()) {
        std::vector<engine::Collider*> none;
        physics->OverlapSphere(glm::vec3(0.0f), 0.0f, none);
        if (!physics->LastError().empty()) c.Add(file, "physics: " + physics->LastError());
    }
}

}  // namespace

std::vector<ContentProblem> CheckContent(const std::filesystem::path& contentDir, const CheckScope& scope) {
    game::RegisterGameComponents();
    Checker c;
    auto prefs = engine::PreferenceStore::InMemory();
    engine::Runtime rt(contentDir, *prefs);
    if (!scope.levels) {
        // Templates alone: without the levels, how many portions a chef reaches is not known.
        if (scope.templates) CheckFood(rt, c, 1, scope.templatePath);
        return c.problems;
    }
    std::size_t scenes = 0;
    try {
        scenes = rt.GetResources().SceneFiles().size();
    } catch (const engine::ContentError& e) {
        c.Add((contentDir / "build.json").string(), e.what());
        return c.problems;
    }
    if (scenes < 2) c.Add((contentDir / "build.json").string(), "needs the loading scene and at least one level");
    try {
        rt.GetResources().SceneJson(0);
    } catch (const engine::ContentError& e) {
        c.Add("scene 0", e.what());
    }
    int highestOutput = 1;
    std::map<std::string, std::size_t> levelBySignature;
    for (std::size_t i = 1; i < scenes; ++i) {
        std::string signature;
        CheckLevel(rt, static_cast<int>(i), c, highestOutput, signature);
        if (signature.empty()) continue;
        auto [it, fresh] = levelBySignature.emplace(signature, i);
        if (!fresh)
            c.Add(rt.GetResources().SceneFilePath(static_cast<int>(i)),
                  "plays exactly as " + rt.GetResources().SceneFiles()[it->second] +
                      " does: it differs from it only in its look (colours, decoration, floor name)");
    }
    if (scope.templates) CheckFood(rt, c, highestOutput, scope.templatePath);
    return c.problems;
}

}  // namespace game::view
