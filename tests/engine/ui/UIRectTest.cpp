// Layout: anchors, pivots and sizes to screen pixels on screens of several
// sizes, the canvas scale, keeping anchored positions when the screen
// changes, and placing widgets at projected screen points.

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "UiTestScene.h"

namespace {

using uitest::RectPlacement;
using uitest::UiScene;

void ExpectNear(glm::vec2 actual, glm::vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

struct LayoutCase {
    const char* name;
    RectPlacement placement;
    glm::vec2 min, max;  // on a 1080 × 1920 screen
};

// The wallet's anchor is the corner (1080, 1920). The offset (-20, -30) puts its pivot, which is
// also its upper right corner, at (1060, 1890), and 200 × 100 back from there gives (860, 1790).
// Where the anchors span an axis, the size is added to the span: the top bar is 1080 - 40 = 1040
// wide. The resize test picks entries by index, so their order matters.
const LayoutCase kLayouts[] = {
    {"wallet, top right", {{1, 1}, {1, 1}, {1, 1}, {200, 100}, {-20, -30}}, {860, 1790}, {1060, 1890}},
    {"bottom left", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {10, 10}}, {10, 10}, {110, 110}},
    {"top bar stretched", {{0, 1}, {1, 1}, {0.5f, 1}, {-40, 120}, {0, 0}}, {20, 1800}, {1060, 1920}},
    {"centre default", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}}, {490, 910}, {590, 1010}},
    {"full screen", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {0, 0}, {1080, 1920}},
};

TEST(UIRect, AnchorsPlaceRectsOnTheReferenceScreen) {
    UiScene ui;
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        auto& o = ui.Add(c.name, c.placement);
        auto [min, max] = UiScene::ScreenBounds(o);
        ExpectNear(min, c.min, "min");
        ExpectNear(max, c.max, "max");
        // The position read back has to be the one that was set, not the pixels the layout made of
        // it.
        ExpectNear(o.GetComponent<engine::UIRect>()->AnchoredPosition(), c.placement.anchoredPosition, "anchored");
    }
}

// A match of 0 takes the width ratio to the 1080 × 1920 reference, 1 takes the height ratio, and
// values between blend the logarithms of the two.
TEST(UIRect, CanvasScalesWithTheScreen) {
    struct Case {
        glm::vec2 screen;
        float match;
        float scale;
    } cases[] = {
        {{1080, 1920}, 0, 1},
        {{540, 960}, 0, 0.5f},
        {{2160, 3840}, 1, 2},
        {{1920, 1080}, 0, 1920.0f / 1080.0f},
        {{1920, 1080}, 1, 1080.0f / 1920.0f},
        {{1920, 1080}, 0.5f, 1.0f},  // reciprocal ratios cancel in log space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
        UiScene ui(c.screen);
        ui.canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(ui.canvas->ScaleFactor(), c.scale, 1e-5f);
        // The canvas size is the screen divided by the scale: 1920 × 1080 at match 1 has scale
        // 0.5625 and a canvas of about 3413 × 1920. The product must give the screen back on both
        // axes, whichever one is matched.
        EXPECT_NEAR(ui.canvas->Size().x * ui.canvas->ScaleFactor(), c.screen.x, 1e-2f);
        EXPECT_NEAR(ui.canvas->Size().y * ui.canvas->ScaleFactor(), c.screen.y, 1e-2f);
    }
}

// 540 × 960 keeps the reference's aspect, so the width and height ratios agree on 0.5 and the
// expected corners can simply be halved.
TEST(UIRect, HalfSizeScreenHalvesTheLayout) {
    UiScene ui({540, 960});
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        auto [min, max] = UiScene::ScreenBounds(ui.Add(c.name, c.placement));
        ExpectNear(min, c.min * 0.5f, "min");
        ExpectNear(max, c.max * 0.5f, "max");
    }
}

