#include "app/autoplay/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/camera/Camera.h"
#include "engine/input/InputService.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Runtime.h"
#include "game/core/GameManager.h"
#include "game/core/Item.h"
#include "game/core/Items.h"
#include "game/core/SaveManager.h"
#include "game/dining/LinkDesk.h"
#include "game/kitchen/Station.h"
#include "game/kitchen/StationLink.h"
#include "game/player/FoodBox.h"
#include "game/player/PickManager.h"
#include "game/player/PlayerController.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGraphic.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "game/progression/UnlockManager.h"
#include "game/progression/UnlockSort.h"
#include "game/progression/Upgrade.h"
#include "game/progression/UpgradeUI.h"

namespace app {

namespace {

glm::vec3 Flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }
float FlatDistance(glm::vec3 a, glm::vec3 b) { return glm::length(Flat(a - b)); }

// Where the player stands to touch a shelf: its trigger, else the shelf itself.
glm::vec3 ShelfSpot(const game::StationLink& link) {
    for (const auto& c : link.leftrightcolls)
        if (c) return c->GetTransform().Position();
    return link.GetTransform().Position();
}

// The first trigger collider on an object or below it: where standing counts.
engine::ObjectId ZoneOf(const engine::GameObject& o) {
    std::vector<engine::Collider*> cs;
    o.GetComponentsInChildren(cs);
    for (engine::Collider* c : cs)
        if (c->isTrigger) return c->Id();
    return {};
}

engine::ObjectId ShelfZone(const game::StationLink& link) {
    for (const auto& c : link.leftrightcolls)
        if (c) return c->Id();
    return ZoneOf(link.GetObject());
}

// A station's work trigger: the collider tagged "Station" on it or below it.
engine::ObjectId WorkZone(const game::Station& s) {
    std::vector<engine::Collider*> cs;
    s.GetObject().GetComponentsInChildren(cs);
    for (engine::Collider* c : cs)
        if (c->isTrigger && c->GetObject().CompareTag("Station")) return c->Id();
    return {};
}

int Carried(const game::PickManager& pm, std::string_view name) {
    int n = 0;
    for (const auto& item : pm.itemList)
        if (item && game::NameOf(item->type) == name) ++n;
    return n;
}

// A station that turns an item into itself only moves it round in circles.
bool MakesWhatItTakes(const game::Station& s, std::string_view item) {
    return s.outStationLink && s.outStationLink->outStr == item;
}

// Free places on every shelf that takes this item.
int Room(const std::vector<game::Station*>& stations, std::string_view item) {
    int room = 0;
    for (const game::Station* s : stations)
        if (!MakesWhatItTakes(*s, item))
            for (const auto& link : s->needStations)
            if (link && link->needStr == item) room += std::max(0, link->maxcount - link->curcount);
    return room;
}

int CarriedCount(const game::PickManager& pm) {
    int n = 0;
    for (const auto& item : pm.itemList)
        if (item) ++n;
    return n;
}

}  // namespace

