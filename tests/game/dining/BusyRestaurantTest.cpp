// Half an hour of a busy dining room: the spawner sends customers to both
// tables, plates keep coming down both belts (a plate that nobody takes goes
// round again, as on the level's looped belts), and the chef collects every
// bill that has come to rest. Nothing the dining room creates may pile up.

#include <algorithm>

#include "engine/physics/Rigidbody.h"
#include "game/core/SaveManager.h"
#include "tests/game/dining/DiningFixture.h"
#include "tests/game/LevelOf.h"

namespace diningtest {
namespace {

class BusyRestaurant : public DiningScene {
protected:
    void SetUp() override {
        prefs->SetInt("desk11", 1);
        Load(kDining);
        Begin();
    }
    /// Keeps three plates on each belt; a plate past the end of its belt starts again.
    void FeedBelts() {
        std::vector<engine::GameObject*> plates;
        for (engine::Transform* p : Find("SushiPool").GetTransform().Children()) plates.push_back(&p->GetObject());
        int onBelt[2] = {0, 0};
        for (engine::GameObject* plate : plates) {
            if (plate->IsDestroying() || !plate->CompareTag("Sushi")) continue;
            glm::vec3 at = plate->GetTransform().Position();
            int table = at.z > 4.0f ? 1 : 0;
            ++onBelt[table];
            if (at.x > 7.5f || at.y < 0.5f)
                plate->GetTransform().SetPosition(Table(table).GetTransform().Position() + glm::vec3(-7.0f, 1.2f, 0.0f));
        }
        for (int table : {0, 1})
            if (onBelt[table] < 3 && Scene().Time() >= nextPlate[table]) {
                ReleasePlate(table);
                nextPlate[table] = Scene().Time() + 1.0;
            }
    }
    /// The chef walks past the tables and picks up every bill that lies still.
    void CollectRestingBills() {
        for (engine::GameObject* bill : Bills()) {
            auto* body = bill->GetComponent<engine::Rigidbody>();
            if (body && body->IsSettled()) Collect(*bill);
        }
    }
    double nextPlate[2] = {0.0, 0.0};
};

TEST_F(BusyRestaurant, LiveObjectsStayBoundedOverThirtyMinutes) {
    const std::int64_t startMoney = gametest::LevelOf(Scene()).Save()->MyMoney();
    std::vector<std::size_t> objects, live;
    int frames = 0;
    for (int minute = 0; minute < 30; ++minute) {
        for (int i = 0; i < static_cast<int>(60.0 / kFrame); ++i, ++frames) {
            if (frames % 12 == 0) FeedBelts();
            if (frames % 120 == 0) CollectRestingBills();
            runtime.Frame(kFrame);
        }
        objects.push_back(Scene().ObjectCount());
        // Everyone still queueing is counted by the spawner; one that is not can never leave.
        int queueing = 0;
        for (game::CustomerAI* c : Customers())
            queueing += c->state == game::CustomerAI::State::Idle || c->state == game::CustomerAI::State::Move;
        EXPECT_LE(queueing, Spawner().curWait) << "minute " << minute;
        live.push_back(engine::Object::LiveCount());
    }
    const std::int64_t earned = gametest::LevelOf(Scene()).Save()->MyMoney() - startMoney;
    // Plates are worth 3 bills of 10: about a meal every 10 s keeps the room busy.
    EXPECT_GT(earned, 30 * 6 * 30) << "the room kept serving";
    auto peak = [](const std::vector<std::size_t>& v, std::size_t from, std::size_t to) {
        return *std::max_element(v.begin() + from, v.begin() + to);
    };
    // Everything present at once is bounded by the cap of customers, their bills and the plates;
    // whatever the first ten minutes reached, the last twenty may not outgrow.
    EXPECT_LE(peak(objects, 10, 30), peak(objects, 0, 10) + 10) << "scene objects";
    EXPECT_LE(peak(live, 10, 30), peak(live, 0, 10) + 40) << "objects and components";
    EXPECT_LE(Spawner().curWait, Spawner().场内最多顾客上限 - 1);
}

}  // namespace
}  // namespace diningtest
