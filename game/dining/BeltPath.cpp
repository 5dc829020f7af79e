/*
 * Lays a belt along a list of straight runs and half-turns, building the moving surface, base and
 * rails of each run. Awake prints what Problems finds, then walks the runs again and builds those
 * that pass the same limits. Both walks carry a position and heading from one run to the next, so
 * a change to the path geometry or the limits has to be made in both. Each run's parts are
 * described as JSON in the local frame of its table, or of a new object, and instantiated under
 * it.
 */
#include "game/dining/BeltPath.h"

#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/Template.h"
#include "engine/scene/Transform.h"

namespace game {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kThickness = 0.2f;   // the moving surface
constexpr float kRail = 0.06f;       // rail width; rails stand 0.12 high, their middle 0.16 above the surface's
constexpr float kBaseHeight = 0.8f;  // the base reaches up to just under the surface
// Parts of a half-turn. The slats are what plates ride on: 37 keep them short enough
// that a plate never rests on a corner; the boxes that only draw, and the rails, are
// made a little longer than their chord so the ring shows no gaps.
constexpr int kTurnPieces = 12;
constexpr int kTurnSlats = 37;
constexpr int kTurnRails = 36;
constexpr float kDrawnOverlap = 1.02f;
constexpr float kSlatOverlap = 1.01f;

// Headings are in degrees, clockwise seen from above: 0 faces +z and 90 faces +x.
float Radians(float degrees) { return degrees * kPi / 180.0f; }
glm::vec3 Forward(float heading) { return {std::sin(Radians(heading)), 0.0f, std::cos(Radians(heading))}; }
// To the right of the way one faces, seen from above (+x when facing +z).
glm::vec3 Right(float heading) { return {std::cos(Radians(heading)), 0.0f, -std::sin(Radians(heading))}; }

engine::Json Vec(float x, float y, float z) { return engine::Json::array({x, y, z}); }
engine::Json Colour(const glm::vec4& c) { return engine::Json::array({c.r, c.g, c.b, c.a}); }

// The obstacle has the same size as the collider. Rails go without one; on a straight run the
// wider base below already covers their footprint.
engine::Json Box(const engine::Json& size, bool navObstacle) {
    engine::Json list = engine::Json::array({{{"type", "BoxCollider"}, {"size", size}}});
    if (navObstacle) list.push_back({{"type", "NavObstacle"}, {"size", size}});
    return list;
}

// Where the path is after a run, and the frame of the run's table.
struct Frame {
    glm::vec3 position{0.0f};
    float heading = 0.0f;
};

// A run that gives both values counts as a turn, and its straight length is then not used for
// building.
bool IsTurn(const BeltRun& r) { return r.turn != 0.0f; }

// Numbers as a person writes them: 90, 0.56, 1e+06.
std::string Text(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

}  // namespace

// Walks the path without building anything and returns one text for each problem, or an empty
// list. A run with an unusable turn, radius or length is skipped without moving the end point, so
// the next run is checked from where the last usable one ended.
std::vector<std::string> BeltPath::Problems() const {
    std::vector<std::string> out;
    auto finite = [](float v) { return std::isfinite(v); };
    if (!finite(width) || width <= 0.0f || width > kMaxWidth)
        out.push_back("field 'width': " + Text(width) + " is not a width from 0 to " +
                      Text(kMaxWidth));
    if (!finite(speed) || speed <= 0.0f || speed > kMaxSpeed)
        out.push_back("field 'speed': " + Text(speed) + " is not a share of the belt speed above 0 and up to " +
                      Text(kMaxSpeed));
    if (runs.empty()) out.push_back("field 'runs': a belt path needs at least one run");
    if (runs.size() > kMaxRuns)
        out.push_back("field 'runs': " + std::to_string(runs.size()) + " runs, more than " + std::to_string(kMaxRuns));
    Frame at{start, heading};
    std::vector<const engine::GameObject*> tables;
    for (std::size_t i = 0; i < runs.size() && i < kMaxRuns; ++i) {
        const BeltRun& r = runs[i];
        const std::string where = "field 'runs', run " + std::to_string(i) + ": ";
        if (const engine::GameObject* t = r.table.Get()) {
            // Awake moves a table to its run, so a second run on the same table would carry the
            // first run's parts away with it.
            for (const engine::GameObject* other : tables)
                if (other == t) out.push_back(where + "table '" + t->Name() + "' already has a run");
            tables.push_back(t);
        }
        if (IsTurn(r)) {
            if (r.straight != 0.0f) out.push_back(where + "a run is either straight or a turn, not both");
            // Written as "not equal", this also rejects a turn that is not a number.
            if (std::fabs(r.turn) != 180.0f) {
                out.push_back(where + "a turn is a half-turn: 180 (right) or -180 (left), not " + Text(r.turn));
                continue;
            }
            // The inner rail of a turn runs at the radius less half the width and one rail width.
            // At or below this limit that radius would be zero or negative. A belt 1 wide needs a
            // radius above 0.56.
            if (!finite(r.radius) || r.radius <= width * 0.5f + kRail || r.radius > kMaxLength) {
                out.push_back(where + "a turn's radius must be more than half the belt's width and its rail (" +
                              Text(width * 0.5f + kRail) + ") and at most " +
                              Text(kMaxLength));
                continue;
            }
            const float side = r.turn > 0.0f ? 1.0f : -1.0f;
            // The centre lies one radius to the side the belt turns to, and the end lies opposite
            // the start. From (0, 0) facing 0, a right turn of radius 2 has its centre at x = 2
            // and ends at x = 4 facing 180; a left turn ends at x = -4.
            const glm::vec3 centre = at.position + Right(at.heading) * (side * r.radius);
            at.heading += r.turn;
            at.position = centre - Right(at.heading) * (side * r.radius);
        } else {
            if (!finite(r.straight) || r.straight <= 0.0f || r.straight > kMaxLength) {
                out.push_back(where + "a straight run's length must be above 0 and at most " +
                              Text(kMaxLength) + " (a turn gives 'turn' and 'radius')");
                continue;
            }
            at.position += Forward(at.heading) * r.straight;
        }
    }
    // Checked only when nothing else is wrong, because a skipped run would leave the end point in
    // a misleading place. A straight of 4, a right turn of radius 2, and the same two again go
    // from (0, 0) to (0, 4), (4, 4), (4, 0) and back to (0, 0).
    if (closed && out.empty()) {
        const float gap = glm::distance(glm::vec3(at.position.x, 0, at.position.z), glm::vec3(start.x, 0, start.z));
        // fmod keeps the sign, so left-hand loops are brought into 0 to 360 first. A tiny negative
        // error then lands just below 360, which is why both ends of the range count as closed.
        float turned = std::fmod(at.heading - heading, 360.0f);
        if (turned < 0.0f) turned += 360.0f;
        if (gap > 0.01f || (turned > 0.1f && turned < 359.9f)) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "field 'runs': the path does not close: it ends at (%.2f, %.2f) facing %.0f degrees, %.2f from "
                          "its start at (%.2f, %.2f) facing %.0f",
                          at.position.x, at.position.z, std::fmod(at.heading, 360.0f), gap, start.x, start.z, heading);
            out.push_back(text);
        }
    }
    return out;
}

