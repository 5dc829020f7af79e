/*
 * Turns the state of the level into the chef's next goal and the marks drawn on screen. LevelRead
 * copies what both need, so ReadGameView decides the goal and lists the marks from one reading;
 * NextGoal takes a fresh reading and runs the same GoalFrom. GoalFrom is a chain of early returns,
 * so the order of its blocks is the order of priority. StationPadWorth ranks station pads for it,
 * and FigureOnScreen projects the chef's upright box through the main camera.
 */
#include "app/window/GameView.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/camera/Camera.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/view/GameView.h"

namespace app {

namespace {

using game::view::Pad;
using game::view::Player;
using game::view::Shelf;
using game::view::Station;

float FlatDistance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

glm::vec3 Floor(glm::vec3 p) { return {p.x, 0.0f, p.z}; }

bool Holds(const std::vector<std::string>& items, std::string_view item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// What one frame reads of the level, for the goal and the marks alike.
struct LevelRead {
    std::optional<Player> player;
    bool wallet = false;
    std::int64_t money = 0;
    std::vector<Station> stations;
    /// Pads on offer only.
    std::vector<Pad> pads;
    std::vector<game::view::Table> tables;
    std::vector<game::view::Box> boxes;

    explicit LevelRead(const game::view::GameView& view)
        : player(view.PlayerNow()), wallet(view.HasWallet()), money(view.Money()), stations(view.Stations()),
          pads(view.Pads()), tables(view.Tables()), boxes(view.Boxes()) {}
};

}  // namespace

// One product that no shelf takes settles the pad as EarnsNow. Otherwise it Helps if an open shelf
// takes one of the products, or if there are none. A station making only rice, when just a locked
// shelf takes rice, is NotYet.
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
    // The box starts inside out, lo at the largest float and hi at the lowest, so the first corner
    // sets both.
    ScreenBox box{glm::vec2(std::numeric_limits<float>::max()), glm::vec2(std::numeric_limits<float>::lowest())};
    // The corners of the figure's upright box: its screen bounds, whatever the view's tilt.
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: bit 0 the x side, bit 1 feet or top, bit 2 the z side. So
        // i = 5 is the corner at foot height with +halfWidth in both x and z.
        glm::vec3 p = feet + glm::vec3(i & 1 ? halfWidth : -halfWidth, i & 2 ? height : 0.0f, i & 4 ? halfWidth : -halfWidth);
        glm::vec3 s = camera->WorldToScreenPoint(p);
        // One corner at or behind the camera empties the whole box, since its projection would not
        // bound the figure.
        if (s.z <= 0.0f) return {};
        box.lo = glm::min(box.lo, glm::vec2(s));
        box.hi = glm::max(box.hi, glm::vec2(s));
    }
    return box;
}

namespace {

Goal GoalFrom(const LevelRead& level) {
    const std::optional<Player>& player = level.player;
    if (!player || !level.wallet || player->frozen) return {};
    const glm::vec3 me = player->at;
    const std::int64_t money = level.money;
    const int carried = player->hasStack ? player->carried : 0;

    // What the shelves take: the open ones now, and every one a station has or will have.
    const std::vector<Station>& stations = level.stations;
    std::vector<std::string> takenNow, takenAnywhere;
    for (const Station& s : stations) {
        // The needs of an inactive station are left out here; they can still come in through a
        // station pad below.
        if (!s.active) continue;
        for (const Shelf& shelf : s.inputs)
            if (shelf.active) takenNow.push_back(shelf.item);
        takenAnywhere.insert(takenAnywhere.end(), s.needs.begin(), s.needs.end());
    }
    for (const Pad& p : level.pads)
        if (p.kind == Pad::Kind::Station) takenAnywhere.insert(takenAnywhere.end(), p.needs.begin(), p.needs.end());

    // A pad he can pay now: what earns first, then the cheapest; the lift only when nothing
    // else is left to buy. A station that only feeds shelves not open yet earns nothing
    // until one is bought, so it is never the goal.
    const Pad* pad = nullptr;
    PadWorth padWorth = PadWorth::NotYet;
    std::int64_t cheapest = std::numeric_limits<std::int64_t>::max();
    bool otherPads = false;
    for (const Pad& p : level.pads) otherPads |= !p.lift;
    for (const Pad& p : level.pads) {
        // One other pad on offer, even one too dear or not useful yet, rules the lift out.
        if (p.lift && otherPads) continue;
        const std::int64_t left = p.left;
        if (left <= 0 || left > money) continue;
        const PadWorth worth =
            p.kind == Pad::Kind::Station ? StationPadWorth(p.products, takenNow, takenAnywhere) : PadWorth::Helps;
        if (worth == PadWorth::NotYet) continue;
        // PadWorth is declared best first, so the smaller value wins and the price only breaks
        // ties. With 100 in the wallet, a pad that EarnsNow with 80 left beats one that Helps with
        // 20 left.
        if (!pad || worth < padWorth || (worth == padWorth && left < cheapest)) cheapest = left, pad = &p, padWorth = worth;
    }
    // While he carries something the pad is passed over and the blocks below choose the goal.
    if (pad && carried == 0) return {pad->lift ? GoalKind::Lift : GoalKind::Pad, Floor(pad->at)};

    // Bills waiting on a table.
    const game::view::Table* richest = nullptr;
    for (const game::view::Table& t : level.tables)
        if (t.bills > 0 && t.top && (!richest || t.bills > richest->bills)) richest = &t;
    if (richest) return {GoalKind::Bills, Floor(*richest->top)};

    // What he carries, to a shelf that takes it.
    if (player->hasStack && carried > 0) {
        const Shelf* best = nullptr;
        float nearest = std::numeric_limits<float>::max();
        for (const Station& s : stations)
            for (const Shelf& shelf : s.inputs) {
                if (shelf.Full() || player->Carrying(shelf.item) == 0 || s.MakesWhatItTakes(shelf.item)) continue;
                const float d = FlatDistance(me, shelf.spot);
                if (d < nearest) nearest = d, best = &shelf;
            }
        if (best) return {GoalKind::Shelf, Floor(best->spot)};
    }

    // The box of an ingredient a shelf lacks, the emptiest shelf first.
    const game::view::Box* box = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const Station& s : stations)
        for (const Shelf& shelf : s.inputs) {
            if (shelf.Full() || s.MakesWhatItTakes(shelf.item)) continue;
            for (const game::view::Box& b : level.boxes) {
                if (!b.active || b.item != shelf.item) continue;
                // Each item already on the shelf weighs as much as 4 units of distance: a box 3
                // away for a shelf holding 2 scores 11 and loses to a box 9 away for an empty
                // shelf.
                const float d = FlatDistance(me, b.at) + 4.0f * static_cast<float>(shelf.count);
                if (d < best) best = d, box = &b;
            }
        }
    // A stack limit below 1 counts as 1, so empty hands can still be sent to a box.
    if (box && (!player->hasStack || carried < std::max(1, player->stackLimit))) return {GoalKind::Box, Floor(box->at)};

