// The progress ring (station fill and the player's pick timer) and the need
// icon: what they show and where on the screen they follow their targets.

#include "PlayerFixture.h"
#include "engine/camera/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIImage.h"
#include "game/kitchen/Need.h"
#include "game/core/Waiting.h"

namespace playertest {
namespace {

// Creates the ring and the need icon under UIRoot2 and checks their position, picture and
// visibility. The ring works in two ways: a station sets its fill with LoadNowByStation after
// InitStation, while the player's own ring is a timer started by LoadNow that sends curPickFood to
// the hand when it runs out. Both widgets follow a world target by projecting a point above it
// through the main camera. The expected positions come from the same camera, so they do not depend
// on the screen size.
class Indicators : public PlayerScene {
protected:
    engine::GameObject& Widget(std::string_view path) {
        return Scene().Instantiate(runtime.GetResources().RequireTemplate(path), &Find("UIRoot2").GetTransform());
    }
    glm::vec3 Projected(const glm::vec3& world) {
        return engine::Camera::Main(Scene())->WorldToScreenPoint(world);
    }
};

TEST_F(Indicators, FollowTheirTargetsOnTheScreen) {
    engine::GameObject& target = Scene().CreateObject("Shelf");
    engine::GameObject& ringObject = Widget("Others/waiting");
    auto& ring = *ringObject.GetComponent<game::Waiting>();
    ring.InitStation(&target, nullptr);
    // The ring stays inactive after InitStation, so it needs one call with a fill below 1 before
    // it can follow anything.
    ring.LoadNowByStation(0.3f, false);
    engine::GameObject& iconObject = Widget("Others/gantanhao");
    iconObject.GetComponent<game::Need>()->Init(nullptr, &target);

    // Two places, so that a widget positioned just once at the start would fail.
    for (const glm::vec3 at : {glm::vec3(3, 0, 2), glm::vec3(-4, 1, 6)}) {
        target.GetTransform().SetPosition(at);
        runtime.Frame(kFrame);
        // The height is added in the world, before projecting. For the target at (3, 0, 2) the
        // ring uses the point (3, 4.2, 2) and the icon (3, 2.2, 2).
        EXPECT_NEAR(glm::distance(ringObject.GetTransform().Position(), Projected(at + glm::vec3(0, 4.2f, 0))), 0.0f,
                    1e-3f);
        EXPECT_NEAR(glm::distance(iconObject.GetTransform().Position(), Projected(at + glm::vec3(0, 2.2f, 0))), 0.0f,
                    1e-3f);
    }
    Scene().Destroy(target);
    // One frame lets the target disappear. The position is read after it, and the next frame must
    // not change it.
    runtime.Frame(kFrame);
    const glm::vec3 left = iconObject.GetTransform().Position();
    runtime.Frame(kFrame);
    EXPECT_EQ(iconObject.GetTransform().Position(), left) << "an icon whose target is gone stays put";
}

TEST_F(Indicators, StationRingShowsItsFillUntilFullAndFireOnlyWhenSpedUp) {
    engine::GameObject& ringObject = Widget("Others/waiting");
    auto& ring = *ringObject.GetComponent<game::Waiting>();
    ring.InitStation(&Avatar(), nullptr);
    EXPECT_FALSE(ringObject.ActiveSelf()) << "off until the first cooking frame";
    EXPECT_EQ(ring.fillImg->color, glm::vec4(0, 1, 0, 1));
    // The cases run in order on one ring. The last follows the full one, so it also shows that a
    // hidden ring comes back when a new fill begins.
    struct Case {
        float fill;
        bool speeder, shown, fire;
    } cases[] = {{0.5f, false, true, false}, {0.7f, true, true, true}, {1.0f, false, false, false},
                 {0.2f, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << c.fill);
        ring.LoadNowByStation(c.fill, c.speeder);
        if (!c.shown) {
            // At full the scale drops to zero within the call itself. The object is only checked
            // for being inactive after the wait below.
            EXPECT_EQ(ringObject.GetTransform().LocalScale(), glm::vec3(0.0f));
        }
        RunSeconds(0.2);
        EXPECT_EQ(ringObject.ActiveSelf(), c.shown);
        // Holds for the full case too: the hidden ring still keeps its fill of 1.
        EXPECT_FLOAT_EQ(ring.fillImg->FillAmount(), c.fill);
        EXPECT_EQ(ring.fires->ActiveSelf(), c.fire);
    }
}

TEST_F(Indicators, PickTimerCallsLoadBackOnceWhenItsTimeIsUp) {
    struct Case {
        float seconds;
        bool show;
    } cases[] = {{0.1f, false}, {0.25f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s");
        game::Waiting& ring = *Pick().waiting;
        engine::GameObject& item = Spawn("Food/三文鱼", {0, 1, 2});
        // No box is involved, so the test sets the item that the timer hands over itself. It has
        // to be in place before the timer ends.
        Pick().curPickFood = &item;
        const int carried = Pick().currentCount;
        ring.LoadNow(c.seconds, c.show);
        const std::uint64_t started = Scene().FrameCount();
        // A growing count is the sign that the timer has ended. The cap of 120 frames stops the
        // loop if it never does.
        while (Pick().currentCount == carried && Scene().FrameCount() < started + 120) {
            runtime.Frame(kFrame);
            if (Pick().currentCount == carried) {
                // With show false the ring keeps scale 0 but still counts down. The check is
                // skipped in the frame where the timer ends, since the ring is hidden by then.
                EXPECT_EQ(ring.GetTransform().LocalScale(), glm::vec3(c.show ? 1.0f : 0.0f));
            }
        }
        EXPECT_NEAR(static_cast<double>(Scene().FrameCount() - started) * kFrame, c.seconds, 1e-6)
            << "the picked item flies when the time is up";
        EXPECT_EQ(Pick().currentCount, carried + 1);
        EXPECT_FALSE(ring.GetObject().ActiveSelf());
        EXPECT_EQ(ring.GetTransform().LocalScale(), glm::vec3(0.0f));
        RunSeconds(0.5);
        // The finished timer must not fire again, which would hand over the same item twice.
        EXPECT_EQ(Pick().currentCount, carried + 1) << "called once";
    }
}

TEST_F(Indicators, NeedIconKeepsItsPictureUnlessGivenOne) {
    engine::GameObject& icon = Widget("Others/gantanhao");
    game::Need& need = *icon.GetComponent<game::Need>();
    const engine::Sprite* mark = need.imgicon->sprite;
    // A null sprite means keep the picture from the template.
    need.Init(nullptr, &Avatar());
    EXPECT_EQ(need.imgicon->sprite, mark);
    engine::Sprite fish;
    fish.path = "FoodIcons/三文鱼";
    need.Init(&fish, &Avatar());
    // Compares addresses: the icon holds the pointer it was given, not a copy, so a sprite has to
    // live as long as the icon uses it.
    EXPECT_EQ(need.imgicon->sprite, &fish);
}

}  // namespace
}  // namespace playertest
