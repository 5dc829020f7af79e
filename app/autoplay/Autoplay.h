#pragma once
// The built-in player: plays through the joystick only, as a person would.
// It looks at what a player sees (where things are, shelf counts, prices,
// which pads are offered, bills on tables), through the game's read-only
// view, picks the next job, walks there round the solids it finds in the
// physics world (app/autoplay/WalkGrid.h) and stands still where standing does
// the work. It never calls game operations and never moves objects.
//
// It buys in whatever order the prices allow, with two exceptions that keep a
// level winnable: until a chef station stands (only dishes earn), no pad takes
// the money the cheapest chef station needs; and a shelf whose ingredient
// nothing supplies yet (no box of it, no station making it) waits, since it
// would stop its station. It never stands still on such a pad (standing pays).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include <glm/vec3.hpp>

#include "app/autoplay/WalkGrid.h"
#include "engine/scene/Object.h"
#include "engine/ui/UISystem.h"

namespace engine {
class Runtime;
class Scene;
class Collider;
}  // namespace engine
namespace game::view {
struct Player;
}  // namespace game::view

namespace app {

class Autoplay {
public:
    explicit Autoplay(engine::Runtime& runtime) : runtime(&runtime) {}
    /// Decides this frame's stick; call before each simulated frame.
    void BeforeFrame();
    /// Never pay the lift: the level goes on for as long as the run does (long sessions).
    void StayOnLevel(bool stay) { stayOnLevel = stay; }
    /// What it is doing now, for progress lines ("stock 三文鱼", "work cut1").
    const std::string& Doing() const { return doing; }

private:
    /// What a job does where it stands.
    enum class JobKind {
        Pay,      ///< stand on a pad until it is paid
        Collect,  ///< pick the bills off a table
        Look,     ///< open an upgrade panel to read its prices
        Upgrade,  ///< buy one row of an upgrade panel
        Stock,    ///< put carried items on a shelf that wants them
        Unload,   ///< set down full hands nobody wants at a station, to free them
        Work,     ///< work a station
        Fetch,    ///< take products off an output shelf
        Take,     ///< fill the hands at an ingredient box
        Wait,     ///< nothing to do: wait by the first station
    };
    /// The kind's word in job names ("stock 三文鱼@make1need0").
    static const char* KindWord(JobKind kind);
    struct Job {
        Job() = default;
        Job(JobKind kind, const std::string& subject, glm::vec3 target, float reach, double standFor,
            engine::ObjectId zone = {})
            : kind(kind),
              name(subject.empty() ? std::string(KindWord(kind)) : std::string(KindWord(kind)) + " " + subject),
              target(target),
              reach(reach),
              standFor(standFor),
              zone(zone) {}
        JobKind kind = JobKind::Wait;
        /// Kind and subject: what progress lines show, and what a blocked job is known by.
        std::string name;
        glm::vec3 target{0.0f};
        /// Stand still once within this distance of the target (the job works by standing).
        float reach = 0.6f;
        /// Seconds to stand once there before thinking again.
        double standFor = 0.5;
        /// The trigger the player must stand in (a box, shelf, pad or work spot); when set,
        /// being inside it counts as arrived whatever the distance.
        engine::ObjectId zone;
        /// An upgrade job: the zone's Upgrade component and the panel row to buy (from 0),
        /// or -1 to only look at the prices.
        engine::ObjectId upgrade;
        int row = -1;
        /// A take job: the FoodBox to fill the hands at.
        engine::ObjectId box;
        bool clicked = false;
        /// Times the stand was moved off a pad that must wait.
        int shifted = 0;
        /// Fetch and take jobs: walk on once the hands hold this many (items in flight count).
        int wantCarried = -1;
    };
    /// Prices last seen on the panel a zone opens (0 = the row is at its top).
    struct SeenPanel {
        engine::ObjectId upgrade;
        std::vector<std::int64_t> prices;
        std::vector<std::string> rows;
        double seenAt = -1.0;
    };
    bool ThinkUpgrade(engine::Scene& scene, std::int64_t money, std::int64_t reserve, Job& out);
    /// Reads the open panel of the zone stood in and, for a buy job, clicks its row once.
    void AtUpgradeZone(engine::Scene& scene);
    SeenPanel& Seen(engine::ObjectId upgrade);
    std::vector<SeenPanel> seen;
    std::vector<engine::UIDrawItem> drawList;
    bool Think(engine::Scene& scene, Job& out);
    void Steer(engine::Scene& scene, const glm::vec3& from, const glm::vec3& to);
    /// Plans the walk from `me` to the job's target into `path`; `fresh` rebuilds the
    /// walk grid first whatever it was built from.
    void PlanWalk(engine::Scene& scene, const glm::vec3& me, bool fresh);
    bool Arrived(engine::Scene& scene, const glm::vec3& me);
    /// Where the pad of `keepOff` lies that the player would pay standing here, if any.
    std::optional<glm::vec3> OnKeptOffPad(engine::Scene& scene, const glm::vec3& me);
    /// Pads on offer that must wait (their shelf has no supplier yet, or they would take
    /// the money the first chef station needs): their zones and where they lie.
    std::vector<std::pair<engine::ObjectId, glm::vec3>> keepOff;
    /// False while a take job's player stands at another box than the job's.
    bool AtJobBox(const game::view::Player& player) const;
    std::vector<engine::Collider*> overlaps;
    /// Jobs that did nothing when stood out, by name, and until when they are not tried.
    std::vector<std::pair<std::string, double>> blocked;
    bool Blocked(const std::string& name, double now) const;
    void Block(const std::string& name, double now, double seconds);
    int carriedAtArrival = -1;
    long long moneyAtArrival = 0;

    engine::Runtime* runtime;
    Job job;
    bool hasJob = false;
    double standingSince = -1.0;
    double nextThink = 0.0;
    double jobStarted = 0.0;
    std::vector<glm::vec3> path;
    std::size_t pathIndex = 0;
    WalkGrid grid;
    /// What the grid was built from: the counts of the level's parts that bring solids.
    std::vector<std::size_t> gridParts;
    /// Being stuck while walking: where the player was when last seen moving on, since
    /// when, and how often this job got stuck.
    glm::vec3 progressFrom{0.0f};
    double progressSince = 0.0;
    int stuckCount = 0;
    std::string doing = "idle";
    int loadCount = -1;
    bool stayOnLevel = false;
};

}  // namespace app
