#pragma once
// A read-only look at a level as a player sees it, for the programs around
// the game (the built-in player, the window's overlays): where things are,
// what shelves hold and want, which pads are offered at what price, bills on
// tables, what the player carries, what an open upgrade panel shows. It
// copies what it reads into plain values, so a caller never holds a
// component nor writes one; screen texts are named by their ids, for the
// window to find them among what it draws. Lists keep the scene's creation
// order (callers break ties by it).

#include <cstdint>
#include <memory>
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
    /// The shelf itself (world units): its marks hang above it.
    glm::vec3 at{0.0f};
    /// Where the player stands to touch it, and the trigger that counts as touching.
    glm::vec3 spot{0.0f};
    engine::ObjectId zone;
    /// The shelf is in the scene now (a shelf still to buy is not).
    bool active = true;
    int count = 0;
    /// Most it holds: an input shelf follows its station's input limit, as its own check does.
    int capacity = 0;
    /// Products are taken off it (cutting stations).
    bool pickable = false;
    bool Full() const { return count >= capacity; }
};

struct Station {
    std::string name;
    /// The station is in the scene now (kept lists may still hold one switched off since).
    bool active = true;
    /// Where the player works it, and the trigger that counts as working it.
    std::optional<glm::vec3> workSpot;
    engine::ObjectId workZone;
    bool canWork = false;
    bool hasWorker = false;
    std::vector<Shelf> inputs;
    std::optional<Shelf> output;
    /// Every ingredient it takes, on a shelf it has or one still to buy.
    std::vector<std::string> needs;
    /// Whether the station turns `item` into itself (moving it there goes round in circles).
    bool MakesWhatItTakes(const std::string& item) const { return output && output->item == item; }
};

/// An unlock pad on offer (active, not yet unlocked).
struct Pad {
    /// What paying it builds.
    enum class Kind { Station, Table, Shelf, Lift };
    std::string name;
    glm::vec3 at{0.0f};
    engine::ObjectId zone;
    /// Price still to pay.
    std::int64_t left = 0;
    /// kind == Kind::Lift.
    bool lift = false;
    Kind kind = Kind::Station;
    /// Station pads: the ingredients and the products of the station it builds (else empty).
    std::vector<std::string> needs;
    std::vector<std::string> products;
    /// The player stands on it.
    bool playerOn = false;
    /// Its floating label and the label's price text (none before the pad's first frame).
    engine::ObjectId label;
    engine::ObjectId priceText;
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
    /// The box is in the scene now (kept lists may still hold one switched off since).
    bool active = true;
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

/// A price an upgrade panel shows in a row, and the text that shows it.
struct PriceTag {
    engine::ObjectId text;
    /// The row's price as the panel keeps it: 0 for a row at its top.
    std::int64_t price = 0;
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
    /// The stack's own limit: it takes `capacity` when the stack next looks (an upgrade lags).
    int stackLimit = 0;
    /// The stack's "full" tag shows.
    bool handsFull = false;
    int Carrying(const std::string& item) const;
};

/// The scene's stations, pads, tables, boxes and upgrade panels, kept between the reads
/// of a view that reads every drawn frame: finding them walks every object (thousands on
/// a full level), so they are found again only every kRefreshFrames frames of the scene's
/// clock, or for another scene; in between, what was destroyed drops out and what was
/// made since is not seen yet. Holds no component: only ids.
class KeptLists {
public:
    static constexpr std::uint64_t kRefreshFrames = 30;
    KeptLists();
    ~KeptLists();
    KeptLists(const KeptLists&) = delete;
    KeptLists& operator=(const KeptLists&) = delete;

private:
    friend class GameView;
    struct Found;
    std::unique_ptr<Found> found;
};

class GameView {
public:
    /// A view that finds what it reads afresh on every call.
    explicit GameView(engine::Scene& scene) : scene(&scene) {}
    /// A view that reads the stations, pads, tables, boxes and panels through `kept`
    /// (which must outlive it).
    GameView(engine::Scene& scene, KeptLists& kept) : scene(&scene), kept(&kept) {}

    /// The player, or nullopt when the level has none.
    std::optional<Player> PlayerNow() const;
    /// The wallet (0 without a store keeper).
    std::int64_t Money() const;
    /// The level has a store keeper, so a wallet.
    bool HasWallet() const;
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
    /// Every price row of every upgrade panel, open or not.
    std::vector<PriceTag> PanelPrices() const;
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
    template <class T>
    void Find(std::vector<T*>& out) const;

    engine::Scene* scene;
    KeptLists* kept = nullptr;
};

}  // namespace game::view