bool Autoplay::Think(engine::Scene& scene, Job& out) {
    game::PlayerController* pc = game::PlayerController::instance.Get();
    game::SaveManager* save = game::SaveManager::instance.Get();
    game::GameManager* gm = game::GameManager::instance.Get();
    if (!pc || !save || !gm || !pc->pickManager) return false;
    if (pc->fraze) return false;  // the lift has the player
    game::PickManager& pm = *pc->pickManager;
    const glm::vec3 me = pc->GetTransform().Position();
    const std::int64_t money = save->MyMoney();
    const int carried = CarriedCount(pm);
    const int capacity = std::max(1, gm->最多徒手搬运);

    std::vector<game::Station*> stations;
    scene.FindObjectsOfType(stations);

    // 1. A pad we can pay off now: standing on it is the whole job.
    std::vector<game::UnlockManager*> pads;
    scene.FindObjectsOfType(pads);
    game::UnlockManager* bestPad = nullptr;
    std::int64_t bestLeft = std::numeric_limits<std::int64_t>::max();
    for (game::UnlockManager* p : pads) {
        if (p->Unlocked() || !p->GetObject().ActiveInHierarchy() || (stayOnLevel && p->电梯)) continue;
        std::int64_t left = p->needVale - p->Paid();
        if (left <= 0 || left > money) continue;
        // The lift last: finish what the level offers first when it is cheap to.
        if (p->电梯 && pads.size() > 1 && money < left * 2) continue;
        if (left < bestLeft) bestLeft = left, bestPad = p;
    }
    const double now = scene.Time();
    if (bestPad && Blocked("pay " + bestPad->savestr, now)) bestPad = nullptr;
    if (bestPad && carried == 0) {
        out = {"pay " + bestPad->savestr, bestPad->GetTransform().Position(), 0.4f, 0.3, ZoneOf(bestPad->GetObject())};
        return true;
    }

    // 2. Bills waiting on a table.
    std::vector<game::LinkDesk*> desks;
    scene.FindObjectsOfType(desks);
    game::LinkDesk* richest = nullptr;
    for (game::LinkDesk* d : desks) {
        // A bill that fell where no one can reach is left there.
        if (Blocked("collect desk" + std::to_string(d->defautIndex), now)) continue;
        if (d->MoneyOnTable() > 0 && d->桌面点位 && (!richest || d->MoneyOnTable() > richest->MoneyOnTable())) richest = d;
    }
    if (richest && (carried == 0 || richest->MoneyOnTable() >= 5)) {
        out = {"collect desk" + std::to_string(richest->defautIndex), richest->桌面点位->GetTransform().Position(), 0.5f,
               0.4, {}};
        return true;
    }

    // 2b. An upgrade or a hire that pays off, from money the next pad does not need.
    std::int64_t reserve = std::numeric_limits<std::int64_t>::max();
    for (game::UnlockManager* p : pads)
        if (!p->Unlocked() && p->GetObject().ActiveInHierarchy())
            reserve = std::min<std::int64_t>(reserve, std::max<std::int64_t>(0, p->needVale - p->Paid()));
    if (reserve == std::numeric_limits<std::int64_t>::max()) reserve = 0;
    if (carried == 0 && ThinkUpgrade(scene, money, reserve, out)) return true;

    // 3. Carrying something a shelf wants: put it there.
    if (carried > 0) {
        game::StationLink* target = nullptr;
        float best = 1e9f;
        for (game::Station* s : stations)
            for (const auto& link : s->needStations) {
                if (!link || link->Full() || Carried(pm, link->needStr) == 0 || MakesWhatItTakes(*s, link->needStr)) continue;
                if (Blocked("stock " + link->needStr + "@" + link->savestr, now)) continue;
                float d = FlatDistance(me, ShelfSpot(*link));
                if (d < best) best = d, target = link.Get();
            }
        if (target) {
            out = {"stock " + target->needStr + "@" + target->savestr, ShelfSpot(*target), 0.5f, 0.6, ShelfZone(*target)};
            return true;
        }
    }

    // 4. A station that can work: stand at it (with empty hands the stack is not set down).
    for (game::Station* s : stations) {
        if (!s->CanWork() || s->haveCooker || !s->workpos) continue;
        bool outputFull = s->outStationLink && s->outStationLink->canbepick &&
                          s->outStationLink->curcount >= std::max(1, s->outStationLink->maxcount);
        if (outputFull) continue;
        out = {"work " + s->savestr, s->workpos->GetTransform().Position(), 0.5f, 2.0, WorkZone(*s)};
        return true;
    }

    // 5. Products on an output shelf that another shelf needs: fetch them.
    if (carried < capacity) {
        for (game::Station* s : stations) {
            game::StationLink* o = s->outStationLink.Get();
            if (!o || !o->canbepick || o->curcount <= 0) continue;
            bool wanted = false;
            for (game::Station* other : stations)
                for (const auto& link : other->needStations)
                    wanted |= link && link->needStr == o->outStr && !link->Full() && !MakesWhatItTakes(*other, o->outStr);
            if (!wanted || Blocked("fetch " + o->outStr + "@" + o->savestr, now)) continue;
            // Never more than the shelves can take: a stack nobody wants cannot be set down
            // again, and full hands cannot fetch what the station lacks.
            const int room = Room(stations, o->outStr);
            if (room <= Carried(pm, o->outStr)) continue;
            out = {"fetch " + o->outStr + "@" + o->savestr, ShelfSpot(*o), 0.5f, 0.6, ShelfZone(*o)};
            out.wantCarried = std::min(capacity, carried + room - Carried(pm, o->outStr));
            return true;
        }
    }

    // 6. An ingredient a shelf lacks: fill the hands at its box.
    if (carried < capacity) {
        std::vector<game::FoodBox*> boxes;
        scene.FindObjectsOfType(boxes);
        game::FoodBox* bestBox = nullptr;
        float best = 1e9f;
        for (game::Station* s : stations)
            for (const auto& link : s->needStations) {
                if (!link || link->Full()) continue;
                if (Room(stations, link->needStr) <= Carried(pm, link->needStr)) continue;
                for (game::FoodBox* b : boxes) {
                    if (game::NameOf(b->type) != link->needStr) continue;
                    if (Blocked("take " + link->needStr, now)) continue;
                    float d = FlatDistance(me, b->GetTransform().Position()) + static_cast<float>(link->curcount);
                    if (d < best) best = d, bestBox = b;
                }
            }
        if (bestBox) {
            double stand = 0.15 * (capacity - carried) + 0.3;
            const std::string item(game::NameOf(bestBox->type));
            out = {"take " + item, bestBox->GetTransform().Position(), 0.4f, stand, ZoneOf(bestBox->GetObject())};
            out.wantCarried = std::min(capacity, carried + Room(stations, item) - Carried(pm, item));
            out.box = bestBox->Id();
            return true;
        }
    }

    // 7. Hands full of what nobody wants right now: wait by the first station.
    if (!stations.empty() && stations.front()->workpos) {
        out = {"wait", stations.front()->workpos->GetTransform().Position() + glm::vec3(1.5f, 0, 1.5f), 0.5f, 1.0, {}};
        return true;
    }
    return false;
}

