#pragma once
// Dining-room scenes run inside a Runtime with an in-memory store.
//
// "dining" (scene 0): two tables built from the table template, each with a
// straight belt, a counter whose money point lies half a unit under the
// counter top (the bill template's note sits half a unit above its pivot),
// five stand positions and an unlock pad; a floor with a navigation surface
// reaching past the customers' spawn ring; the game root with the store
// keeper, game manager, table manager and spawner; a plate counter over the
// first belt. "tables" (scene 1): three bare tables with 7, 5 and 4 stand
// positions for the table manager and the spawner's arithmetic.
//
// The table manager opens nothing until the unlock sequence lists a chef
// station; `Begin(true)` registers the scene's (inactive) chef station there
// the way a paid chef pad does, before the first frame runs the first check.

#include <gtest/gtest.h>

#include <filesystem>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimComponents.h"
#include "engine/camera/CameraComponents.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/UIComponents.h"
#include "game/GameComponents.h"
#include "game/core/CoreRegistration.h"
#include "game/core/FeedbackRegistration.h"
#include "game/core/GameManager.h"
#include "game/dining/CustomerAI.h"
#include "game/dining/CustomerManager.h"
#include "game/core/LevelFlowRegistration.h"
#include "game/dining/DiningRegistration.h"
#include "game/dining/LinkDesk.h"
#include "game/dining/MoreCheck.h"
#include "game/dining/RandomFace.h"
#include "game/dining/TableManager.h"
#include "game/kitchen/KitchenRegistration.h"
#include "game/kitchen/Station.h"
#include "game/player/Money.h"
#include "game/player/PlayerRegistration.h"
#include "game/progression/ProgressionRegistration.h"
#include "game/progression/UnlockManager.h"
#include "game/progression/UnlockSort.h"
#include "tests/game/LevelOf.h"

namespace diningtest {

inline const std::filesystem::path kContent =
    std::filesystem::path(SUSHIYA_SOURCE_DIR) / "tests/game/dining/fixtures/content";

inline void RegisterForTests() {
    game::RegisterGameComponents();
    engine::RegisterAnimComponents();
    engine::RegisterCameraComponents();
    engine::RegisterNavComponents();
    engine::RegisterPhysicsComponents();
    engine::RegisterUIComponents();
    game::RegisterCoreComponents();
    game::RegisterFeedbackComponents();
    game::RegisterPlayerComponents();
    game::RegisterKitchenComponents();
    game::RegisterProgressionComponents();
    game::RegisterDiningComponents();
    game::RegisterLevelFlowComponents();
}

class DiningScene : public ::testing::Test {
protected:
    static constexpr int kDining = 0;
    static constexpr int kTables = 1;
    static constexpr double kFrame = 1.0 / 120.0;

    DiningScene() { RegisterForTests(); }

    /// Loads a scene on level `level`; the first frame has not run yet.
    void Load(int sceneIndex, int level = 1) {
        if (!prefs->HasKey("Level")) prefs->SetInt("Level", level);
        runtime.LoadSceneNow(sceneIndex);
    }
    /// Registers the chef station (or not) and runs the first frame: the table manager's first check.
    void Begin(bool chefStation = true) {
        if (chefStation) RegisterChefStation();
        runtime.Frame(kFrame);
    }
    void RegisterChefStation() {
        engine::GameObject& chef = Find("ChefStation");
        gametest::LevelOf(Scene()).Sequence()->当前已经解锁的大厨位.push_back(chef.GetComponent<game::Station>());
    }

    engine::Scene& Scene() { return *runtime.CurrentScene(); }
    engine::GameObject& Find(std::string_view name) {
        engine::GameObject* o = Scene().FindByName(name);
        if (!o) ADD_FAILURE() << "no object named " << name;
        return *o;
    }
    game::LinkDesk& Table(int i) { return *Find("Table" + std::to_string(i)).GetComponent<game::LinkDesk>(); }
    game::CustomerManager& Spawner() { return *Find("GameRoot").GetComponent<game::CustomerManager>(); }
    game::TableManager& Tables() { return *gametest::LevelOf(Scene()).Tables(); }
    game::GameManager& Game() { return *gametest::LevelOf(Scene()).Game(); }
    game::UnlockManager& Pad(int table) { return *Table(table).unlockManager; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime.Frame(kFrame);
    }
    void RunSeconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }
    /// Runs frames until `done` holds (true) or `seconds` have passed (false).
    template <class Done>
    bool RunUntil(Done done, double seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kFrame); i < n; ++i) {
            if (done()) return true;
            runtime.Frame(kFrame);
        }
        return done();
    }

    /// Every customer present, in creation order.
    std::vector<game::CustomerAI*> Customers() {
        std::vector<game::CustomerAI*> out;
        for (const auto& o : Scene().Objects())
            if (!o->IsDestroying())
                if (auto* c = o->GetComponent<game::CustomerAI>()) out.push_back(c);
        return out;
    }
    /// Bills lying in the scene (tagged "Money"), in creation order.
    std::vector<engine::GameObject*> Bills() {
        std::vector<engine::GameObject*> out;
        Scene().FindAllWithTag("Money", out);
        return out;
    }
    /// One customer through the real spawner: created on the ring and sent to the best table.
    game::CustomerAI& SpawnCustomer() {
        std::size_t before = Customers().size();
        Spawner().SpawnOnePeople();
        std::vector<game::CustomerAI*> all = Customers();
        if (all.size() != before + 1) ADD_FAILURE() << "the spawner made no customer";
        return *all.back();
    }
    /// Waits until the customer stands at its place, ready to eat.
    bool WaitSeated(game::CustomerAI& c, double seconds = 30.0) {
        engine::Ref<game::CustomerAI> ref = &c;
        return RunUntil([&] { return ref && ref->canEat && ref->state == game::CustomerAI::State::Idle; }, seconds);
    }
    /// A sushi plate released above the start of table `table`'s belt, as a sushi station hands it over.
    engine::GameObject& ReleasePlate(int table = 0) {
        engine::GameObject& plate = Scene().Instantiate(runtime.GetResources().RequireTemplate("Food/寿司_A"),
                                                        &Find("SushiPool").GetTransform());
        glm::vec3 belt = Table(table).GetTransform().Position();
        plate.GetTransform().SetPosition(belt + glm::vec3(-7.0f, 1.2f, 0.0f));
        return plate;
    }
    /// The chef walks over a bill: it flies to him and credits the wallet.
    void Collect(engine::GameObject& bill) { bill.GetComponent<game::Money>()->FlyToPlayer(Find("Player")); }

    static float Distance(const engine::GameObject& a, const glm::vec3& b) {
        return glm::distance(a.GetTransform().Position(), b);
    }

    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{kContent, *prefs};
};

}  // namespace diningtest
