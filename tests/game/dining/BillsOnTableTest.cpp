// Bills on a table top as a table counts them: every frame the count must be
// what the physics world shows there, a bill reaching into the sphere above
// the top with its pivot close to the top, whatever happened to the bills
// since the table last looked (one landed, was collected, destroyed, switched
// off, fell when the one below it went, or was carried to another table), and
// with a second table so close that the first one's pile is near it too.

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/game/dining/DiningFixture.h"

namespace diningtest {
namespace {

// Runs after the tables in every update and asks the physics world itself what lies on
// each top, as a table looking every frame would see it; notes every frame they disagree.
class TopProbe : public engine::Component {
public:
    std::vector<engine::Ref<game::LinkDesk>> tables;
    std::vector<std::string> disagreements;

    void Update() override {
        auto* physics = GetScene().FindSystem<engine::PhysicsWorld>();
        for (const auto& ref : tables) {
            const game::LinkDesk* table = ref.Get();
            if (!table || !physics) continue;
            const glm::vec3 top = table->桌面点位->GetTransform().Position();
            physics->OverlapSphere(top + glm::vec3(0.0f, 1.0f, 0.0f), game::LinkDesk::kMoneySearchRadius, found);
            int seen = 0;
            for (const engine::Collider* c : found) {
                const engine::GameObject& o = c->GetObject();
                if (o.CompareTag("Money") &&
                    glm::distance(o.GetTransform().Position(), top) < game::LinkDesk::kMoneyCountDistance)
                    ++seen;
            }
            if (seen != table->MoneyOnTable())
                disagreements.push_back("frame " + std::to_string(GetScene().FrameCount()) + ", " +
                                        table->GetObject().Name() + ": counted " +
                                        std::to_string(table->MoneyOnTable()) + ", lying there " +
                                        std::to_string(seen));
        }
    }

private:
    std::vector<engine::Collider*> found;
};

class BillsOnTable : public DiningScene {
protected:
    // Two counters side by side, 1.5 apart: their tops' search spheres do not meet, but
    // a pile on one lies within the distance at which the other looks for bills.
    static constexpr float kCounterTop = 1.0f;
    static constexpr float kGap = 1.5f;

    void SetUp() override {
        Load(kDining);
        Begin();
        Spawner().canSpawn = false;
        left = &MakeTable("LeftTable", {20.0f, 0.0f, 0.0f});
        right = &MakeTable("RightTable", {20.0f + kGap, 0.0f, 0.0f});
        probe = &Scene().CreateObject("Probe").AddComponent<TopProbe>();
        probe->tables = {left, right};
        Frames(2);
    }

    // A counter with a money point half a unit under its top, where bills come to rest.
    game::LinkDesk& MakeTable(const std::string& name, const glm::vec3& at) {
        engine::GameObject& table = Scene().CreateObject(name);
        table.GetTransform().SetPosition(at);
        engine::GameObject& counter = Scene().CreateObject(name + "Counter");
        counter.GetTransform().SetParent(&table.GetTransform(), false);
        counter.GetTransform().SetLocalPosition({0.0f, kCounterTop - 0.5f, 0.0f});
        counter.AddComponent<engine::BoxCollider>().size = {1.2f, 1.0f, 2.0f};
        engine::GameObject& top = Scene().CreateObject(name + "Top");
        top.GetTransform().SetParent(&table.GetTransform(), false);
        top.GetTransform().SetLocalPosition({0.0f, kCounterTop - 0.5f, 0.0f});
        game::LinkDesk& desk = table.AddComponent<game::LinkDesk>();
        desk.桌面点位 = &top;
        return desk;
    }

    // Frames at 120 a second and physics steps at 50 follow a pattern twelve frames long:
    // runs until the next frame is one with a step.
    void FramesUntilAStepIsDue() {
        auto& physics = Scene().System<engine::PhysicsWorld>();
        std::vector<bool> stepped;
        for (int i = 0; i < 12; ++i) {
            const std::uint64_t before = physics.StepCount();
            Frames(1);
            stepped.push_back(physics.StepCount() != before);
        }
        for (std::size_t next = 0; !stepped[next]; next = (next + 1) % stepped.size()) Frames(1);
    }

