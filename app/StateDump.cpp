/*
 * Builds a JSON picture of the running game and writes it to a file. VisibleState takes one
 * LevelState from StateOf and copies it section by section, with small helpers for enum names,
 * vectors, shelves and optional ids. The keys and strings are an interface: the progress lines in
 * Session.cpp read some of them back, so renaming one breaks that code at run time, not at compile
 * time. WriteVisibleState saves the same picture and reports failures on stderr.
 */
#include "app/StateDump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "game/view/LevelState.h"

namespace app {

using nlohmann::json;

namespace {

json Vec(const glm::vec3& v) { return json::array({v.x, v.y, v.z}); }

// The switch has no default, so compilers that warn about unhandled enumerators can point at a
// phase added later. The final return covers values outside the enum.
const char* PhaseName(game::view::CustomerState::Phase phase) {
    using P = game::view::CustomerState::Phase;
    switch (phase) {
    case P::Standing: return "standing";
    case P::Walking: return "walking";
    case P::Leaving: return "leaving";
    case P::WaitingOffScreen: return "waiting_off_screen";
    }
    return "unknown";
}

const char* PadKind(game::view::PadState::Kind kind) {
    using K = game::view::PadState::Kind;
    switch (kind) {
    case K::Lift: return "lift";
    case K::Table: return "table";
    case K::Shelf: return "shelf";
    case K::Station: return "station";
    }
    return "unknown";
}

const char* TableOpen(game::view::TableState::Open open) {
    using O = game::view::TableState::Open;
    switch (open) {
    // RunWatch::Continue counts the tables whose state equals this exact string; a different word
    // would make its count zero without any error.
    case O::Open: return "open";
    case O::Offered: return "offered";
    case O::Closed: return "closed";
    }
    return "unknown";
}

json Shelf(const game::view::ShelfState& shelf) {
    json j;
    j["item"] = shelf.item;
    j["count"] = shelf.count;
    // The key is left out when the shelf has no capacity, so readers must test for it rather than
    // expect null.
    if (shelf.capacity) j["capacity"] = *shelf.capacity;
    return j;
}

// A missing id becomes null instead of being dropped, so lists built from it keep their length and
// order.
json Id(const std::optional<std::size_t>& id) { return id ? json(*id) : json(nullptr); }

}  // namespace

// Also works with no scene loaded: frame and time are then 0, and StateOf receives the null
// pointer.
json VisibleState(engine::Runtime& runtime) {
    json state;
    engine::Scene* scene = runtime.CurrentScene();
    const game::view::LevelState level = game::view::StateOf(scene, runtime.Prefs());
    state["frame"] = scene ? scene->FrameCount() : 0;
    state["time"] = scene ? scene->Time() : 0.0;
    state["seed"] = runtime.Seed();
    state["level"] = level.level;
    state["scene"] = runtime.CurrentBuildIndex();

    json wallet;
    if (level.store) {
        wallet["money"] = level.store->money;
        wallet["text"] = level.store->text;
        // Starts as an object so that a store without upgrades gives {} and not null.
        json upgrades = json::object();
        for (const auto& [stat, step] : level.store->upgrades) upgrades[stat] = step;
        state["upgrades"] = upgrades;
    } else {
        // The wallet keeps both keys even without a store, because the progress line reads
        // wallet.text as a string and would throw on null. The upgrades key is absent in this
        // case.
        wallet["money"] = 0;
        wallet["text"] = "";
    }
    state["wallet"] = wallet;

    // A default json value is null, so with no player the key is still present and holds null. The
    // belts section below behaves the same way.
    json player;
    if (level.player) {
        player["position"] = Vec(level.player->position);
        player["speed"] = level.player->speed;
        json carrying = json::array();
        for (const std::string& item : level.player->carrying) carrying.push_back(item);
        player["carrying"] = carrying;
        player["working"] = level.player->working;
        player["capacity"] = level.player->capacity;
    }
    state["player"] = player;

    // Made an array from the start: an empty level then gives [], where a plain json would stay
    // null. The other lists here do likewise.
    json stations = json::array();
    for (const auto& s : level.stations) {
        json j;
        j["savestr"] = s.savestr;
        json inputs = json::array();
        for (const auto& shelf : s.inputs) inputs.push_back(Shelf(shelf));
        j["kind"] = s.cutting ? "cutting" : "assembling";
        j["inputs"] = inputs;
        if (s.output) {
            j["output"] = Shelf(*s.output);
            // Repeats output.item under its own key; both output and product are absent when the
            // station has no output.
            j["product"] = s.output->item;
        }
        j["worker"] = s.worker;
        j["progress"] = s.progress;
        stations.push_back(j);
    }

    json tables = json::array();
    for (const auto& t : level.tables) {
        json j;
        j["index"] = t.index;
        j["state"] = TableOpen(t.open);
        j["saved_open"] = t.savedOpen;
        json queueIds = json::array();
        for (const auto& id : t.queue) queueIds.push_back(Id(id));
        // This is the length and queue_customers the ids, both taken from the same queue. A queue
        // of customer 3 followed by an empty id gives 2 and [3, null].
        j["queue"] = t.queue.size();
        j["queue_customers"] = queueIds;
        j["places"] = t.places;
        j["free_sign"] = t.freeSign;
        j["bills"] = t.bills;
        j["waiting_for_bills"] = t.waitingForBills;
        j["last_eater"] = Id(t.lastEater);
        j["last_eater_waiting"] = t.lastEaterWaiting;
        tables.push_back(j);
    }

    json customerList = json::array();
    for (std::size_t i = 0; i < level.customers.size(); ++i) {
        const auto& c = level.customers[i];
        json j;
        // The id is only the position in this snapshot's customer list.
        j["id"] = i;
        j["table"] = c.table ? json(*c.table) : json(nullptr);
        j["place"] = c.place;
        j["state"] = PhaseName(c.phase);
        j["visible"] = c.visible;
        j["can_eat"] = c.canEat;
        j["ate_or_gave_up"] = c.ateOrGaveUp;
        j["waited"] = c.waited;
        j["position"] = Vec(c.position);
        customerList.push_back(j);
    }

    json pads = json::array();
    for (const auto& p : level.pads) {
        json j;
        j["savestr"] = p.savestr;
        j["kind"] = PadKind(p.kind);
        j["visible"] = p.visible;
        j["price"] = p.price;
        j["paid"] = p.paid;
        j["position"] = Vec(p.position);
        pads.push_back(j);
    }

    json belts;
    if (level.belts) {
        belts["count"] = level.belts->count;
        belts["speed"] = level.belts->speed;
        belts["plates"] = level.belts->plates;
    }
    state["stations"] = stations;
    state["tables"] = tables;
    // A number, separate from customer_list, which also holds customers whose visible flag is
    // false. The progress line reads it as an int.
    state["customers"] = level.customersOnScreen;
    state["customer_list"] = customerList;
    state["pads"] = pads;
    state["belts"] = belts;

    state["systems"] = {{"hiring", level.hiring},
                        {"player_upgrade", level.playerUpgrade},
                        {"chef_upgrade", level.chefUpgrade},
                        {"stairs", level.stairs}};
    return state;
}

bool WriteVisibleState(engine::Runtime& runtime, const std::string& path) {
    // The text is complete before the file is opened, since opening empties an existing file; if
    // building it throws, the old contents remain.
    std::string text = VisibleState(runtime).dump(2) + "\n";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "sushiya: --state-json: cannot write '%s': %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // A full disk shows at the write, the flush or the close: each is checked.
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
    // Saved at once, because fclose may change errno.
    int error = errno;
    // fclose stands first in the condition so that the file is closed even after a failed write.
    // Its own error is taken only if the earlier steps succeeded, so the message names the first
    // cause.
    if (std::fclose(out) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        std::fprintf(stderr, "sushiya: --state-json: writing '%s' failed: %s\n", path.c_str(), std::strerror(error));
    return written;
}

}  // namespace app