    // A station with what it needs and nobody at it.
    for (const Station& s : stations)
        if (s.canWork && !s.hasWorker && s.workSpot) return {GoalKind::Work, Floor(*s.workSpot)};
    return {};
}

}  // namespace

Goal NextGoal(engine::Scene& scene) { return GoalFrom(LevelRead(game::view::GameView(scene))); }

// The chef's position keeps its last value when there is no player, so read it only when hasChef
// is set. Pass the same object on each call: it carries the kept lists and the capacity of the
// vectors.
void ReadGameView(engine::Runtime& runtime, GameView& out) {
    out.hasChef = false;
    out.chefBox = {};
    out.carried = 0;
    out.handsFull = false;
    out.standingLabel = {};
    out.goal = {};
    out.places.clear();
    out.workSpots.clear();
    out.unaffordable.clear();
    engine::Scene* scene = runtime.CurrentScene();
    if (!scene) return;
    // Build order: the loading scene, then the levels.
    out.firstLevel = runtime.CurrentBuildIndex() == 1;
    if (!out.lists) out.lists = std::make_shared<game::view::KeptLists>();
    const game::view::GameView view(*scene, *out.lists);
    const LevelRead level(view);
    if (const std::optional<Player>& player = level.player) {
        out.hasChef = true;
        out.chef = player->at;
        out.chefBox = FigureOnScreen(*scene, out.chef, kChefHeight, 0.4f);
        if (player->hasStack) {
            out.carried = player->carried;
            out.handsFull = player->handsFull;
        }
    }
    // The loop does not stop at a match, so if several pads qualify the last one gives the label.
    for (const Pad& p : level.pads)
        if (p.playerOn && p.label.IsValid()) out.standingLabel = p.label;
    out.goal = GoalFrom(level);

    // Without a wallet no price is marked. A price equal to the money counts as payable, as it
    // does for the goal.
    if (level.wallet) {
        for (const Pad& p : level.pads)
            if (p.priceText.IsValid() && p.left > level.money) out.unaffordable.push_back(p.priceText);
        for (const game::view::PriceTag& row : view.PanelPrices())
            if (row.price > level.money) out.unaffordable.push_back(row.text);
    }

    for (const game::view::Box& b : level.boxes)
        if (b.active) out.places.push_back({b.at, b.item, -1, 0});
    for (const Station& s : level.stations) {
        // An inactive station gives no marks at all; in an active one each shelf and the output
        // are still checked on their own.
        if (!s.active) continue;
        if (s.workSpot) out.workSpots.push_back(Floor(*s.workSpot));
        for (const Shelf& shelf : s.inputs)
            if (shelf.active) out.places.push_back({shelf.at, shelf.item, shelf.count, shelf.capacity});
        if (s.output && s.output->active) out.places.push_back({s.output->at, s.output->item, s.output->count, s.output->capacity});
    }
}

}  // namespace app
