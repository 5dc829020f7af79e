#include "app/ContentCheck.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "engine/nav/NavComponents.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/Sprite.h"
#include "game/GameComponents.h"
#include "game/core/FoodValue.h"
#include "game/core/Item.h"
#include "game/core/Items.h"
#include "game/core/SaveManager.h"
#include "game/dining/LinkDesk.h"
#include "game/kitchen/Station.h"
#include "game/progression/UnlockManager.h"

namespace app {

namespace {

struct Checker {
    std::vector<ContentProblem> problems;
    void Add(std::string where, std::string what) { problems.push_back({std::move(where), std::move(what)}); }
};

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
void CheckFood(engine::Runtime& rt, Checker& c, int highestOutput) {
    engine::Resources& res = rt.GetResources();
    engine::Scene scratch(&rt, "check");
    auto instantiate = [&](const std::string& path) -> engine::GameObject* {
        try {
            const engine::Template& t = res.RequireTemplate(path);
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

void CheckLevel(engine::Runtime& rt, int index, Checker& c, int& highestOutput) {
    std::string file;
    try {
        file = rt.GetResources().SceneFilePath(index);
        rt.Prefs().DeleteAll();
        rt.Prefs().SetInt("Level", index);
        rt.Prefs().SetInt("Level_dt" + std::to_string(index), 1);
        rt.LoadSceneNow(index);
        // One frame: the navigation mesh is built and every component has started.
        rt.Frame(1.0 / 120.0);
    } catch (const engine::ContentError& e) {
        c.Add(file.empty() ? "scene " + std::to_string(index) : file, e.what());
        return;
    }
    engine::Scene& scene = *rt.CurrentScene();
    auto where = [&](const engine::GameObject& o) { return file + ": object '" + ObjectPath(o) + "'"; };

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
    }
    if (!lift) c.Add(file, "no lift pad: the level cannot end");

    std::vector<game::LinkDesk*> desks = AllOf<game::LinkDesk>(scene);
    if (mesh)
        for (const game::LinkDesk* d : desks)
            for (const auto& stand : d->顾客站位)
                if (stand && !mesh->IsOnMesh(stand->GetTransform().Position(), 0.3f, 0.6f))
                    c.Add(where(stand.Get() ? *stand : d->GetObject()), "stand position is off the navigation mesh");

    std::vector<game::Station*> stations = AllOf<game::Station>(scene);
    if (mesh)
        for (const game::Station* s : stations)
            if (s->workpos && !mesh->IsOnMesh(s->workpos->GetTransform().Position(), 0.3f, 0.6f))
                c.Add(where(*s->workpos), "work position is off the navigation mesh");

    engine::GameObject* player = scene.FindWithTag("Player");
    if (mesh && player && lift) {
        engine::NavPath path = mesh->FindPath(player->GetTransform().Position(), lift->GetTransform().Position(), 2.0f);
        if (!path.Reaches()) c.Add(where(lift->GetObject()), "the player's start cannot reach the lift pad");
    }
}

}  // namespace

std::vector<ContentProblem> CheckContent(const std::filesystem::path& contentDir) {
    game::RegisterGameComponents();
    Checker c;
    auto prefs = engine::PreferenceStore::InMemory();
    engine::Runtime rt(contentDir, *prefs);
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
    for (std::size_t i = 1; i < scenes; ++i) CheckLevel(rt, static_cast<int>(i), c, highestOutput);
    CheckFood(rt, c, highestOutput);
    return c.problems;
}

int RunContentCheck(const std::filesystem::path& contentDir) {
    std::vector<ContentProblem> problems = CheckContent(contentDir);
    for (const ContentProblem& p : problems) std::printf("%s: %s\n", p.where.c_str(), p.what.c_str());
    if (problems.empty()) {
        std::printf("%s: content is clean\n", contentDir.string().c_str());
        return 0;
    }
    std::printf("%zu problem%s\n", problems.size(), problems.size() == 1 ? "" : "s");
    return 2;
}

}  // namespace app
