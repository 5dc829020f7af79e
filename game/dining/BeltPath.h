#pragma once
// A belt loop given as a path: where it starts, which way it runs, then straight
// runs and half-turns. When the scene loads it builds every run's belt (the
// moving surface with its slats, the rails on both sides, the base under it,
// their colliders and navigation obstacles) and places the table that owns the
// run on it, so a level file says the shape of its belt in a few lines:
//
//   {"type": "BeltPath", "start": [-6.5, 0, -5], "heading": 0,
//    "runs": [{"straight": 10, "table": "t0"}, {"turn": 180, "radius": 6.5, "table": "t1"},
//             {"straight": 10, "table": "t2"}, {"turn": 180, "radius": 6.5, "table": "t3"}]}
//
// A straight run is one LinearConveyor; a half-turn a RadialConveyor whose
// body is a ring of flat box slats (boxes on boxes are cheap contacts) with the
// curve's centre at the table's origin. The table's frame is the run's: a
// straight run's middle, facing the way the belt moves; a turn's centre,
// facing the way the belt enters it.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"

namespace engine {
class ComponentRegistry;
}

namespace game {

/// One piece of a belt path: a straight run or a half-turn.
struct BeltRun {
    /// Length of a straight run, world units (0 for a turn).
    float straight = 0.0f;
    /// A turn's angle in degrees: 180 turns to the right seen from above, -180 to the left.
    float turn = 0.0f;
    /// A turn's radius at the belt's middle line, world units.
    float radius = 0.0f;
    /// The table this run serves; it is placed on the run. Null: the run stands alone.
    engine::Ref<engine::GameObject> table;
};

class BeltPath : public engine::Component {
public:
    /// Where the belt's middle line starts, on the floor.
    glm::vec3 start{0.0f};
    /// Which way it runs from there, degrees about the vertical (0 = +z, 90 = +x).
    float heading = 0.0f;
    /// The belt's width, world units.
    float width = 1.0f;
    /// Height of the belt surface's middle above the floor.
    float height = 0.9f;
    /// Surface speed as a share of the game's belt speed (which the belt-speed upgrade sets).
    float speed = 1.0f;
    /// A loop must end where it starts, facing the same way.
    bool closed = true;
    std::vector<BeltRun> runs;
    /// Colours of the moving surface, the rails and the base.
    glm::vec4 beltColor{0x4a / 255.0f, 0x3b / 255.0f, 0x34 / 255.0f, 1.0f};
    glm::vec4 railColor{0xc9 / 255.0f, 0xc2 / 255.0f, 0xb8 / 255.0f, 1.0f};
    glm::vec4 baseColor{0x7a / 255.0f, 0x4a / 255.0f, 0x26 / 255.0f, 1.0f};

    /// What is wrong with the path ("runs 2: ..."), empty when it is sound. Runs that are
    /// wrong are not built.
    std::vector<std::string> Problems() const;

    /// Builds the runs and places their tables (first of all components at load).
    void Awake() override;

    /// Registers the component and its fields.
    static void Register(engine::ComponentRegistry& registry);

    // Bounds a path may ask for: past them it is a typing mistake, not a restaurant.
    static constexpr float kMaxLength = 500.0f;
    static constexpr float kMaxWidth = 10.0f;
    static constexpr float kMaxSpeed = 20.0f;
    static constexpr std::size_t kMaxRuns = 256;
};

}  // namespace game

namespace engine {

template <>
struct FieldTraits<game::BeltRun> {
    static const char* Name() { return "belt run"; }
    static void Parse(const Json& j, game::BeltRun& out, FieldContext& ctx);
};

}  // namespace engine