Autoplay::SeenPanel& Autoplay::Seen(engine::ObjectId upgrade) {
    for (SeenPanel& p : seen)
        if (p.upgrade == upgrade) return p;
    seen.push_back({upgrade, {}, {}, -1.0});
    return seen.back();
}

bool Autoplay::ThinkUpgrade(engine::Scene& scene, std::int64_t money, std::int64_t reserve, Job& out) {
    using Kind = game::Upgrade::升级类型;
    std::vector<game::Upgrade*> zones;
    scene.FindObjectsOfType(zones);
    const double now = scene.Time();
    game::UnlockSort* sequence = game::UnlockSort::instance.Get();
    const bool emptyKitchen = sequence && sequence->大厨空位();
    game::Upgrade* bestZone = nullptr;
    int bestRow = -1;
    std::int64_t bestPrice = std::numeric_limits<std::int64_t>::max();
    bool bestIsHire = false;
    for (game::Upgrade* z : zones) {
        if (!z->面板) continue;
        if (z->类型选择 == Kind::厨师升级) {
            // A chef panel only pays off for a station someone works at.
            auto* station = z->GetObject().GetComponentInParent<game::Station>();
            if (!station || !station->haveCooker) continue;
        }
        const std::string where = z->GetObject().Name() + "#" + std::to_string(z->Id().index);
        SeenPanel& sp = Seen(z->Id());
        if (sp.seenAt < 0) {
            // Never looked: worth a walk once there is money to spend.
            if (money >= 50 && !Blocked("look " + where, now) && !bestZone) bestZone = z, bestRow = -1;
            continue;
        }
        for (std::size_t r = 0; r < sp.prices.size() && r < sp.rows.size(); ++r) {
            const std::int64_t price = sp.prices[r];
            if (price <= 0 || price > money) continue;
            const std::string& row = sp.rows[r];
            if (Blocked("upgrade " + row + "@" + where, now)) continue;
            bool hire = row == "雇用厨师";
            if (row == "雇用切菜工") continue;  // nobody cuts for it
            if (hire && (!emptyKitchen || z->类型选择 != Kind::雇佣面板)) continue;
            if (!hire && price > money - reserve) continue;
            // A hire frees the player and opens the next chef place: before any other upgrade.
            bool better = (hire && !bestIsHire) || (hire == bestIsHire && price < bestPrice) || bestRow < 0;
            if (!better) continue;
            bestZone = z, bestRow = static_cast<int>(r), bestPrice = price, bestIsHire = hire;
        }
    }
    if (!bestZone) return false;
    const std::string where = bestZone->GetObject().Name() + "#" + std::to_string(bestZone->Id().index);
    const SeenPanel& sp = Seen(bestZone->Id());
    out = {bestRow < 0 ? "look " + where : "upgrade " + sp.rows[static_cast<std::size_t>(bestRow)] + "@" + where,
           bestZone->GetTransform().Position(), 0.3f, 0.8, ZoneOf(bestZone->GetObject())};
    out.upgrade = bestZone->Id();
    out.row = bestRow;
    return true;
}

