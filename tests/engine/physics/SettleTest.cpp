// Bills a customer leaves: thin boxes dropped in a column onto a table top
// that must come to rest there, stay still, and fall again when what they
// rest on goes away.

#include <algorithm>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

class Bills : public PhysicsScene {
protected:
    static constexpr float kTop = 1.0f;  // table top height
    GameObject* table = nullptr;

    void SetUp() override { table = &Box("table", {0, kTop - 0.05f, 0}, {1.6f, 0.1f, 1.0f}, Motion::Static); }

    GameObject& Bill(int i, glm::vec3 at, float yaw) {
        GameObject& bill = Box("bill" + std::to_string(i), at, {0.3f, 0.02f, 0.15f}, Motion::Dynamic);
        bill.GetTransform().SetEulerAngles({0, yaw, 0});
        bill.GetComponent<Rigidbody>()->settleOnLanding = true;
        return bill;
    }
};

TEST_F(Bills, TwentyDroppedInAColumnComeToRestOnTheTableWithinTwoSeconds) {
    std::vector<GameObject*> bills;
    // As a customer pays: one bill a frame, 0.25 apart, each at its own heading.
    for (int i = 0; i < 20; ++i) {
        float yaw = -90.0f + static_cast<float>((i * 37) % 31 - 15);
        bills.push_back(&Bill(i, {0.1f, kTop + 0.05f + 0.25f * static_cast<float>(i), -0.05f}, yaw));
        scene.Frame(1.0 / 120.0);
    }
    scene.RunFor(2.0 - 20.0 / 120.0);
    std::vector<glm::vec3> rest;
    for (GameObject* b : bills) {
        auto& rb = *b->GetComponent<Rigidbody>();
        glm::vec3 p = b->GetTransform().Position();
        EXPECT_TRUE(rb.IsSettled()) << b->Name() << " at " << p.y;
        EXPECT_GT(p.y, kTop) << b->Name() << " is above the top";
        EXPECT_LT(p.y, kTop + 20 * 0.02f + 0.05f) << b->Name() << " is in the pile";
        EXPECT_LT(std::abs(p.x), 0.8f) << b->Name() << " is over the table";
        EXPECT_LT(std::abs(p.z), 0.5f) << b->Name() << " is over the table";
        rest.push_back(p);
    }
    // A pile, not a heap of bills inside each other: one bill thickness apart.
    std::vector<float> heights;
    for (const glm::vec3& p : rest) heights.push_back(p.y);
    std::sort(heights.begin(), heights.end());
    EXPECT_NEAR(heights.front(), kTop + 0.01f, 1e-3f);
    for (std::size_t i = 1; i < heights.size(); ++i)
        EXPECT_NEAR(heights[i] - heights[i - 1], 0.02f, 2e-3f) << "bill " << i << " of the pile";
    scene.RunFor(1.0);
    for (std::size_t i = 0; i < bills.size(); ++i)
        EXPECT_EQ(bills[i]->GetTransform().Position(), rest[i]) << bills[i]->Name() << " moved after settling";
}

TEST_F(Bills, AFallingBillSettlesOnlyOnceItLands) {
    GameObject& bill = Bill(0, {0, kTop + 1.0f, 0}, 0);
    Step(5);
    EXPECT_FALSE(bill.GetComponent<Rigidbody>()->IsSettled());
    EXPECT_LT(bill.GetComponent<Rigidbody>()->Velocity().y, -0.5f);
    scene.RunFor(1.0);
    EXPECT_TRUE(bill.GetComponent<Rigidbody>()->IsSettled());
    EXPECT_NEAR(bill.GetTransform().Position().y, kTop + 0.01f, 0.005f) << "rests on the top, not in it";
}

struct SupportCase {
    const char* name;
    std::function<void(engine::Scene&, GameObject& support)> remove;
};
void PrintTo(const SupportCase& c, std::ostream* out) { *out << c.name; }