    glm::vec3 TopOf(const game::LinkDesk& table) { return table.桌面点位->GetTransform().Position(); }

    // A bill laid where a customer pays: its pivot `height` above the money point, `aside`
    // along the counter.
    engine::GameObject& LayBill(const game::LinkDesk& table, float height, float aside = 0.0f) {
        engine::GameObject& bill = Scene().Instantiate(runtime.GetResources().RequireTemplate("Others/bill"),
                                                       &Find("CashPool").GetTransform());
        bill.GetTransform().SetPosition(TopOf(table) + glm::vec3(0.0f, height, aside));
        return bill;
    }
    std::vector<engine::Ref<engine::GameObject>> LayPile(const game::LinkDesk& table, int count) {
        std::vector<engine::Ref<engine::GameObject>> pile;
        for (int i = 0; i < count; ++i) pile.emplace_back(&LayBill(table, 0.1f + 0.25f * static_cast<float>(i)));
        return pile;
    }

    game::LinkDesk* left = nullptr;
    game::LinkDesk* right = nullptr;
    TopProbe* probe = nullptr;
};

TEST_F(BillsOnTable, EveryFrameTheCountIsWhatLiesOnTheTopWhateverHappensToTheBills) {
    std::vector<engine::Ref<engine::GameObject>> pile = LayPile(*left, 6);
    auto bill = [&](std::size_t i) -> engine::GameObject& { return *pile[i]; };
    std::vector<engine::Ref<engine::GameObject>> lone;

    struct Step {
        const char* what;
        std::function<void()> act;
        double seconds;
        int onLeft, onRight;
    };
    const Step steps[] = {
        {"a pile of six lands on the left top", [] {}, 2.0, 6, 0},
        {"the top bill is collected", [&] { Collect(bill(5)); }, 0.5, 5, 0},
        {"one in the middle is destroyed: those above fall onto the rest",
         [&] { Scene().Destroy(bill(2)); }, 1.5, 4, 0},
        {"the bottom one is collected: the pile falls and lands again", [&] { Collect(bill(0)); }, 1.5, 3, 0},
        {"one is switched off", [&] { bill(4).SetActive(false); }, 0.5, 2, 0},
        {"and back on where it lay", [&] { bill(4).SetActive(true); }, 1.0, 3, 0},
        {"one is carried over to the right top",
         [&] {
             bill(1).GetTransform().SetPosition(TopOf(*right) + glm::vec3(0.0f, 0.3f, 0.0f));
         },
         1.5, 2, 1},
        {"one is put down between the tables, too far from either top",
         [&] {
             bill(3).GetTransform().SetPosition(TopOf(*left) + glm::vec3(0.5f * kGap, -0.5f, 1.5f));
         },
         1.5, 1, 1},
        {"three bills are paid apart on the right top",
         [&] {
             for (float z : {-0.6f, -0.35f, 0.35f}) lone.emplace_back(&LayBill(*right, 0.1f, z));
         },
         1.5, 1, 4},
        {"they are destroyed one at a time, each just before a frame with a physics step: it leaves "
         "the world in that step, before the end of the frame takes it away",
         [&] {
             auto& physics = Scene().System<engine::PhysicsWorld>();
             for (auto& b : lone) {
                 FramesUntilAStepIsDue();
                 const std::uint64_t steps = physics.StepCount();
                 Scene().Destroy(*b);
                 Frames(1);
                 EXPECT_EQ(physics.StepCount(), steps + 1);
             }
         },
         0.1, 1, 1},
        {"a bill paid on the right counter, close to its top but not reaching into the sphere above it",
         [&] { LayBill(*right, 0.1f, 0.8f); }, 1.5, 1, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        RunSeconds(step.seconds);
        EXPECT_EQ(left->MoneyOnTable(), step.onLeft);
        EXPECT_EQ(right->MoneyOnTable(), step.onRight);
        for (const std::string& d : probe->disagreements) ADD_FAILURE() << d;
        probe->disagreements.clear();
    }
}

}  // namespace
}  // namespace diningtest