void Autoplay::AtUpgradeZone(engine::Scene& scene) {
    auto* zone = static_cast<game::Upgrade*>(engine::Object::Resolve(job.upgrade));
    if (!zone) return;
    engine::GameObject* panel = zone->面板.Get();
    if (!panel || !panel->ActiveInHierarchy()) return;
    game::UpgradeUI* ui = panel->GetComponent<game::UpgradeUI>();
    if (!ui) return;
    // What the open panel shows: a row at its top reads "--".
    SeenPanel& sp = Seen(job.upgrade);
    sp.rows = ui->eventStr;
    sp.prices.assign(ui->eventStr.size(), 0);
    for (std::size_t r = 0; r < sp.prices.size() && r < ui->curNeed.size(); ++r) {
        const engine::UIText* text = r < ui->needMoneyText.size() ? ui->needMoneyText[r].Get() : nullptr;
        bool atTop = !text || text->text == game::UpgradeUI::kNoPrice;
        sp.prices[r] = atTop ? 0 : ui->curNeed[r];
    }
    sp.seenAt = scene.Time();
    if (job.row < 0 || job.clicked || static_cast<std::size_t>(job.row) >= ui->needMoneyText.size()) return;
    engine::UIText* price = ui->needMoneyText[static_cast<std::size_t>(job.row)].Get();
    engine::Transform* badge = price ? price->GetTransform().Parent() : nullptr;
    engine::UIButton* button = badge ? badge->GetObject().GetComponentInChildren<engine::UIButton>() : nullptr;
    if (!button) return;
    // Click where the button is drawn, as a finger would.
    auto& uiSystem = scene.System<engine::UISystem>();
    drawList.clear();
    uiSystem.CollectDrawList(drawList);
    for (const engine::UIDrawItem& item : drawList) {
        glm::vec4 c = item.localToScreen * glm::vec4(item.rect.Center(), 0.0f, 1.0f);
        glm::vec2 pixel(c.x, c.y);
        if (uiSystem.ButtonAt(pixel) != button) continue;
        runtime->Service<engine::InputService>().QueueClick(pixel);
        job.clicked = true;
        return;
    }
}

void Autoplay::Steer(engine::Scene& scene, const glm::vec3& from, const glm::vec3& to) {
    auto& input = runtime->Service<engine::InputService>();
    glm::vec3 goal = to;
    if (pathIndex < path.size()) {
        goal = path[pathIndex];
        if (FlatDistance(from, goal) < 0.3f && pathIndex + 1 < path.size()) goal = path[++pathIndex];
    }
    glm::vec3 dir = Flat(goal - from);
    if (glm::dot(dir, dir) < 1e-6f) {
        input.Release();
        return;
    }
    dir = glm::normalize(dir);
    // The stick is camera-relative: forward is the camera's flattened forward.
    glm::vec3 f(0, 0, 1), r(1, 0, 0);
    if (engine::Camera* cam = engine::Camera::Main(scene)) {
        glm::vec3 cf = Flat(cam->GetTransform().Forward()), cr = Flat(cam->GetTransform().Right());
        if (glm::dot(cf, cf) > 1e-6f) f = glm::normalize(cf);
        if (glm::dot(cr, cr) > 1e-6f) r = glm::normalize(cr);
    }
    input.SetStick({glm::dot(dir, r), glm::dot(dir, f)});
}

bool Autoplay::Blocked(const std::string& name, double now) const {
    for (const auto& [n, until] : blocked)
        if (n == name && now < until) return true;
    return false;
}

void Autoplay::Block(const std::string& name, double now, double seconds) {
    blocked.erase(std::remove_if(blocked.begin(), blocked.end(),
                                 [&](const auto& b) { return b.first == name || b.second <= now; }),
                  blocked.end());
    blocked.emplace_back(name, now + seconds);
}

bool Autoplay::Arrived(engine::Scene& scene, const glm::vec3& me) {
    if (FlatDistance(me, job.target) <= job.reach) return true;
    auto* zone = static_cast<engine::Collider*>(engine::Object::Resolve(job.zone));
    if (!zone) return false;
    auto* physics = scene.FindSystem<engine::PhysicsWorld>();
    if (!physics) return false;
    physics->OverlapSphere(me + glm::vec3(0, 0.5f, 0), 0.25f, overlaps, true);
    return std::find(overlaps.begin(), overlaps.end(), zone) != overlaps.end();
}

