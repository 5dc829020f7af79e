#pragma once
// What the window reads from the game, read-only and in one place: where the
// chef stands on screen, which pad label belongs to the pad under him, where
// the next useful thing is, and the kitchen things that get a mark (boxes and
// shelves with their item, stations' work spots). It reads the game only
// through the game's view (game/view), which copies values out, so drawing
// can never change what the game saves.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Object.h"

namespace engine {
class Runtime;
class Scene;
}  // namespace engine

namespace game::view {
class KeptLists;
}  // namespace game::view

namespace app {

/// A screen rectangle in pixels, origin bottom-left.
struct ScreenBox {
    glm::vec2 lo{0.0f}, hi{0.0f};
    bool Empty() const { return !(hi.x > lo.x && hi.y > lo.y); }
    bool Overlaps(const ScreenBox& o) const {
        return !Empty() && !o.Empty() && lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y;
    }
};

/// Why the pointer points where it does.
enum class GoalKind { None, Pad, Bills, Shelf, Box, Work, Lift };

struct Goal {
    GoalKind kind = GoalKind::None;
    glm::vec3 at{0.0f};  ///< world point on the floor
};

/// A box or a shelf and the item it holds or takes.
struct ItemPlace {
    glm::vec3 at{0.0f};     ///< world point the icon hangs above
    std::string item;       ///< item name, the key of its "FoodIcons/<item>" sprite
    int count = -1;         ///< items on it (-1: a box, endless)
    int capacity = 0;       ///< most it holds (shelves)
};

struct GameView {
    bool hasChef = false;
    glm::vec3 chef{0.0f};  ///< the chef's feet
    /// The chef on screen (feet to hat), through the main camera.
    ScreenBox chefBox;
    /// What the chef carries, and whether his hands are full (the stack's red tag shows).
    int carried = 0;
    bool handsFull = false;
    /// The label of the pad the chef stands on (the object that groups it on screen), or none.
    engine::ObjectId standingLabel;
    /// The first level: the pointer shows all the time there.
    bool firstLevel = false;
    Goal goal;
    std::vector<ItemPlace> places;
    std::vector<glm::vec3> workSpots;  ///< stations' work spots on the floor
    /// Price texts (pad labels, panel rows) of what the wallet cannot pay now: drawn red.
    std::vector<engine::ObjectId> unaffordable;
    /// The scene's pads, stations, boxes, tables and panels, kept between reads.
    std::shared_ptr<game::view::KeptLists> lists;
};

/// Chef height in world units, feet to hat top (the player template's hat).
constexpr float kChefHeight = 2.1f;

/// How soon paying for a pad pays back, best first.
enum class PadWorth {
    EarnsNow,  ///< opens a station making a dish: something no station takes in, so customers buy it
    Helps,     ///< anything else of use now (tables, shelves, a station feeding an open shelf)
    NotYet,    ///< a station whose products only feed shelves that are not open yet
};

/// The worth of a station pad making `products`, when `takenNow` are the items open shelves
/// take and `takenAnywhere` those every shelf, open, locked or still on a pad, takes.
PadWorth StationPadWorth(const std::vector<std::string>& products, const std::vector<std::string>& takenNow,
                         const std::vector<std::string>& takenAnywhere);

/// Fills `out` from the current scene (cleared first; allocations are kept).
void ReadGameView(engine::Runtime& runtime, GameView& out);

/// The next useful thing for the chef, by the genre's order: a pad he can pay now
/// (what earns first, then the cheapest; the lift last; never a station whose products
/// no open shelf takes yet), bills on a table, a shelf for what he carries, the box of an
/// ingredient a shelf lacks, a station waiting for him.
Goal NextGoal(engine::Scene& scene);

/// The screen box of an upright figure of `height` standing at `feet`, through the
/// scene's main camera (empty when there is none or it is behind the camera).
ScreenBox FigureOnScreen(engine::Scene& scene, const glm::vec3& feet, float height, float halfWidth);

}  // namespace app
