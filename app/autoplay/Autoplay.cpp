#include "app/autoplay/Autoplay.h"

#include <algorithm>
#include <chrono>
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
#include "engine/scene/Scene.h"
#include "engine/ui/UIGraphic.h"
#include "engine/ui/UISystem.h"
#include "game/view/GameView.h"

namespace app {

namespace {

// SUSHIYA_AUTOPLAY_TRACE=1 prints each new job, walk grid and stuck walk.
bool Tracing() {
    static const bool trace = std::getenv("SUSHIYA_AUTOPLAY_TRACE") != nullptr;
    return trace;
}

glm::vec3 Flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }
float FlatDistance(glm::vec3 a, glm::vec3 b) { return glm::length(Flat(a - b)); }

using game::view::Shelf;
using StationView = game::view::Station;

// The player's body on the walk grid: its capsule's radius and a margin, so a walk
// between two corners does not scrape what it passes.
constexpr float kBodyRadius = 0.45f;
// How near a set-down pile the player comes before walking into it takes it back.
constexpr float kPileReach = 1.4f;
// Walking this little in this long is being stuck against something.
constexpr float kStuckDistance = 0.3f;
constexpr double kStuckSeconds = 1.5;

// Free places on every shelf that takes this item.
int Room(const std::vector<StationView>& stations, const std::string& item) {
    int room = 0;
    for (const StationView& s : stations)
        if (!s.MakesWhatItTakes(item))
            for (const Shelf& link : s.inputs)
                if (link.item == item) room += std::max(0, link.capacity - link.count);
    return room;
}

}  // namespace

const char* Autoplay::KindWord(JobKind kind) {
    switch (kind) {
        case JobKind::Pay: return "pay";
        case JobKind::Collect: return "collect";
        case JobKind::Look: return "look";
        case JobKind::Upgrade: return "upgrade";
        case JobKind::Stock: return "stock";
        case JobKind::Unload: return "unload";
        case JobKind::Work: return "work";
        case JobKind::Fetch: return "fetch";
        case JobKind::Take: return "take";
        case JobKind::Wait: return "wait";
    }
    return "";
}