TEST(UIRect, ChildrenAnchorInTheirParentsRect) {
    UiScene ui;
    // Its pivot lands at (540, 1060), so the panel covers (240, 860) to (840, 1260); the children
    // are measured from those corners.
    auto& panel = ui.Add("panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 400}, {0, 100}});
    auto& corner = ui.Add("corner", {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {0, 0}}, &panel);
    // Stretched across the panel's top: 600 - 20 = 580 wide and centred, from x 250 to 830, with
    // its top 10 below 1260 and its bottom 80 below that, at 1170.
    auto& row = ui.Add("row", {{0, 1}, {1, 1}, {0.5f, 1}, {-20, 80}, {0, -10}}, &panel);
    auto [cmin, cmax] = UiScene::ScreenBounds(corner);
    ExpectNear(cmin, {240, 860}, "corner min");
    ExpectNear(cmax, {290, 910}, "corner max");
    auto [rmin, rmax] = UiScene::ScreenBounds(row);
    ExpectNear(rmin, {250, 1170}, "row min");
    ExpectNear(rmax, {830, 1250}, "row max");
    // A scaled parent (a popping panel) scales its children around its pivot.
    panel.GetTransform().SetLocalScale(glm::vec3(0.5f));
    // The corner's lower left is (-300, -200) from the panel's pivot; halved, that is (-150,
    // -100), which gives (390, 960), and its 50 units shrink to 25.
    auto [smin, smax] = UiScene::ScreenBounds(corner);
    ExpectNear(smin, {390, 960}, "scaled corner min");
    ExpectNear(smax, {415, 985}, "scaled corner max");
}

TEST(UIRect, ScreenResizeKeepsAnchoredPositions) {
    UiScene ui;
    auto& wallet = ui.Add("wallet", kLayouts[0].placement);
    auto& bar = ui.Add("bar", kLayouts[2].placement);
    auto& hidden = ui.Add("hidden panel", kLayouts[1].placement);
    hidden.SetActive(false);  // inactive panels are laid out too, for when they open

    ASSERT_TRUE(ui.Ui().SetScreenSize({1920, 1080}));
    const float s = 1920.0f / 1080.0f;  // match width
    auto [wmin, wmax] = UiScene::ScreenBounds(wallet);
    // Offsets are canvas units, so they grow with the scale: 20 units are about 35.6 pixels here,
    // and the corner ends near (1884.4, 1026.7).
    ExpectNear(wmax, {1920 - 20 * s, 1080 - 30 * s}, "wallet stays in the corner");
    ExpectNear(wmax - wmin, glm::vec2(200, 100) * s, "wallet size");
    auto [bmin, bmax] = UiScene::ScreenBounds(bar);
    ExpectNear(bmin, {20 * s, 1080 - 120 * s}, "bar min");
    ExpectNear(bmax, {1920 - 20 * s, 1080}, "bar max");
    ExpectNear(wallet.GetComponent<engine::UIRect>()->AnchoredPosition(), {-20, -30}, "anchored kept");
    hidden.SetActive(true);
    // No resize follows the activation, so the bounds have to reflect the one that happened while
    // the panel was hidden.
    ExpectNear(UiScene::ScreenBounds(hidden).first, glm::vec2(10, 10) * s, "hidden panel");

    // A minimised window reports zero: ignored, the layout stays.
    EXPECT_FALSE(ui.Ui().SetScreenSize({0, 0}));
    EXPECT_EQ(ui.Ui().ScreenSize(), glm::vec2(1920, 1080));
    ExpectNear(UiScene::ScreenBounds(wallet).second, wmax, "after a zero size");
}

TEST(UIRect, SetScreenPositionPutsThePivotOnThePoint) {
    UiScene ui({540, 960});  // canvas scale 0.5
    auto& root = ui.Add("UIRoot2", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    auto& ring = ui.Add("ring", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {120, 120}, {0, 0}}, &root);
    auto* rect = ring.GetComponent<engine::UIRect>();
    // Takes pixels although the rect is laid out in canvas units: the point is 30 right of and 80
    // below the screen centre, which is 60 and 160 units at this scale.
    rect->SetScreenPosition({300, 400});
    ExpectNear(rect->ScreenPosition(), {300, 400}, "pivot");
    auto [min, max] = UiScene::ScreenBounds(ring);
    ExpectNear(min, {270, 400}, "min");  // 120 canvas units are 60 pixels
    ExpectNear(max, {330, 460}, "max");
    // Through the transform, as game code does with a projected point (z is depth, ignored).
    ring.GetTransform().SetPosition({100, 200, 12.5f});
    ExpectNear(rect->ScreenPosition(), {100, 200}, "transform placement");
}

TEST(UIRect, ContainsScreenPointFollowsScaleAndRotation) {
    UiScene ui;
    // Unscaled and unturned it covers (440, 910) to (640, 1010), and a point on the edge counts as
    // inside.
    auto& button = ui.Add("button", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}});
    struct Case {
        const char* name;
        glm::vec3 scale;
        float rotationZ;
        glm::vec2 point;
        bool inside;
    } cases[] = {
        {"centre", {1, 1, 1}, 0, {540, 960}, true},
        {"right edge", {1, 1, 1}, 0, {640, 960}, true},
        {"just outside", {1, 1, 1}, 0, {641, 960}, false},
        {"top edge", {1, 1, 1}, 0, {540, 1010}, true},
        {"above", {1, 1, 1}, 0, {540, 1011}, false},
        {"scaled to nothing (a hidden ring)", {0, 0, 0}, 0, {540, 960}, false},
        {"popping at 1.35", {1.35f, 1.35f, 1}, 0, {670, 960}, true},
        {"turned a quarter: tall now", {1, 1, 1}, 90, {540, 1050}, true},
        {"turned a quarter: narrow now", {1, 1, 1}, 90, {600, 960}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button.GetTransform().SetLocalScale(c.scale);
        button.GetTransform().SetLocalEulerAngles({0, 0, c.rotationZ});
        // At scale 1.35 the half width is 135, so x reaches 675 and 670 hits. A quarter turn swaps
        // the half sizes, so y reaches 1060 but x only 590. At scale zero even the pivot's own
        // point is a miss.
        EXPECT_EQ(engine::UIRect::ContainsScreenPoint(button, c.point), c.inside);
    }
}

}  // namespace