bool Autoplay::AtJobBox(const game::PickManager* pm) const {
    if (!job.box.IsValid()) return true;
    return pm && pm->foodBox.Get() && pm->foodBox->Id() == job.box;
}

void Autoplay::BeforeFrame() {
    static const bool trace = std::getenv("SUSHIYA_AUTOPLAY_TRACE") != nullptr;
    engine::Scene* scene = runtime->CurrentScene();
    auto& input = runtime->Service<engine::InputService>();
    if (!scene) return;
    if (loadCount != runtime->SceneLoadCount()) {
        loadCount = runtime->SceneLoadCount();
        hasJob = false;
        seen.clear();
        blocked.clear();
        input.Release();
    }
    game::PlayerController* pc = game::PlayerController::instance.Get();
    if (!pc) {
        input.Release();
        return;
    }
    const double now = scene->Time();
    const glm::vec3 me = pc->GetTransform().Position();

    if (!hasJob || now >= nextThink) {
        Job next;
        bool found = Think(*scene, next);
        bool same = hasJob && found && next.name == job.name && FlatDistance(next.target, job.target) < 0.2f;
        if (!found) {
            hasJob = false;
            doing = "idle";
            input.Release();
            nextThink = now + 0.5;
            return;
        }
        if (!same) {
            if (trace) std::fprintf(stderr, "autoplay %.2f: %s\n", now, next.name.c_str());
            job = next;
            hasJob = true;
            doing = job.name;
            standingSince = -1.0;
            jobStarted = now;
            path.clear();
            pathIndex = 0;
            if (auto* nav = scene->FindSystem<engine::NavSystem>(); nav && nav->HasMesh()) {
                engine::NavPath p = nav->World().Mesh()->FindPath(me, job.target, 2.0f);
                path = p.corners;
            }
        }
        nextThink = now + 0.25;
    }

    game::SaveManager* save = game::SaveManager::instance.Get();
    game::PickManager* pm = pc->pickManager.Get();
    // Where two boxes' zones overlap, standing still fills the hands from the one the
    // player's own zone last touched: a stack of the neighbour's item would be one no
    // shelf takes. Walk on until the box is the wanted one.
    if (Arrived(*scene, me) && AtJobBox(pm)) {
        input.Release();
        if (job.upgrade.IsValid()) AtUpgradeZone(*scene);
        if (job.wantCarried >= 0 && pm && std::max(CarriedCount(*pm), pm->currentCount) + (pm->inloading ? 1 : 0) >= job.wantCarried) {
            nextThink = now;
            standingSince = -1.0;
            hasJob = false;
            return;
        }
        if (standingSince < 0) {
            standingSince = now;
            carriedAtArrival = pm ? CarriedCount(*pm) : -1;
            moneyAtArrival = save ? save->MyMoney() : 0;
        }
        // Stand out the job, then think afresh (standing longer is harmless).
        if (now - standingSince >= job.standFor) {
            // A job that changed nothing while stood out is left alone for a while,
            // so one stubborn shelf or pad cannot hold the whole game up.
            int carriedNow = pm ? CarriedCount(*pm) : -1;
            long long moneyNow = save ? save->MyMoney() : 0;
            bool moves = job.name.rfind("stock", 0) == 0 || job.name.rfind("take", 0) == 0 || job.name.rfind("fetch", 0) == 0;
            bool pays = job.name.rfind("pay", 0) == 0 || job.name.rfind("collect", 0) == 0 ||
                        (job.row >= 0 && job.upgrade.IsValid());
            if ((moves && carriedNow == carriedAtArrival) || (pays && moneyNow == moneyAtArrival) ||
                (job.upgrade.IsValid() && job.row < 0 && Seen(job.upgrade).seenAt < 0))
                Block(job.name, now, 30.0);
            nextThink = now;
            standingSince = -1.0;
            hasJob = false;
        }
        return;
    }
    // A job that cannot be reached is dropped after a while.
    if (now - jobStarted > 20.0) {
        Block(job.name, now, 30.0);
        hasJob = false;
        input.Release();
        return;
    }
    Steer(*scene, me, job.target);
}

}  // namespace app
