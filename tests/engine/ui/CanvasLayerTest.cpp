// Layers inside one root canvas: a nested canvas with its own sorting draws
// (and takes clicks) at its sorting order, so labels that game code hangs on
// the root canvas at run time stay below the HUD whatever their place in the tree.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestScene.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"

namespace {

using uitest::RectPlacement;
using uitest::UiScene;

class CanvasLayer : public testing::Test {
protected:
    // The HUD (a wallet pill with a button) comes first in the tree, as in the levels;
    // a pad label is added after it, over the same pixels.
    CanvasLayer() {
        hud = &ui.Add("hud", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
        hudCanvas = &hud->AddComponent<engine::Canvas>();
        hudCanvas->overrideSorting = true;
        hudCanvas->sortingOrder = 10;
        wallet = &ui.Add("wallet", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {400, 120}, {0, -40}}, hud);
        wallet->AddComponent<engine::UIImage>();
        walletButton = &wallet->AddComponent<engine::UIButton>();
        label = &ui.Add("label", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {300, 100}, {0, -50}});
        label->AddComponent<engine::UIImage>();
        labelButton = &label->AddComponent<engine::UIButton>();
    }

    std::vector<std::string> DrawOrder() {
        std::vector<engine::UIDrawItem> items;
        ui.Ui().CollectDrawList(items);
        std::vector<std::string> names;
        for (const auto& item : items) names.push_back(item.graphic->GetObject().Name());
        return names;
    }
    glm::vec2 WalletCentre() {
        auto [lo, hi] = UiScene::ScreenBounds(*wallet);
        return (lo + hi) * 0.5f;
    }

    UiScene ui;
    engine::GameObject* hud = nullptr;
    engine::Canvas* hudCanvas = nullptr;
    engine::GameObject* wallet = nullptr;
    engine::GameObject* label = nullptr;
    engine::UIButton* walletButton = nullptr;
    engine::UIButton* labelButton = nullptr;
};

TEST_F(CanvasLayer, TheHudLayerDrawsAndTakesClicksAboveLabelsAddedLater) {
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"label", "wallet"}));
    EXPECT_EQ(ui.Ui().ButtonAt(WalletCentre()), walletButton);

    // Without its own sorting the HUD is ordinary tree order again: the later label wins.
    hudCanvas->overrideSorting = false;
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"wallet", "label"}));
    EXPECT_EQ(ui.Ui().ButtonAt(WalletCentre()), labelButton);
}

TEST_F(CanvasLayer, LayersFollowTheirSortingOrderAndTheirParentsState) {
    struct Case {
        const char* name;
        int hudOrder;
        bool rootEnabled;
        bool hudActive;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"HUD above", 10, true, true, {"label", "wallet"}},
        {"HUD below the root's own tree", -5, true, true, {"wallet", "label"}},
        {"same order: the root canvas was enabled first", 0, true, true, {"label", "wallet"}},
        {"root canvas disabled hides its nested layer", 10, false, true, {}},
        {"inactive HUD", 10, true, false, {"label"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hudCanvas->sortingOrder = c.hudOrder;
        ui.canvas->SetEnabled(c.rootEnabled);
        hud->SetActive(c.hudActive);
        EXPECT_EQ(DrawOrder(), c.drawn);
        ui.canvas->SetEnabled(true);
        hud->SetActive(true);
    }
}

TEST_F(CanvasLayer, ANestedLayerKeepsTheRootCanvasLayout) {
    // The HUD's own canvas settings do not rescale it: it lays out in the root's units.
    hudCanvas->scaleMode = engine::Canvas::ScaleMode::ConstantPixelSize;
    hudCanvas->scaleFactor = 3.0f;
    ui.Ui().SetScreenSize({540, 960});
    auto [lo, hi] = UiScene::ScreenBounds(*wallet);
    EXPECT_NEAR(hi.x - lo.x, 200.0f, 0.5f);  // 400 units at half the reference width
    EXPECT_NEAR(hi.y, 960.0f - 20.0f, 0.5f);
}

}  // namespace
