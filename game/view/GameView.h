#pragma once
// A read-only look at a level as a player sees it, for the programs around
// the game (the built-in player first): where things are, what shelves hold
// and want, which pads are offered at what price, bills on tables, what the
// player carries, what an open upgrade panel shows. It copies what it reads
// into plain values, so a caller never holds a component nor writes one.
// Lists keep the scene's creation order (callers break ties by it).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Object.h"

namespace engine {
class Scene;
class UIButton;
}  // namespace engine

namespace game::view {

/// A shelf of a station: an input shelf (it wants `item`) or the output shelf (it holds `item`).
struct Shelf {
    std::string item;
    /// Store key of its count: names the shelf in messages and job names.
    std::string key;
    /// Where the player stands to touch it, and the trigger that counts as touching.
    glm::vec3 spot{0.0f};
    engine::ObjectId zone;
    int count = 0;
    int capacity = 0;
    /// Products are taken off it (cutting stations).
    bool pickable = false;
    bool Full() const { return count >= capacity; }
};

struct Station {
    std::string name;
    /// Where the player works it, and the trigger that counts as working it.
    std::optional<glm::vec3> workSpot;
    engine::ObjectId workZone;
    bool canWork = false;
    bool hasWorker = false;
    std::vector<Shelf> inputs;
    std::optional<Shelf> output;
    /// Whether the station turns `item` into itself (moving it there goes round in circles).
    bool MakesWhatItTakes(const std::string& item) const { return output && output->item == item; }
};

/// An unlock pad on offer (active, not yet unlocked).
struct Pad {
    std::string name;
    glm::vec3 at{0.0f};
    engine::ObjectId zone;
    /// Price still to pay.
    std::int64_t left = 0;
    bool lift = false;
};

struct Table {
    int index = 0;
    int bills = 0;
    std::optional<glm::vec3> top;
};

struct Box {
    engine::ObjectId id;
    std::string item;
    glm::vec3 at{0.0f};
    engine::ObjectId zone;
};

/// An upgrade zone: standing in it opens its panel.
struct UpgradeZone {
    enum class Kind { Player, Chef, Hire };
    engine::ObjectId id;
    /// Object name and id: unique among zones.
    std::string name;
    Kind kind = Kind::Player;
    bool hasPanel = false;
    /// Chef zones: the station below it has a worker.
    bool stationHasWorker = false;
    glm::vec3 at{0.0f};
    engine::ObjectId zone;
};

/// What an open panel shows, row by row: the stat's content name and its price (0: at its top).
struct Panel {
    std::vector<std::string> rows;
    std::vector<std::int64_t> prices;
    /// The buy button of each row (null where there is none).
    std::vector<const engine::UIButton*> buttons;
};

struct Player {
    /// The carry stack, the store keeper and the game manager are all there: the level plays.
    bool complete = false;
    /// The player has a carry stack (the fields below that describe the hands need one).
    bool hasStack = false;
    glm::vec3 at{0.0f};
    /// A lift has the player: the stick does nothing.
    bool frozen = false;
    /// Items in the hands (in flight included), their names, and the stack's own count.
    int carried = 0;
    std::vector<std::string> items;
    int stackCount = 0;
    /// A box pick is under way.
    bool loading = false;
    /// The box the player's zone last touched.
    engine::ObjectId box;
    /// Most items the hands take now.
    int capacity = 1;
    int Carrying(const std::string& item) const;
};

class GameView {
public:
    explicit GameView(engine::Scene& scene) : scene(&scene) {}

    /// The player, or nullopt when the level has none.
    std::optional<Player> PlayerNow() const;
    /// The wallet (0 without a store keeper).
    std::int64_t Money() const;
    std::vector<Station> Stations() const;
    /// Pads on offer; `allPads` receives how many pads the level has in all, paid ones included.
    std::vector<Pad> Pads(std::size_t* allPads = nullptr) const;
    std::vector<Table> Tables() const;
    std::vector<Box> Boxes() const;
    std::vector<UpgradeZone> UpgradeZones() const;
    /// An unlocked chef station is without a worker.
    bool ChefPlaceFree() const;
    /// The panel `zone` opens, if it is open now.
    std::optional<Panel> OpenPanel(engine::ObjectId zone) const;
    /// Where set-down piles lie (walking into one takes all of it back into the hands).
    std::vector<glm::vec3> Piles() const;
    /// Where the player stands to fill the hands at `box` (a FoodBox's id): before its
    /// front, the side that faces the lane it serves. Nothing when it is gone.
    std::optional<glm::vec3> BoxFront(engine::ObjectId box) const;
    /// The shelf pads on offer, by name, each with the ingredient of the shelf it adds.
    std::vector<std::pair<std::string, std::string>> ShelfPadItems() const;
    /// The level has an ingredient box of `item`, shown already or not yet.
    bool HasBoxFor(const std::string& item) const;
    /// The names of the station pads on offer that build a chef (assembling) station.
    std::vector<std::string> ChefStationPads() const;

private:
    engine::Scene* scene;
};

}  // namespace game::view