void BeltPath::Awake() {
    const std::vector<std::string> problems = Problems();
    for (const std::string& p : problems)
        std::fprintf(stderr, "sushiya: object '%s': BeltPath: %s\n", GetObject().Name().c_str(), p.c_str());
    // Every run uses the width, and both conveyor kinds divide by the speed, so nothing can be
    // built without them. A problem in a single run only drops that run.
    if (!std::isfinite(width) || width <= 0.0f || width > kMaxWidth || !std::isfinite(speed) || speed <= 0.0f ||
        speed > kMaxSpeed)
        return;

    // The outside of the loop is to the left of the way the belt runs when it turns right.
    float turning = 0.0f;
    for (const BeltRun& r : runs) turning += r.turn;
    // As a factor on the local x axis, 1 is the right side and -1 the left. Two right turns sum to
    // 360 and give -1; a path with no net turn also gives -1.
    const float outside = turning < 0.0f ? 1.0f : -1.0f;

    engine::Scene& scene = GetScene();
    engine::Resources* resources = scene.GetRuntime() ? &scene.GetRuntime()->GetResources() : nullptr;
    const float railOffset = width * 0.5f + kRail * 0.5f;
    // The surface's top is 0.1 above its middle and a rail is 0.12 high, so 0.1 + 0.06 stands the
    // rail exactly on the surface.
    const float railHeight = height + 0.16f;
    const engine::Json belt = Colour(beltColor), rail = Colour(railColor), base = Colour(baseColor);

    Frame at{start, heading};
    for (std::size_t i = 0; i < runs.size() && i < kMaxRuns; ++i) {
        const BeltRun& r = runs[i];
        engine::Json parts = engine::Json::array();
        // Copied before the walk moves on, so the frame keeps the heading at which the belt enters
        // the run. The turn changes only its position, to the centre of the curve, and a straight
        // changes it to the middle of the run.
        Frame frame = at;
        if (IsTurn(r)) {
            if (std::fabs(r.turn) != 180.0f || !std::isfinite(r.radius) || r.radius <= width * 0.5f + kRail ||
                r.radius > kMaxLength)
                continue;
            const float side = r.turn > 0.0f ? 1.0f : -1.0f;
            const float R = r.radius;
            frame.position = at.position + Right(at.heading) * (side * R);
            at.heading += r.turn;
            at.position = frame.position - Right(at.heading) * (side * R);
            // In the table's frame the curve's centre is the origin and the belt enters at (-R, 0, 0)
            // (a right turn; a left one is its mirror image) running along +z.
            auto place = [&](float radius, float y, float degrees) {
                // The angle runs from 0 at the entry to 180 at the exit. For a right turn, 0 gives
                // (-radius, y, 0), 90 gives (0, y, radius) and 180 gives (radius, y, 0).
                const float a = Radians(degrees);
                return Vec(-side * radius * std::cos(a), y, radius * std::sin(a));
            };
            auto yaw = [&](float degrees) { return Vec(0.0f, side * degrees, 0.0f); };
            engine::Json children = engine::Json::array();
            const float pieceStep = 180.0f / kTurnPieces;
            // The length of a tangent piece at the middle of the belt. With 12 pieces of 15
            // degrees and a radius of 2 it is 4 * tan(7.5) * 1.02, about 0.54.
            const float pieceLength = 2.0f * R * std::tan(Radians(pieceStep * 0.5f)) * kDrawnOverlap;
            for (int k = 0; k < kTurnPieces; ++k) {
                const float a = (static_cast<float>(k) + 0.5f) * pieceStep;
                children.push_back({{"name", "Piece" + std::to_string(k)},
                                    {"position", place(R, 0.0f, a)},
                                    {"rotation", yaw(a)},
                                    {"visual",
                                     {{"shape", "box"},
                                      {"size", Vec(width, kThickness, pieceLength)},
                                      {"color", belt},
                                      {"texture", "stripes"}}}});
            }
            const float slatStep = 180.0f / kTurnSlats;
            // Measured at the belt's outer edge, where neighbouring slats lie furthest apart, so
            // they meet there and overlap further in. The slat's x side runs along the belt and
            // its z side across it, the other way round from the drawn pieces, hence the 90
            // degrees taken off its yaw.
            const engine::Json slat =
                Vec(2.0f * (R + width * 0.5f) * std::tan(Radians(slatStep * 0.5f)) * kSlatOverlap, kThickness,
                    width + kRail);
            // The count must stay odd for this: slat 18 of 37 is centred at 18.5 * 180 / 37 = 90
            // degrees, where its yaw is 0. With an even count no slat would lie there, and the
            // collider on the belt object has only a centre, not a rotation of its own.
            const int middle = kTurnSlats / 2;  // the belt object's own collider; it lies square to the frame
            for (int k = 0; k < kTurnSlats; ++k) {
                if (k == middle) continue;
                const float a = (static_cast<float>(k) + 0.5f) * slatStep;
                children.push_back({{"name", "Slat" + std::to_string(k)},
                                    {"position", place(R, 0.0f, a)},
                                    {"rotation", yaw(a - 90.0f)},
                                    {"components", {{{"type", "BoxCollider"}, {"size", slat}, {"friction", 1}}}}});
            }
            parts.push_back({{"name", "Belt"},
                             {"tag", "ChuanSong"},
                             {"position", Vec(0.0f, height, 0.0f)},
                             {"components",
                              {{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}, {"keepRidersOnCircle", true}},
                               {{"type", "BoxCollider"}, {"size", slat}, {"center", place(R, 0.0f, 90.0f)}, {"friction", 1}},
                               {{"type", "RadialConveyor"},
                                {"angle", 180},
                                // The conveyor's radius is twice the path's: both kinds move plates at one speed.
                                {"radius", 2.0f * R / speed},
                                {"angleAxis", Vec(0.0f, -side, 0.0f)}}}},
                             {"children", children}});
            engine::Json bases = engine::Json::array();
            const float baseWidth = width + 2.0f * kRail;
            // Like the slats, the base boxes take their length at the outer edge, so the solid
            // base has no wedge-shaped gaps there.
            const float baseLength = 2.0f * (R + baseWidth * 0.5f) * std::tan(Radians(pieceStep * 0.5f)) * kDrawnOverlap;
            for (int k = 0; k < kTurnPieces; ++k) {
                const float a = (static_cast<float>(k) + 0.5f) * pieceStep;
                const engine::Json size = Vec(baseWidth, kBaseHeight, baseLength);
                bases.push_back({{"name", "Base" + std::to_string(k)},
                                 {"position", place(R, kBaseHeight * 0.5f, a)},
                                 {"rotation", yaw(a)},
                                 {"visual", {{"shape", "box"}, {"size", size}, {"color", base}}},
                                 {"components", Box(size, true)}});
            }
            parts.push_back({{"name", "BeltBase"}, {"children", bases}});
            // The rails stand a little further out than on a straight: the chords of the
            // ring reach past the circle between their middles.
            const float turnRail = width * 0.5f + kRail;
            // The first pass makes the rail further from the turn's centre, the second the nearer
            // one. Each has its own piece length, as the two radii differ.
            for (int inner = 0; inner < 2; ++inner) {
                const float radius = inner ? R - turnRail : R + turnRail;
                const float step = 180.0f / kTurnRails;
                const float length = 2.0f * radius * std::tan(Radians(step * 0.5f)) * kDrawnOverlap;
                engine::Json rails = engine::Json::array();
                for (int k = 0; k < kTurnRails; ++k) {
                    const float a = (static_cast<float>(k) + 0.5f) * step;
                    const engine::Json size = Vec(kRail, 0.12f, length);
                    rails.push_back({{"name", "Rail" + std::to_string(k)},
                                     {"position", place(radius, railHeight, a)},
                                     {"rotation", yaw(a)},
                                     {"visual", {{"shape", "box"}, {"size", size}, {"color", rail}}},
                                     {"components", Box(size, false)}});
                }
                // On a right turn the ring's outside is the loop's outside.
                const bool outer = (inner == 0) == (side * -outside > 0.0f);
                parts.push_back({{"name", outer ? "RailOut" : "RailIn"}, {"children", rails}});
            }
        } else {
            // The same limits as in Problems, which has already reported the run; skipping it
            // leaves the walk where it was.
            if (!std::isfinite(r.straight) || r.straight <= 0.0f || r.straight > kMaxLength) continue;
            const float L = r.straight;
            frame.position = at.position + Forward(at.heading) * (L * 0.5f);
            at.position += Forward(at.heading) * L;
            const engine::Json surface = Vec(width, kThickness, L);
            parts.push_back({{"name", "Belt"},
                             {"tag", "ChuanSong"},
                             {"position", Vec(0.0f, height, 0.0f)},
                             {"visual", {{"shape", "box"}, {"size", surface}, {"color", belt}, {"texture", "stripes"}}},
                             {"components",
                              {{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                               {{"type", "BoxCollider"}, {"size", surface}, {"friction", 1}},
                               {{"type", "LinearConveyor"}, {"distance", 1.0f / speed}}}}});
            const engine::Json baseSize = Vec(width + 2.0f * kRail, kBaseHeight, L);
            parts.push_back({{"name", "BeltBase"},
                             {"position", Vec(0.0f, kBaseHeight * 0.5f, 0.0f)},
                             {"visual", {{"shape", "box"}, {"size", baseSize}, {"color", base}}},
                             {"components", Box(baseSize, true)}});
            const engine::Json railSize = Vec(kRail, 0.12f, L);
            for (int inner = 0; inner < 2; ++inner) {
                // Local +x is to the right of the way the belt runs, so a loop turning right has
                // its outer rail at negative x.
                const float x = (inner ? -outside : outside) * railOffset;
                parts.push_back({{"name", inner ? "RailIn" : "RailOut"},
                                 {"position", Vec(x, railHeight, 0.0f)},
                                 {"visual", {{"shape", "box"}, {"size", railSize}, {"color", rail}}},
                                 {"components", Box(railSize, false)}});
            }
        }

        engine::GameObject* owner = r.table.Get();
        // Without a table the run gets its own object under this one, numbered by its place in the
        // list, so skipped runs leave gaps in the numbers.
        if (!owner) {
            owner = &scene.CreateObject("Run" + std::to_string(i), &GetTransform());
        }
        // The parts are described relative to the owner, so its position and heading put the whole
        // run in place. Only x and z come from the walk; the height is that of the start.
        owner->GetTransform().SetPosition(glm::vec3(frame.position.x, start.y, frame.position.z));
        owner->GetTransform().SetRotation(engine::Transform::FromEuler(glm::vec3(0.0f, frame.heading, 0.0f)));
        for (const engine::Json& part : parts) {
            const engine::Template description("BeltPath", GetObject().Name() + " run " + std::to_string(i), part);
            engine::SceneFile::Instantiate(scene, description, &owner->GetTransform(), resources);
        }
    }
}

