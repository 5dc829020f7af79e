// The throw arc and the four owners' hand-offs: where the arc passes, how each
// owner's item lands (scale, squash, yaw) and that flights run side by side.

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "PlayerFixture.h"
#include "engine/scene/Scene.h"
#include "game/core/Item.h"
#include "game/core/ThrowAnim.h"

namespace playertest {
namespace {

// Checks the throw arc first as a plain function of time, then as flights of real items in a
// running scene. A flight is started with an owner component, an item, a target, a duration and a
// style, and it advances only while the test runs frames. Tests therefore start a throw, run past
// its duration to leave time for the landing squash, and then compare the item's transform with
// the target. Destroying the owner's object ends its flight early.
TEST(ThrowArc, PassesStartMidpointRaisedByTheHeightAndEnd) {
    const glm::vec3 s{0, 1, 0}, e{2, 3, -4};
    // The height is added as 4 * h * t * (1 - t) on top of the straight line. At t = 0.25 that is
    // 4 * 1.5 * 0.1875 = 1.125 over a line height of 1.5, so y is 2.625; at t = 0.5 it is the full
    // 1.5.
    struct Case {
        float t;
        glm::vec3 expected;
    } cases[] = {{0.0f, s}, {0.5f, {1, 2 + 1.5f, -2}}, {1.0f, e}, {0.25f, {0.5f, 1.5f + 4 * 1.5f * 0.1875f, -1}}};
    for (const Case& c : cases) {
        const glm::vec3 p = game::Throw(s, e, 1.5f, c.t);
        EXPECT_NEAR(glm::distance(p, c.expected), 0.0f, 1e-5f) << "t = " << c.t;
    }
}

// Has no state of its own: it gives a throw a component to belong to, on an object that a test can
// destroy.
struct ThrowOwner : engine::Component {};

class HandOff : public PlayerScene {
protected:
    struct Flight {
        std::vector<glm::vec3> positions;
        // The bounds start inverted so that the first sample replaces both. They are kept per
        // axis, so x and y may come from different frames.
        glm::vec3 minScale{1e9f}, maxScale{-1e9f};
    };
    /// Runs frames for `seconds`, logging the item's world position and local scale.
    Flight Follow(engine::GameObject& item, double seconds) {
        Flight f;
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) {
            runtime.Frame(kFrame);
            f.positions.push_back(item.GetTransform().Position());
            f.minScale = glm::min(f.minScale, item.GetTransform().LocalScale());
            f.maxScale = glm::max(f.maxScale, item.GetTransform().LocalScale());
        }
        return f;
    }
    ThrowOwner& Owner() {
        engine::GameObject& o = Scene().CreateObject("ThrowOwner");
        return o.AddComponent<ThrowOwner>();
    }
};

TEST_F(HandOff, StationThrowPeaksTwoAndAHalfAboveTheLineAtMidFlight) {
    engine::GameObject& item = Spawn("Food/三文鱼", {0, 1, 0});
    game::ThrowAnim(Owner(), item, {2, 1, 0}, 0.2f, game::ThrowStyle::Station());
    const Flight f = Follow(item, 0.4);
    // The flight of 0.2 s is 24 frames, so half-time falls on a frame and not between two; there
    // the arc stands 2.5 above the line, at y = 3.5.
    auto mid = std::find_if(f.positions.begin(), f.positions.end(),
                            [](const glm::vec3& p) { return std::abs(p.x - 1.0f) < 1e-3f; });
    ASSERT_NE(mid, f.positions.end()) << "no frame at mid-flight";
    EXPECT_NEAR(glm::distance(*mid, glm::vec3(1, 3.5f, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(f.positions.back(), glm::vec3(2, 1, 0)), 0.0f, 1e-5f);
}

TEST_F(HandOff, EachOwnerLandsWithItsOwnSquashRestScaleAndASmallYaw) {
    // The squash is the rest scale times 1.5 across and 0.8 in height, or 1.25 and 0.9 for the
    // shelves: the player's 0.45 gives 0.675 and 0.36.
    struct Case {
        const char* owner;
        game::ThrowStyle style;
        glm::vec3 squash, rest;
    } cases[] = {
        {"player", game::ThrowStyle::Player(), {0.675f, 0.36f, 0.675f}, glm::vec3(0.45f)},
        {"shelf", game::ThrowStyle::Shelf(false), {1.25f, 0.9f, 1.25f}, glm::vec3(1.0f)},
        {"shelf hand-over", game::ThrowStyle::Shelf(true), {1.5625f, 1.125f, 1.5625f}, glm::vec3(1.25f)},
        {"station", game::ThrowStyle::Station(), {1.5f, 0.8f, 1.5f}, glm::vec3(1.0f)},
        {"customer", game::ThrowStyle::Customer(), {1.875f, 1.0f, 1.875f}, glm::vec3(1.25f)},
    };
    engine::GameObject& anchor = Scene().CreateObject("Anchor");
    anchor.GetTransform().SetPosition({3, 1, 3});
    // The landing yaw is checked only against a range, so each style is thrown eight times to
    // sample it.
    for (int round = 0; round < 8; ++round)
        for (Case& c : cases) {
            SCOPED_TRACE(c.owner);
            engine::GameObject& item = Spawn("Food/米饭", {0, 2, 0});
            item.GetTransform().SetEulerAngles({30, 0, 20});
            // Unlike any rest scale in the table, so a throw that left the scale alone would fail.
            item.GetTransform().SetLocalScale(glm::vec3(0.7f));
            // A local style takes its target relative to the parent. The anchor stands away from
            // the origin, so mixing up local and world space would miss the target.
            if (c.style.space == game::ThrowStyle::Space::Local) item.GetTransform().SetParent(&anchor.GetTransform());
            game::ThrowAnim(Owner(), item, {0, 0.5f, 0}, 0.1f, c.style);
            const Flight f = Follow(item, 0.5);
            EXPECT_NEAR(glm::distance(item.GetTransform().LocalScale(), c.rest), 0.0f, 1e-5f);
            // The largest scale seen may also be the starting 0.7: for the player it exceeds the
            // squash of 0.675 across.
            EXPECT_NEAR(glm::distance(f.maxScale, glm::max(glm::max(c.squash, c.rest), glm::vec3(0.7f))), 0.0f, 1e-4f);
            EXPECT_NEAR(f.minScale.y, std::min(c.squash.y, 0.7f), 1e-4f);
            const glm::vec3 e = item.GetTransform().LocalEulerAngles();
            EXPECT_NEAR(e.x, 0.0f, 1e-3f);
            EXPECT_NEAR(e.z, 0.0f, 1e-3f);
            const float yaw = e.y > 180.0f ? e.y - 360.0f : e.y;
            EXPECT_LE(std::abs(yaw), 15.0f + 1e-3f);
            const glm::vec3 end = c.style.space == game::ThrowStyle::Space::Local
                                      ? item.GetTransform().LocalPosition()
                                      : item.GetTransform().Position();
            EXPECT_NEAR(glm::distance(end, glm::vec3(0, 0.5f, 0)), 0.0f, 1e-5f);
        }
}

TEST_F(HandOff, ItemsFlyingIntoTheHandFollowTheAvatar) {
    engine::GameObject& item = Spawn("Food/三文鱼", {0, 1, 3});
    Pick().FlyToHand(&item, false, 0.3f);
    // The avatar is still walking when the checks run, so an arc aimed at the hand's position at
    // the start would end behind it.
    Stick({1, 0});
    Frames(60);
    engine::GameObject& hold = Find("Hold");
    EXPECT_EQ(item.GetTransform().Parent(), &hold.GetTransform());
    EXPECT_NEAR(glm::distance(item.GetTransform().Position(), hold.GetTransform().Position()), 0.0f, 1e-4f);
}

TEST_F(HandOff, TwoItemsThrownInOneFrameLandAtTheirOwnHeights) {
    engine::GameObject& nori = Spawn("Food/紫菜", {1, 0, 0});
    engine::GameObject& salmon = Spawn("Food/三文鱼", {-1, 0, 0});
    Pick().FlyToHand(&nori, false, 0.15f);
    Pick().FlyToHand(&salmon, false, 0.15f);
    // The second throw relies on this: it takes the next slot, 0.25 higher, although the first
    // item has not landed yet.
    EXPECT_EQ(Pick().currentCount, 2) << "counted when the throws start";
    Frames(12);
    EXPECT_GT(nori.GetTransform().LocalPosition().y, 1.0f) << "both are still in the air";
    EXPECT_GT(salmon.GetTransform().LocalPosition().y, 1.0f);
    RunSeconds(0.4);
    EXPECT_NEAR(glm::distance(nori.GetTransform().LocalPosition(), glm::vec3(0, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(salmon.GetTransform().LocalPosition(), glm::vec3(0, 0.25f, 0)), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(salmon.GetTransform().LocalScale().y, 0.45f);
}

// Hand-offs in the air at once each keep their own arc, also while others end early
// (their owner gone mid-flight) and new ones start in their place, and a landing step
// may start the next throw: every surviving item lands where it was sent, on time.
TEST_F(HandOff, OverlappingThrowsWhoseOwnersComeAndGoEachLandAtTheirOwnTarget) {
    // Only the owner of a cut flight is destroyed; the item lives on, so its pointer stays valid
    // for the final checks.
    struct Thrown {
        engine::GameObject* item;
        glm::vec3 target;
        engine::GameObject* owner;
        bool cut;
    };
    std::vector<Thrown> thrown;
    int relayed = 0;
    engine::GameObject& relayItem = Spawn("Food/米饭", {0, 0, -5});
    ThrowOwner& relayOwner = Owner();
    for (int wave = 0; wave < 6; ++wave) {
        for (int k = 0; k < 5; ++k) {
            const float x = static_cast<float>(wave * 5 + k);
            engine::GameObject& item = Spawn("Food/三文鱼", {x, 0, 0});
            ThrowOwner& owner = Owner();
            const glm::vec3 target{x, 1, 4};
            game::ThrowStyle style = game::ThrowStyle::Station();
            // The references captured here name locals of the test that outlive every flight,
            // while the wave is copied because the loop changes it.
            if (k == 0)  // lands, then sends another item on from its landing step
                style.onLanding = [&relayItem, &relayOwner, &relayed, wave](engine::GameObject&) {
                    ++relayed;
                    // The one relay item is sent again by each wave. Landings are 9 frames apart
                    // and its flight takes 6, so the previous arc is over by now, and the last
                    // target is z = 5.
                    relayItem.GetTransform().SetPosition({0, 0, -5});
                    game::ThrowAnim(relayOwner, relayItem,
                                    {-1, 0, static_cast<float>(wave)}, 0.05f, game::ThrowStyle::Customer());
                };
            game::ThrowAnim(owner, item, target, 0.3f, style);
            thrown.push_back({&item, target, &owner.GetObject(), k == 2});
        }
        // A flight takes 36 frames and a wave starts every 9, so about four waves are in the air
        // together. A cut item has flown a quarter of its way.
        Frames(9);  // the next wave starts while this one flies
        for (Thrown& t : thrown)
            if (t.cut && t.owner) {
                Scene().Destroy(*t.owner);
                // The loop passes over earlier waves again, and the null keeps it from destroying
                // the same owner twice.
                t.owner = nullptr;
            }
    }
    RunSeconds(0.8);
    EXPECT_EQ(relayed, 6);
    EXPECT_NEAR(glm::distance(relayItem.GetTransform().Position(), glm::vec3(-1, 0, 5)), 0.0f, 1e-4f);
    for (const Thrown& t : thrown) {
        // Start and target share the same x, different for each item, so it identifies the item
        // even when its flight was cut.
        SCOPED_TRACE(t.item->GetTransform().Position().x);
        if (t.cut) {
            EXPECT_GT(glm::distance(t.item->GetTransform().Position(), t.target), 0.1f) << "its flight ended with its owner";
        } else {
            EXPECT_NEAR(glm::distance(t.item->GetTransform().Position(), t.target), 0.0f, 1e-4f);
            EXPECT_NEAR(t.item->GetTransform().LocalScale().x, 1.0f, 1e-5f);
        }
    }
}

}  // namespace
}  // namespace playertest
