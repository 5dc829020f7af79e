// A belt given as a path: it places each run's table on the run, builds the
// run's moving surface, rails and base (solids and navigation obstacles), and
// says what is wrong with a path that does not close or asks for a turn, radius
// or width the belt cannot have.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/nav/NavComponents.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneFile.h"
#include "game/GameComponents.h"
#include "game/dining/BeltPath.h"
#include "game/dining/LinearConveyor.h"
#include "game/dining/RadialConveyor.h"

namespace {

using engine::Json;

class BeltPaths : public ::testing::Test {
protected:
    BeltPaths() { game::RegisterGameComponents(); }

    /// A scene of a belt path over tables t0..t{n-1} (plain objects).
    engine::Scene& Load(const Json& belt, int tables) {
        Json objects = Json::array();
        for (int i = 0; i < tables; ++i) objects.push_back({{"name", "T" + std::to_string(i)}, {"id", "t" + std::to_string(i)}});
        objects.push_back({{"name", "Loop"}, {"components", Json::array({belt})}});
        scene = std::make_unique<engine::Scene>(&runtime, "belt");
        engine::SceneFile::LoadScene(*scene, Json{{"objects", objects}}, "belt.json", runtime.GetResources());
        return *scene;
    }
    static Json Stadium(float straight) {
        return {{"type", "BeltPath"},
                {"start", {-6.5, 0, -straight / 2}},
                {"heading", 0},
                {"runs",
                 {{{"straight", straight}, {"table", "t0"}},
                  {{"turn", 180}, {"radius", 6.5}, {"table", "t1"}},
                  {{"straight", straight}, {"table", "t2"}},
                  {{"turn", 180}, {"radius", 6.5}, {"table", "t3"}}}}};
    }
    template <class T>
    std::vector<T*> All() {
        std::vector<T*> out;
        scene->FindObjectsOfType(out);
        return out;
    }

    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{SUSHIYA_CONTENT_DIR, *prefs};
    std::unique_ptr<engine::Scene> scene;
};

TEST_F(BeltPaths, AStadiumPlacesItsTablesAndBuildsEveryRun) {
    engine::Scene& s = Load(Stadium(10), 4);
    EXPECT_TRUE(s.FindByName("Loop")->GetComponent<game::BeltPath>()->Problems().empty());
    // Straights at their middles facing the way the belt runs; turns at their centres.
    const struct {
        const char* table;
        glm::vec3 at;
        glm::vec3 forward;
    } expected[] = {{"T0", {-6.5f, 0, 0}, {0, 0, 1}},
                    {"T1", {0, 0, 5}, {0, 0, 1}},
                    {"T2", {6.5f, 0, 0}, {0, 0, -1}},
                    {"T3", {0, 0, -5}, {0, 0, -1}}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.table);
        engine::GameObject* t = s.FindByName(e.table);
        ASSERT_NE(t, nullptr);
        EXPECT_LT(glm::distance(t->GetTransform().Position(), e.at), 1e-4f);
        EXPECT_LT(glm::distance(t->GetTransform().Forward(), e.forward), 1e-4f);
        // Each table owns its run's belt, found as the game finds it.
        const bool turn = e.table == std::string("T1") || e.table == std::string("T3");
        if (turn) EXPECT_NE(t->GetComponentInChildren<game::RadialConveyor>(true), nullptr);
        else EXPECT_NE(t->GetComponentInChildren<game::LinearConveyor>(true), nullptr);
    }
    std::vector<engine::GameObject*> belts;
    s.FindAllWithTag("ChuanSong", belts);
    EXPECT_EQ(belts.size(), 4u);
    // A half-turn rides on 37 slats (one the belt's own collider) of one kinematic body.
    game::RadialConveyor* radial = s.FindByName("T1")->GetComponentInChildren<game::RadialConveyor>(true);
    std::vector<engine::Collider*> slats;
    radial->GetObject().GetComponentsInChildren(slats, true);
    EXPECT_EQ(slats.size(), 37u);
    ASSERT_NE(radial->GetObject().GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_TRUE(radial->GetObject().GetComponent<engine::Rigidbody>()->isKinematic);
    EXPECT_FLOAT_EQ(radial->radius, 13.0f) << "twice the path's radius: both kinds move plates at one speed";
    // Nobody walks through a base: two straights and twelve pieces a turn.
    EXPECT_EQ(All<engine::NavObstacle>().size(), 2u + 2u * 12u);
}

TEST_F(BeltPaths, ASpeedShareScalesBothKindsAlike) {
    Json belt = Stadium(8);
    belt["speed"] = 2;
    engine::Scene& s = Load(belt, 4);
    EXPECT_FLOAT_EQ(s.FindByName("T0")->GetComponentInChildren<game::LinearConveyor>(true)->distance, 0.5f);
    EXPECT_FLOAT_EQ(s.FindByName("T1")->GetComponentInChildren<game::RadialConveyor>(true)->radius, 6.5f);
}

TEST_F(BeltPaths, BrokenPathsSayWhatIsWrong) {
    struct Case {
        const char* name;
        std::function<void(Json&)> breakIt;
        std::string mustSay;
    };
    const Case cases[] = {
        {"a straight too short", [](Json& b) { b["runs"][0]["straight"] = 9; },
         "the path does not close: it ends at (-6.50, -6.00)"},
        {"a quarter turn", [](Json& b) { b["runs"][1]["turn"] = 90; }, "field 'runs', run 1: a turn is a half-turn"},
        {"a radius inside the belt", [](Json& b) { b["runs"][1]["radius"] = 0.3; }, "field 'runs', run 1: a turn's radius must be more"},
        {"one table on two runs", [](Json& b) { b["runs"][2]["table"] = "t0"; }, "table 'T0' already has a run"},
        {"no width", [](Json& b) { b["width"] = 0; }, "field 'width'"},
        {"no speed", [](Json& b) { b["speed"] = -1; }, "field 'speed'"},
        {"no runs", [](Json& b) { b["runs"] = Json::array(); }, "needs at least one run"},
        {"a straight of a kilometre", [](Json& b) { b["runs"][0]["straight"] = 1000; }, "at most 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json belt = Stadium(10);
        c.breakIt(belt);
        engine::Scene& s = Load(belt, 4);
        std::string all;
        for (const std::string& p : s.FindByName("Loop")->GetComponent<game::BeltPath>()->Problems()) all += p + "\n";
        EXPECT_NE(all.find(c.mustSay), std::string::npos) << all;
    }
    // A run that is neither straight nor a turn does not load.
    Json belt = Stadium(10);
    belt["runs"][0] = {{"table", "t0"}};
    EXPECT_THROW(Load(belt, 4), engine::ContentError);
}

}  // namespace
