#pragma once
// The level's state as plain values, for the state dump: what the store says
// (level, wallet, upgrade steps, opened systems), the player, the stations,
// the tables and their customers, the pads and the belts. Read through the
// scene's level, copied out; a caller never holds a component. Lists keep the
// scene's order, so two builds that play alike read alike.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {
class Scene;
class PreferenceStore;
}  // namespace engine

namespace game::view {

struct ShelfState {
    std::string item;
    int count = 0;
    /// Input shelves only.
    std::optional<int> capacity;
};

struct StationState {
    std::string savestr;
    /// Every output shelf is one the player takes from.
    bool cutting = true;
    std::vector<ShelfState> inputs;
    std::optional<ShelfState> output;
    bool worker = false;
    /// Cooking progress 0..1.
    float progress = 0.0f;
};

struct CustomerState {
    enum class Phase { Standing, Walking, Leaving, WaitingOffScreen };
    /// Its table's index, or none.
    std::optional<int> table;
    int place = 0;
    Phase phase = Phase::Standing;
    bool visible = false;
    bool canEat = false;
    bool ateOrGaveUp = false;
    float waited = 0.0f;
    glm::vec3 position{0.0f};
};

struct TableState {
    enum class Open { Open, Offered, Closed };
    int index = 0;
    Open open = Open::Closed;
    bool savedOpen = false;
    /// Queued customers, as indexes into LevelState::customers.
    std::vector<std::optional<std::size_t>> queue;
    std::size_t places = 0;
    bool freeSign = false;
    int bills = 0;
    bool waitingForBills = false;
    std::optional<std::size_t> lastEater;
    bool lastEaterWaiting = false;
};

struct PadState {
    enum class Kind { Lift, Table, Shelf, Station };
    std::string savestr;
    Kind kind = Kind::Station;
    bool visible = false;
    std::int64_t price = 0;
    std::int64_t paid = 0;
    glm::vec3 position{0.0f};
};

struct PlayerState {
    glm::vec3 position{0.0f};
    float speed = 0.0f;
    std::vector<std::string> carrying;
    bool working = false;
    /// Most items the hands take (0 without a game manager).
    int capacity = 0;
};

struct StoreState {
    std::int64_t money = 0;
    std::string text;
    /// The eight stats by store name, in their fixed order, with their step text.
    std::vector<std::pair<std::string, std::string>> upgrades;
};

struct BeltState {
    std::size_t count = 0;
    float speed = 0.0f;
    std::size_t plates = 0;
};

struct LevelState {
    int level = 0;
    /// Without a store keeper: none.
    std::optional<StoreState> store;
    std::optional<PlayerState> player;
    std::vector<StationState> stations;
    std::vector<TableState> tables;
    /// Customers on screen (live CustomerAI components).
    std::size_t customersOnScreen = 0;
    /// Every customer in scene order, also those waiting off screen.
    std::vector<CustomerState> customers;
    /// Pads not yet unlocked.
    std::vector<PadState> pads;
    /// Only with a scene.
    std::optional<BeltState> belts;
    bool hiring = false;
    bool playerUpgrade = false;
    bool chefUpgrade = false;
    bool stairs = false;
};

/// The state of `scene` (may be null: only what the store says) over `prefs`.
LevelState StateOf(engine::Scene* scene, engine::PreferenceStore& prefs);

}  // namespace game::view