// Problems quotes some of these field names in its texts, so a renamed field has to be renamed
// there too.
void BeltPath::Register(engine::ComponentRegistry& r) {
    // First of all: the tables must stand on their runs before anything else wakes.
    r.Add<BeltPath>("BeltPath")
        .Field("start", &BeltPath::start)
        .Field("heading", &BeltPath::heading)
        .Field("width", &BeltPath::width)
        .Field("height", &BeltPath::height)
        .Field("speed", &BeltPath::speed)
        .Field("closed", &BeltPath::closed)
        .Field("runs", &BeltPath::runs)
        .Field("beltColor", &BeltPath::beltColor)
        .Field("railColor", &BeltPath::railColor)
        .Field("baseColor", &BeltPath::baseColor)
        .Order(-1000);
}

}  // namespace game

namespace engine {

// Checks only the shape of the entry and its keys. Limits on length, angle and radius, and a run
// that gives both a straight and a turn, are left to BeltPath::Problems, which knows the belt's
// width.
void FieldTraits<game::BeltRun>::Parse(const Json& j, game::BeltRun& out, FieldContext& ctx) {
    if (!j.is_object()) ctx.Fail("a belt run is {\"straight\": length} or {\"turn\": 180, \"radius\": r}, with a \"table\"");
    // Clears values left from an earlier parse, so keys that are absent keep their defaults.
    out = {};
    for (auto& [key, value] : j.items()) {
        if (key == "straight") FieldTraits<float>::Parse(value, out.straight, ctx);
        else if (key == "turn") FieldTraits<float>::Parse(value, out.turn, ctx);
        else if (key == "radius") FieldTraits<float>::Parse(value, out.radius, ctx);
        else if (key == "table") FieldTraits<Ref<GameObject>>::Parse(value, out.table, ctx);
        else ctx.Fail("unknown key '" + key + "' of a belt run (straight, turn, radius, table)");
    }
    // Zero stands for "not given", so an explicit "straight": 0 without a turn fails just like an
    // empty entry.
    if (out.straight == 0.0f && out.turn == 0.0f) ctx.Fail("a belt run needs a 'straight' length or a 'turn'");
}

}  // namespace engine
