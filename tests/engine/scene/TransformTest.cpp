// World placement follows every change up the hierarchy, even after it was
// read (and kept) before the change: position, rotation, scale, the inverse,
// and the change count that readers keeping a copy rely on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace {

using engine::GameObject;
using engine::Scene;

struct Rig {
    Scene scene;
    GameObject* root = nullptr;
    GameObject* middle = nullptr;
    GameObject* leaf = nullptr;
    GameObject* other = nullptr;
    Rig() {
        root = &scene.CreateObject("root");
        middle = &scene.CreateObject("middle", &root->GetTransform());
        leaf = &scene.CreateObject("leaf", &middle->GetTransform());
        other = &scene.CreateObject("other");
        root->GetTransform().SetLocalPosition({1, 0, 0});
        middle->GetTransform().SetLocalPosition({0, 2, 0});
        leaf->GetTransform().SetLocalPosition({0, 0, 3});
        other->GetTransform().SetLocalPosition({10, 0, 0});
    }
};

void ExpectNear(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Transform, WorldPlacementFollowsEveryChangeAboveIt) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> change;
        glm::vec3 leafPosition;
        glm::vec3 leafForward;
        glm::vec3 leafScale{1, 1, 1};
    };
    const Case cases[] = {
        {"nothing", [](Rig&) {}, {1, 2, 3}, {0, 0, 1}},
        {"root moved", [](Rig& r) { r.root->GetTransform().SetLocalPosition({5, 0, 0}); }, {5, 2, 3}, {0, 0, 1}},
        {"root placed in the world", [](Rig& r) { r.root->GetTransform().SetPosition({0, 0, -1}); }, {0, 2, 2}, {0, 0, 1}},
        {"middle turned",
         [](Rig& r) { r.middle->GetTransform().SetLocalEulerAngles({0, 90, 0}); },
         {4, 2, 0},
         {1, 0, 0}},
        {"root turned in the world",
         [](Rig& r) { r.root->GetTransform().SetRotation(engine::Transform::FromEuler({0, -90, 0})); },
         {-2, 2, 0},
         {-1, 0, 0}},
        {"root scaled", [](Rig& r) { r.root->GetTransform().SetLocalScale({2, 2, 2}); }, {1, 4, 6}, {0, 0, 1}, {2, 2, 2}},
        {"middle moved under another parent, keeping local values",
         [](Rig& r) { r.middle->GetTransform().SetParent(&r.other->GetTransform(), false); },
         {10, 2, 3},
         {0, 0, 1}},
        {"middle moved to the root, keeping world values",
         [](Rig& r) {
             r.middle->GetTransform().SetParent(nullptr, true);
             r.root->GetTransform().SetLocalPosition({100, 0, 0});
         },
         {1, 2, 3},
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Read first, so a kept placement would be stale after the change.
        engine::Transform& leaf = rig.leaf->GetTransform();
        (void)leaf.Position();
        (void)leaf.Rotation();
        (void)leaf.LossyScale();
        (void)leaf.InverseTransformPoint({0, 0, 0});
        const std::uint64_t count = leaf.ChangeCount();
        c.change(rig);
        if (std::string(c.name) == "nothing") EXPECT_EQ(leaf.ChangeCount(), count);
        else EXPECT_GT(leaf.ChangeCount(), count) << "a reader keeping a copy must look again";
        ExpectNear(leaf.LossyScale(), c.leafScale);
        ExpectNear(leaf.InverseTransformPoint(c.leafPosition), {0, 0, 0});
        ExpectNear(rig.leaf->GetTransform().Position(), c.leafPosition);
        ExpectNear(rig.leaf->GetTransform().Forward(), c.leafForward);
        ExpectNear(rig.leaf->GetTransform().TransformPoint({0, 0, 0}), c.leafPosition);
    }
}

// A reader (physics) compares the count with the one it saw when it last read the
// rotation: every change made after such a read must show, however many came before.
TEST(Transform, EveryChangeAfterAReadShowsInTheCount) {
    Rig rig;
    engine::Transform& leaf = rig.leaf->GetTransform();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        (void)leaf.Rotation();
        const std::uint64_t seen = leaf.ChangeCount();
        rig.middle->GetTransform().SetLocalPosition({0, 2.0f + static_cast<float>(round), 0});
        rig.root->GetTransform().SetLocalScale({1, 1, 1});  // a second change before anyone reads
        EXPECT_GT(leaf.ChangeCount(), seen);
        ExpectNear(leaf.Position(), {1, 2.0f + static_cast<float>(round), 3});
    }
}

// A parent's children stay in the order they came, whatever mix of adding, re-parenting
// away and destroying happens (the first few are kept apart from the rest): checked
// against a plain list over a long run of random changes, with every child's world
// placement following the parent.
TEST(Transform, ChildrenKeepTheirOrderThroughAnyAddingAndRemoving) {
    Scene scene;
    GameObject& parent = scene.CreateObject("parent");
    GameObject& elsewhere = scene.CreateObject("elsewhere");
    parent.GetTransform().SetPosition({0, 5, 0});
    std::vector<GameObject*> pool;
    for (int i = 0; i < 14; ++i) pool.push_back(&scene.CreateObject("child" + std::to_string(i)));
    std::vector<engine::Transform*> expected;
    std::mt19937 random(7);
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        GameObject& pick = *pool[random() % pool.size()];
        engine::Transform& t = pick.GetTransform();
        const bool below = t.Parent() == &parent.GetTransform();
        if (!below) {
            t.SetParent(&parent.GetTransform(), false);
            t.SetLocalPosition({static_cast<float>(step), 0, 0});
            expected.push_back(&t);
        } else {
            t.SetParent(random() % 2 ? &elsewhere.GetTransform() : nullptr);
            expected.erase(std::find(expected.begin(), expected.end(), &t));
        }
        // Now and then everything leaves, which takes the list back to where it started.
        if (step % 97 == 96) {
            for (engine::Transform* c : expected) c->SetParent(nullptr);
            expected.clear();
        }
        const auto children = parent.GetTransform().Children();
        ASSERT_EQ(std::vector<engine::Transform*>(children.begin(), children.end()), expected);
        ASSERT_EQ(parent.GetTransform().ChildCount(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(parent.GetTransform().Child(i), expected[i]);
            EXPECT_NEAR(expected[i]->Position().y, 5.0f, 1e-5f);
        }
    }
    // A destroyed child leaves its parent's list at the end of the frame, the others keep their order.
    while (expected.size() < 5) {
        for (GameObject* o : pool)
            if (o->GetTransform().Parent() != &parent.GetTransform()) {
                o->GetTransform().SetParent(&parent.GetTransform());
                expected.push_back(&o->GetTransform());
                break;
            }
    }
    scene.Destroy(expected[1]->GetObject());
    scene.EndFrame();
    expected.erase(expected.begin() + 1);
    const auto children = parent.GetTransform().Children();
    EXPECT_EQ(std::vector<engine::Transform*>(children.begin(), children.end()), expected);
}

}  // namespace