bool Autoplay::Think(engine::Scene& scene, Job& out) {
    const game::view::GameView view(scene);
    const std::optional<game::view::Player> player = view.PlayerNow();
    if (!player || !player->complete) return false;
    if (player->frozen) return false;  // the lift has the player
    const glm::vec3 me = player->at;
    const std::int64_t money = view.Money();
    const int carried = player->carried;
    const int capacity = player->capacity;

    const std::vector<StationView> stations = view.Stations();

    // 1. A pad we can pay off now: standing on it is the whole job.
    std::size_t allPads = 0;
    const std::vector<game::view::Pad> pads = view.Pads(&allPads);
    // A shelf whose ingredient nothing supplies yet (no box of it, no station making it)
    // would stop its station, and with it the income that pays for the supplier: such a
    // shelf waits until a station makes its ingredient.
    const std::vector<std::pair<std::string, std::string>> shelfPads = view.ShelfPadItems();
    auto waits = [&](const game::view::Pad& p) {
        for (const auto& [name, item] : shelfPads) {
            if (name != p.name) continue;
            if (view.HasBoxFor(item)) return false;
            for (const StationView& s : stations)
                if (s.output && s.output->item == item) return false;
            return true;
        }
        return false;
    };
    // Only chef stations earn (their dishes are sold): until the level has one, no other
    // pad may take the money the cheapest chef station needs.
    bool earning = false;
    for (const StationView& s : stations) earning |= s.output && !s.output->pickable;
    std::int64_t chefPrice = -1;
    std::string chefPadName;
    if (!earning) {
        const std::vector<std::string> chefPads = view.ChefStationPads();
        for (const game::view::Pad& p : pads)
            if (std::find(chefPads.begin(), chefPads.end(), p.name) != chefPads.end() && (chefPrice < 0 || p.left < chefPrice))
                chefPrice = p.left;
        for (const game::view::Pad& p : pads)
            if (p.left == chefPrice && std::find(chefPads.begin(), chefPads.end(), p.name) != chefPads.end()) {
                chefPadName = p.name;
                break;
            }
    }
    auto starves = [&](const game::view::Pad& p) {
        return chefPrice >= 0 && p.name != chefPadName && money - p.left < chefPrice;
    };
    std::vector<const game::view::Pad*> offered;
    keepOff.clear();
    for (const game::view::Pad& p : pads) {
        if (!waits(p) && !starves(p))
            offered.push_back(&p);
        else if (p.zone.IsValid())
            keepOff.emplace_back(p.zone, p.at);
    }
    const game::view::Pad* bestPad = nullptr;
    std::int64_t bestLeft = std::numeric_limits<std::int64_t>::max();
    for (const game::view::Pad* pp : offered) {
        const game::view::Pad& p = *pp;
        if (stayOnLevel && p.lift) continue;
        std::int64_t left = p.left;
        if (left <= 0 || left > money) continue;
        // The lift last: finish what the level offers first when it is cheap to.
        if (p.lift && allPads > 1 && money < left * 2) continue;
        if (left < bestLeft) bestLeft = left, bestPad = &p;
    }
    const double now = scene.Time();
    if (bestPad && Blocked("pay " + bestPad->name, now)) bestPad = nullptr;
    if (bestPad && carried == 0) {
        out = {JobKind::Pay, bestPad->name, bestPad->at, 0.4f, 0.3, bestPad->zone};
        return true;
    }

    // 2. Bills waiting on a table.
    const std::vector<game::view::Table> desks = view.Tables();
    const game::view::Table* richest = nullptr;
    for (const game::view::Table& d : desks) {
        // A bill that fell where no one can reach is left there.
        if (Blocked("collect desk" + std::to_string(d.index), now)) continue;
        if (d.bills > 0 && d.top && (!richest || d.bills > richest->bills)) richest = &d;
    }
    if (richest && (carried == 0 || richest->bills >= 5)) {
        out = {JobKind::Collect, "desk" + std::to_string(richest->index), *richest->top, 0.5f, 0.4, {}};
        return true;
    }

    // 2b. An upgrade or a hire that pays off, from money the next pad does not need.
    std::int64_t reserve = std::numeric_limits<std::int64_t>::max();
    for (const game::view::Pad* p : offered) reserve = std::min<std::int64_t>(reserve, std::max<std::int64_t>(0, p->left));
    if (reserve == std::numeric_limits<std::int64_t>::max()) reserve = 0;
    if (carried == 0 && ThinkUpgrade(scene, money, reserve, out)) return true;

    // 3. Carrying something a shelf wants: put it there.
    if (carried > 0) {
        const Shelf* target = nullptr;
        float best = 1e9f;
        for (const StationView& s : stations)
            for (const Shelf& link : s.inputs) {
                if (link.Full() || player->Carrying(link.item) == 0 || s.MakesWhatItTakes(link.item)) continue;
                if (Blocked("stock " + link.item + "@" + link.key, now)) continue;
                float d = FlatDistance(me, link.spot);
                if (d < best) best = d, target = &link;
            }
        if (target) {
            out = {JobKind::Stock, target->item + "@" + target->key, target->spot, 0.5f, 0.6, target->zone};
            return true;
        }
    }

    // 3b. Hands full of what no shelf takes while a shelf lacks something: no box gives
    // more, so set them down at a station (the game takes such a stack off the hands there).
    if (carried >= capacity) {
        bool wanted = false, lacking = false;
        for (const std::string& item : player->items) wanted |= Room(stations, item) > 0;
        for (const StationView& s : stations)
            for (const Shelf& link : s.inputs) lacking |= !link.Full() && !s.MakesWhatItTakes(link.item);
        const StationView* nearest = nullptr;
        float best = 1e9f;
        if (!wanted && lacking)
            for (const StationView& s : stations) {
                if (!s.workSpot || Blocked("unload " + s.name, now)) continue;
                const float d = FlatDistance(me, *s.workSpot);
                if (d < best) best = d, nearest = &s;
            }
        if (nearest) {
            out = {JobKind::Unload, nearest->name, *nearest->workSpot, 0.5f, 0.8, nearest->workZone};
            return true;
        }
    }

    // 4. A station that can work: stand at it (working sets the carried stack down).
    for (const StationView& s : stations) {
        if (!s.canWork || s.hasWorker || !s.workSpot) continue;
        if (Blocked("work " + s.name, now)) continue;
        bool outputFull = s.output && s.output->pickable && s.output->count >= std::max(1, s.output->capacity);
        if (outputFull) continue;
        out = {JobKind::Work, s.name, *s.workSpot, 0.5f, 2.0, s.workZone};
        return true;
    }

    // 5. Products on an output shelf that another shelf needs: fetch them.
    if (carried < capacity) {
        for (const StationView& s : stations) {
            if (!s.output || !s.output->pickable || s.output->count <= 0) continue;
            const Shelf& o = *s.output;
            bool wanted = false;
            for (const StationView& other : stations)
                for (const Shelf& link : other.inputs)
                    wanted |= link.item == o.item && !link.Full() && !other.MakesWhatItTakes(o.item);
            if (!wanted || Blocked("fetch " + o.item + "@" + o.key, now)) continue;
            // Never more than the shelves can take: a stack nobody wants cannot be set down
            // again, and full hands cannot fetch what the station lacks.
            const int room = Room(stations, o.item);
            if (room <= player->Carrying(o.item)) continue;
            out = {JobKind::Fetch, o.item + "@" + o.key, o.spot, 0.5f, 0.6, o.zone};
            out.wantCarried = std::min(capacity, carried + room - player->Carrying(o.item));
            return true;
        }
    }

    // 6. An ingredient a shelf lacks: fill the hands at its box.
    const std::vector<game::view::Box> boxes = view.Boxes();
    // What the hands hold of an item, the one a box is handing over included.
    auto inHand = [&](const std::string& item) {
        int n = player->Carrying(item);
        if (player->loading)
            for (const game::view::Box& b : boxes)
                if (b.id == player->box && b.item == item) ++n;
        return n;
    };
    if (carried + (player->loading ? 1 : 0) < capacity) {
        const game::view::Box* bestBox = nullptr;
        float best = 1e9f;
        for (const StationView& s : stations)
            for (const Shelf& link : s.inputs) {
                if (link.Full()) continue;
                if (Room(stations, link.item) <= inHand(link.item)) continue;
                for (const game::view::Box& b : boxes) {
                    if (b.item != link.item) continue;
                    if (Blocked("take " + link.item, now)) continue;
                    float d = FlatDistance(me, b.at) + static_cast<float>(link.count);
                    if (d < best) best = d, bestBox = &b;
                }
            }
        if (bestBox) {
            double stand = 0.15 * (capacity - carried) + 0.3;
            const std::string& item = bestBox->item;
            out = {JobKind::Take, item, view.BoxFront(bestBox->id).value_or(bestBox->at), 0.4f, stand, bestBox->zone};
            out.wantCarried = std::min(capacity, carried + Room(stations, item) - player->Carrying(item));
            out.box = bestBox->id;
            return true;
        }
    }

    // 7. Hands full of what nobody wants right now: wait by the first station.
    if (!stations.empty() && stations.front().workSpot) {
        out = {JobKind::Wait, "", *stations.front().workSpot + glm::vec3(1.5f, 0, 1.5f), 0.5f, 1.0, {}};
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
    using Kind = game::view::UpgradeZone::Kind;
    const game::view::GameView view(scene);
    const std::vector<game::view::UpgradeZone> zones = view.UpgradeZones();
    const double now = scene.Time();
    const bool emptyKitchen = view.ChefPlaceFree();
    const game::view::UpgradeZone* bestZone = nullptr;
    int bestRow = -1;
    std::int64_t bestPrice = std::numeric_limits<std::int64_t>::max();
    bool bestIsHire = false;
    for (const game::view::UpgradeZone& z : zones) {
        if (!z.hasPanel) continue;
        // A chef panel only pays off for a station someone works at.
        if (z.kind == Kind::Chef && !z.stationHasWorker) continue;
        const std::string& where = z.name;
        SeenPanel& sp = Seen(z.id);
        if (sp.seenAt < 0) {
            // Never looked: worth a walk once there is money to spend.
            if (money >= 50 && !Blocked("look " + where, now) && !bestZone) bestZone = &z, bestRow = -1;
            continue;
        }
        for (std::size_t r = 0; r < sp.prices.size() && r < sp.rows.size(); ++r) {
            const std::int64_t price = sp.prices[r];
            if (price <= 0 || price > money) continue;
            const std::string& row = sp.rows[r];
            if (Blocked("upgrade " + row + "@" + where, now)) continue;
            bool hire = row == "雇用厨师";
            if (row == "雇用切菜工") continue;  // nobody cuts for it
            if (hire && (!emptyKitchen || z.kind != Kind::Hire)) continue;
            if (!hire && price > money - reserve) continue;
            // A hire frees the player and opens the next chef place: before any other upgrade.
            bool better = (hire && !bestIsHire) || (hire == bestIsHire && price < bestPrice) || bestRow < 0;
            if (!better) continue;
            bestZone = &z, bestRow = static_cast<int>(r), bestPrice = price, bestIsHire = hire;
        }
    }
    if (!bestZone) return false;
    const SeenPanel& sp = Seen(bestZone->id);
    if (bestRow < 0)
        out = {JobKind::Look, bestZone->name, bestZone->at, 0.3f, 0.8, bestZone->zone};
    else
        out = {JobKind::Upgrade, sp.rows[static_cast<std::size_t>(bestRow)] + "@" + bestZone->name, bestZone->at, 0.3f,
               0.8, bestZone->zone};
    out.upgrade = bestZone->id;
    out.row = bestRow;
    return true;
}

void Autoplay::AtUpgradeZone(engine::Scene& scene) {
    const std::optional<game::view::Panel> panel = game::view::GameView(scene).OpenPanel(job.upgrade);
    if (!panel) return;
    // What the open panel shows: a row at its top has no price.
    SeenPanel& sp = Seen(job.upgrade);
    sp.rows = panel->rows;
    sp.prices = panel->prices;
    sp.seenAt = scene.Time();
    if (job.row < 0 || job.clicked || static_cast<std::size_t>(job.row) >= panel->buttons.size()) return;
    const engine::UIButton* button = panel->buttons[static_cast<std::size_t>(job.row)];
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

std::optional<glm::vec3> Autoplay::OnKeptOffPad(engine::Scene& scene, const glm::vec3& me) {
    if (keepOff.empty()) return std::nullopt;
    auto* physics = scene.FindSystem<engine::PhysicsWorld>();
    if (!physics) return std::nullopt;
    // Wide enough for the player's own trigger, which touches pads before the body does.
    physics->OverlapSphere(me + glm::vec3(0, 0.9f, 0), 0.95f, overlaps, true);
    for (const engine::Collider* c : overlaps)
        for (const auto& [zone, at] : keepOff)
            if (zone == c->Id()) return at;
    return std::nullopt;
}

bool Autoplay::AtJobBox(const game::view::Player& player) const {
    if (!job.box.IsValid()) return true;
    return player.hasStack && player.box.IsValid() && player.box == job.box;
}

void Autoplay::BeforeFrame() {
    const bool trace = Tracing();
    engine::Scene* scene = runtime->CurrentScene();
    auto& input = runtime->Service<engine::InputService>();
    if (!scene) return;
    if (loadCount != runtime->SceneLoadCount()) {
        loadCount = runtime->SceneLoadCount();
        hasJob = false;
        seen.clear();
        blocked.clear();
        gridParts.clear();
        grid = WalkGrid();
        input.Release();
    }
    const game::view::GameView view(*scene);
    std::optional<game::view::Player> player = view.PlayerNow();
    if (!player) {
        input.Release();
        return;
    }
    const double now = scene->Time();
    const glm::vec3 me = player->at;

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
            if (trace)
                std::fprintf(stderr, "autoplay %.2f: %s (from %.1f, %.1f to %.1f, %.1f, carrying %d)\n", now,
                             next.name.c_str(), me.x, me.z, next.target.x, next.target.z, player->carried);
            job = next;
            hasJob = true;
            doing = job.name;
            standingSince = -1.0;
            jobStarted = now;
            progressFrom = me;
            progressSince = now;
            stuckCount = 0;
            PlanWalk(*scene, me, false);
        }
        nextThink = now + 0.25;
    }

    const bool hands = player->hasStack;
    // Where two boxes' zones overlap, standing still fills the hands from the one the
    // player's own zone last touched: a stack of the neighbour's item would be one no
    // shelf takes. Walk on until the box is the wanted one.
    if (Arrived(*scene, me) && AtJobBox(*player)) {
        // Standing still on a pad pays it: never where a pad that must wait would be paid.
        // Stand farther from it (in reach of what the job stands for, as a rule), else leave the job.
        if (const std::optional<glm::vec3> pad = job.kind != JobKind::Pay ? OnKeptOffPad(*scene, me) : std::nullopt) {
            glm::vec3 away = Flat(job.target - *pad);
            if (glm::dot(away, away) < 1e-4f) away = Flat(me - *pad);
            if (trace)
                std::fprintf(stderr, "autoplay %.2f: %s at (%.1f, %.1f) would pay the pad at (%.1f, %.1f)\n", now,
                             job.name.c_str(), me.x, me.z, pad->x, pad->z);
            if (++job.shifted > 2 || glm::dot(away, away) < 1e-4f) {
                Block(job.name, now, 30.0);
                hasJob = false;
                nextThink = now;
                return;
            }
            job.target += glm::normalize(away) * 0.5f;
            job.zone = {};
            job.reach = 0.25f;
            PlanWalk(*scene, me, false);
            Steer(*scene, me, job.target);
            return;
        }
        input.Release();
        if (job.upgrade.IsValid()) AtUpgradeZone(*scene);
        if (job.wantCarried >= 0 && hands &&
            std::max(player->carried, player->stackCount) + (player->loading ? 1 : 0) >= job.wantCarried) {
            nextThink = now;
            standingSince = -1.0;
            hasJob = false;
            return;
        }
        if (standingSince < 0) {
            standingSince = now;
            carriedAtArrival = hands ? player->carried : -1;
            moneyAtArrival = view.Money();
        }
        // Stand out the job, then think afresh (standing longer is harmless).
        if (now - standingSince >= job.standFor) {
            // A job that changed nothing while stood out is left alone for a while,
            // so one stubborn shelf or pad cannot hold the whole game up.
            int carriedNow = hands ? player->carried : -1;
            long long moneyNow = view.Money();
            bool moves = job.kind == JobKind::Stock || job.kind == JobKind::Take || job.kind == JobKind::Fetch ||
                         job.kind == JobKind::Unload;
            bool pays = job.kind == JobKind::Pay || job.kind == JobKind::Collect || (job.row >= 0 && job.upgrade.IsValid());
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
    // Pressed against something the walk grid did not know of: look again and walk
    // round it; stuck again, leave the job for a while.
    if (now - progressSince >= kStuckSeconds) {
        if (FlatDistance(me, progressFrom) < kStuckDistance) {
            if (trace) std::fprintf(stderr, "autoplay %.2f: stuck at (%.2f, %.2f) on %s\n", now, me.x, me.z, job.name.c_str());
            if (++stuckCount >= 3) {
                Block(job.name, now, 30.0);
                hasJob = false;
                nextThink = now;
                return;
            }
            PlanWalk(*scene, me, true);
        }
        progressFrom = me;
        progressSince = now;
    }
    Steer(*scene, me, job.target);
}

void Autoplay::PlanWalk(engine::Scene& scene, const glm::vec3& me, bool fresh) {
    path.clear();
    pathIndex = 0;
    const game::view::GameView view(scene);
    // The part of the level the player works in: every place a job leads to.
    glm::vec2 low(me.x, me.z), high = low;
    auto add = [&](const glm::vec3& p) {
        low = glm::min(low, glm::vec2(p.x, p.z));
        high = glm::max(high, glm::vec2(p.x, p.z));
    };
    add(job.target);
    const std::vector<StationView> stations = view.Stations();
    std::size_t shelves = 0;
    for (const StationView& s : stations) {
        if (s.workSpot) add(*s.workSpot);
        for (const Shelf& link : s.inputs) add(link.spot), ++shelves;
        if (s.output) add(s.output->spot);
    }
    const std::vector<game::view::Box> boxes = view.Boxes();
    for (const game::view::Box& b : boxes) add(b.at);
    const std::vector<game::view::Pad> pads = view.Pads();
    for (const game::view::Pad& p : pads) add(p.at);
    const std::vector<game::view::Table> tables = view.Tables();
    for (const game::view::Table& t : tables)
        if (t.top) add(*t.top);
    const std::vector<game::view::UpgradeZone> zones = view.UpgradeZones();
    for (const game::view::UpgradeZone& z : zones) add(z.at);
    // Stations, shelves, boxes, pads and the stairs bring solids as the level grows.
    std::vector<std::size_t> parts{stations.size(), shelves, boxes.size(), pads.size(), tables.size(), zones.size()};
    if (auto* physics = scene.FindSystem<engine::PhysicsWorld>();
        physics && (fresh || parts != gridParts || !grid.Covers(low - glm::vec2(0.5f), high + glm::vec2(0.5f)))) {
        const auto started = std::chrono::steady_clock::now();
        grid.Build(*physics, low - glm::vec2(2.5f), high + glm::vec2(2.5f), kBodyRadius);
        gridParts = std::move(parts);
        if (Tracing())
            std::fprintf(stderr, "autoplay %.2f: walk grid over (%.1f, %.1f)-(%.1f, %.1f) built in %.1f ms\n", scene.Time(),
                         low.x, low.y, high.x, high.y,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    if (grid.Built() && grid.FindPath(me, job.target, view.Piles(), kPileReach, path)) return;
    // No way through free cells (the grid may be out of date): the navigation mesh's.
    if (auto* nav = scene.FindSystem<engine::NavSystem>(); nav && nav->HasMesh())
        path = nav->World().Mesh()->FindPath(me, job.target, 2.0f).corners;
}

}  // namespace app