class LosingSupport : public Bills, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(LosingSupport, ASettledBillFallsAgainAndResettles) {
    // The lower bill rests on a small box standing on the table; the upper one on the lower.
    GameObject& stand = Box("stand", {0, kTop + 0.1f, 0}, {0.4f, 0.2f, 0.4f}, Motion::Static);
    GameObject& lower = Bill(0, {0, kTop + 0.25f, 0}, 0);
    GameObject& upper = Bill(1, {0, kTop + 0.5f, 0}, 10);
    scene.RunFor(1.0);
    ASSERT_TRUE(lower.GetComponent<Rigidbody>()->IsSettled());
    ASSERT_TRUE(upper.GetComponent<Rigidbody>()->IsSettled());
    GetParam().remove(scene, stand);
    Step(3);
    EXPECT_FALSE(upper.GetComponent<Rigidbody>()->IsSettled()) << "what it rested on went away";
    scene.RunFor(1.5);
    for (GameObject* b : {&lower, &upper}) {
        EXPECT_TRUE(b->GetComponent<Rigidbody>()->IsSettled()) << b->Name();
        EXPECT_LT(b->GetTransform().Position().y, kTop + 0.06f) << b->Name() << " came down to the table";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bills, LosingSupport,
    ::testing::Values(SupportCase{"SwitchedOff",
                                  [](engine::Scene&, GameObject& s) { s.GetComponent<Collider>()->SetEnabled(false); }},
                      SupportCase{"Destroyed", [](engine::Scene& scene, GameObject& s) { scene.Destroy(s); }},
                      SupportCase{"Deactivated", [](engine::Scene&, GameObject& s) { s.SetActive(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bills, TheBillsAboveACollectedBillComeDownToTheTable) {
    // Collecting takes a bill out of the pile as the player's pickup does: its collider
    // goes off and it floats away; what lay on it must not stay up in the air.
    std::vector<GameObject*> bills;
    for (int i = 0; i < 4; ++i) {
        bills.push_back(&Bill(i, {0, kTop + 0.05f + 0.25f * static_cast<float>(i), 0}, 0));
        scene.Frame(1.0 / 120.0);
    }
    scene.RunFor(1.5);
    for (GameObject* b : bills) ASSERT_TRUE(b->GetComponent<Rigidbody>()->IsSettled()) << b->Name();
    std::sort(bills.begin(), bills.end(),
              [](GameObject* a, GameObject* b) { return a->GetTransform().Position().y < b->GetTransform().Position().y; });
    GameObject& collected = *bills.front();
    collected.GetComponent<Rigidbody>()->useGravity = false;
    collected.GetComponent<Collider>()->SetEnabled(false);
    collected.GetTransform().SetPosition({3, kTop + 2, 0});
    scene.RunFor(1.5);
    for (std::size_t i = 1; i < bills.size(); ++i) {
        EXPECT_TRUE(bills[i]->GetComponent<Rigidbody>()->IsSettled()) << bills[i]->Name();
        EXPECT_LT(bills[i]->GetTransform().Position().y, kTop + 0.01f + 0.02f * static_cast<float>(i - 1) + 0.01f)
            << bills[i]->Name() << " came down onto the table";
    }
}

TEST_F(Bills, ATallPileCollectedFromBelowComesDownToTheLastBill) {
    // A big payment is a column far taller than the player reaches: he takes the bills
    // near the top, one every few frames, and the rest must keep coming down to him.
    // A pile holding itself up in the air (bills resting on each other in a ring, or on
    // a neighbour's side) would never be collected.
    std::vector<GameObject*> bills;
    for (int i = 0; i < 60; ++i) {
        float yaw = -90.0f + static_cast<float>((i * 37) % 31 - 15);
        float side = 0.02f * static_cast<float>((i * 17) % 7 - 3);
        bills.push_back(&Bill(i, {side, kTop + 0.05f + 0.25f * static_cast<float>(i), -side}, yaw));
        scene.Frame(1.0 / 120.0);
    }
    scene.RunFor(3.0);
    std::vector<bool> taken(bills.size(), false);
    std::size_t collected = 0;
    for (int round = 0; round < 600 && collected < bills.size(); ++round) {
        for (std::size_t i = 0; i < bills.size(); ++i) {
            GameObject& b = *bills[i];
            if (taken[i] || b.GetTransform().Position().y > kTop + 0.1f) continue;
            // As a pickup: collider off, away upwards, gone a moment later.
            b.GetComponent<Rigidbody>()->useGravity = false;
            b.GetComponent<Collider>()->SetEnabled(false);
            b.GetTransform().SetPosition(b.GetTransform().Position() + glm::vec3(0, 2, 0));
            scene.Destroy(b, 0.35);
            taken[i] = true;
            ++collected;
            break;
        }
        Step(3);
    }
    for (std::size_t i = 0; i < bills.size(); ++i)
        if (!taken[i])
            ADD_FAILURE() << bills[i]->Name() << " stays up at " << bills[i]->GetTransform().Position().y - kTop
                          << " above the top" << (bills[i]->GetComponent<Rigidbody>()->IsSettled() ? ", at rest" : "");
}

TEST_F(Bills, ABillThatComesDownOnACornerEndsOnASide) {
    // Bills tumble out of a payment: one that meets the table with a corner first must
    // not freeze standing on it, out of reach above the table's top.
    struct Case {
        const char* name;
        float tilt;  // degrees about x, half of it about z
        float height;
        glm::vec3 spin;
    };
    const Case cases[] = {
        {"tilted, dropped from a metre", 50.0f, 1.0f, {0, 0, 0}},
        {"nearly on its edge, dropped low", 80.0f, 0.3f, {0, 0, 0}},
        {"tumbling from two metres", 20.0f, 2.0f, {6.0f, 0.0f, 4.0f}},
    };
    int i = 0;
    for (const Case& c : cases) {
        GameObject& bill = Bill(10 + i, {0.4f * static_cast<float>(i - 1), kTop + c.height, 0}, 0);
        bill.GetTransform().SetEulerAngles({c.tilt, 0, c.tilt * 0.5f});
        auto& rb = *bill.GetComponent<Rigidbody>();
        rb.SetAngularVelocity(c.spin);
        scene.RunFor(3.0);
        EXPECT_TRUE(rb.IsSettled()) << c.name;
        // At rest on a side, not propped on a corner: four corners down on the table.
        int down = 0;
        for (int corner = 0; corner < 8; ++corner) {
            glm::vec3 local(corner & 1 ? 0.15f : -0.15f, corner & 2 ? 0.01f : -0.01f, corner & 4 ? 0.075f : -0.075f);
            float y = (bill.GetTransform().Position() + bill.GetTransform().Rotation() * local).y;
            EXPECT_GT(y, kTop - 0.01f) << c.name << ": corner " << corner << " is in the table";
            if (y < kTop + 0.015f) ++down;
        }
        EXPECT_GE(down, 4) << c.name << ": rests on " << down << " corners";
        glm::vec3 p = bill.GetTransform().Position();
        EXPECT_LT(std::abs(p.x), 0.8f) << c.name << ": stays on the table";
        EXPECT_LT(std::abs(p.z), 0.5f) << c.name << ": stays on the table";
        scene.Destroy(bill);
        scene.RunFor(0.1);
        ++i;
    }
}

TEST_F(Bills, PlacingOrPushingASettledBillLetsItFallAgain) {
    GameObject& bill = Bill(0, {0, kTop + 0.1f, 0}, 0);
    scene.RunFor(1.0);
    auto& rb = *bill.GetComponent<Rigidbody>();
    ASSERT_TRUE(rb.IsSettled());
    bill.GetTransform().SetPosition({0.3f, kTop + 0.5f, 0});
    Step(2);
    EXPECT_FALSE(rb.IsSettled());
    EXPECT_LT(bill.GetTransform().Position().y, kTop + 0.5f) << "falls from where it was put";
    scene.RunFor(1.0);
    ASSERT_TRUE(rb.IsSettled());
    rb.SetVelocity({0, 2, 0});
    Step(1);
    EXPECT_FALSE(rb.IsSettled());
    EXPECT_GT(bill.GetTransform().Position().y, kTop + 0.02f) << "a push lifts it";
}

TEST_F(Bills, ASettledBillIsFoundByQueriesAndCollectedByTriggers) {
    GameObject& bill = Bill(0, {0, kTop + 0.1f, 0}, 0);
    bill.SetTag("Money");
    scene.RunFor(1.0);
    ASSERT_TRUE(bill.GetComponent<Rigidbody>()->IsSettled());
    std::vector<Collider*> found;
    world.OverlapSphere({0, kTop + 1.0f, 0}, 1.1f, found);
    EXPECT_NE(std::find(found.begin(), found.end(), bill.GetComponent<Collider>()), found.end());
    // A walking avatar: a kinematic body with a trigger passes over the resting bill.
    GameObject& avatar = Sphere("avatar", {-2, kTop, 0}, 0.4f, Motion::Kinematic, true);
    Listen(avatar);
    auto& driver = avatar.AddComponent<FixedDriver>();
    auto& rb = *avatar.GetComponent<Rigidbody>();
    driver.fixed = [&] { rb.MovePosition(rb.Position() + glm::vec3(0.05f, 0, 0)); };
    scene.RunFor(2.0);
    EXPECT_EQ(log.Count("enter", "avatar", "bill0"), 1);
    EXPECT_EQ(log.Count("exit", "avatar", "bill0"), 1);
}

}  // namespace
}  // namespace physics_test
