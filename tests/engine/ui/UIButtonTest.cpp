// Clicks at screen points: which button a click reaches (topmost raycast
// target, buttons found on it or above it, hidden and scaled-away widgets
// ignored), what its bindings call, and bindings written in scene files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UiTestScene.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace {

using uitest::RectPlacement;
using uitest::UiScene;

// Log shared by every PanelProbe, whichever scene it lives in. It outlives a single test, so SetUp
// empties it, and tests that click several times empty it again between clicks.
std::vector<std::string> gCalls;

// Stands for an upgrade panel: one handler for every row, and a plain method.
class PanelProbe : public engine::Component {
public:
    // The entry starts with the object's name, so a test can tell which target ran as well as
    // which method and row.
    void OnClick(int row) { gCalls.push_back(GetObject().Name() + ".OnClick(" + std::to_string(row) + ")"); }
    void OnClickGuren(int row) { gCalls.push_back(GetObject().Name() + ".OnClickGuren(" + std::to_string(row) + ")"); }
    void Close() { gCalls.push_back(GetObject().Name() + ".Close()"); }
};

// Gives each test a fresh canvas scene and a probe that records calls. Tests build buttons with
// AddButton, click at screen points through the UI system, and compare gCalls with what the
// bindings should have produced.
class ButtonTest : public testing::Test {
protected:
    // Runs once for each suite, and ButtonFileTest inherits it, so one process running both suites
    // registers everything twice; registration has to tolerate that.
    static void SetUpTestSuite() {
        engine::RegisterUIComponents();
        // Methods are bound by these strings, not by their C++ names. Close takes no argument and
        // goes through the component registry, while handlers that take a row go through
        // RegisterIntHandler.
        engine::ComponentRegistry::Global().Add<PanelProbe>("PanelProbe").Method("Close", &PanelProbe::Close);
        engine::UIButton::RegisterIntHandler("OnClick", &PanelProbe::OnClick);
        engine::UIButton::RegisterIntHandler("OnClickGuren", &PanelProbe::OnClickGuren);
    }
    void SetUp() override { gCalls.clear(); }

    engine::UIButton& AddButton(const std::string& name, const RectPlacement& placement, int row,
                                engine::GameObject* parent = nullptr) {
        auto& o = ui.Add(name, placement, parent);
        // The image is the raycast target that a click lands on; the button is then looked up from
        // it.
        o.AddComponent<engine::UIImage>();
        auto& b = o.AddComponent<engine::UIButton>();
        // Fields are target, method name and optional integer argument, so row 2 ends up logged as
        // "panel.OnClick(2)".
        b.onClick.push_back({panel, "OnClick", row});
        return b;
    }

    // Must stay declared before panel, whose initialiser creates an object in this scene; members
    // are initialised in declaration order.
    UiScene ui;
    PanelProbe* panel = &ui.scene.CreateObject("panel").AddComponent<PanelProbe>();
};

// The screen is 1080 × 1920 with y pointing up. A placement lists anchor min, anchor max, pivot,
// size and position, so buy1 has its top right corner at (1060, 1900) and covers x 760 to 1060 and
// y 1780 to 1900, which contains both points clicked on it.
TEST_F(ButtonTest, ClickReachesTheTopmostButtonUnderThePoint) {
    // Buy 1 at the top right, with a label on it; Buy 2 at the bottom left under a
    // decoration that lets clicks through; a panel background that swallows them;
    // a hidden button; two overlapping buttons; a progress ring scaled to nothing.
    auto& buy1 = AddButton("buy1", {{1, 1}, {1, 1}, {1, 1}, {300, 120}, {-20, -20}}, 1);
    // Stretched over its parent, so a click at (1000, 1850) lands on the text first, and the
    // button is found one step up the tree.
    auto& label = ui.Add("label", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, &buy1.GetObject());
    label.AddComponent<engine::UIText>().text = "1.5K";
    AddButton("buy2", {{0, 0}, {0, 0}, {0, 0}, {300, 120}, {20, 20}}, 2);
    // Same rectangle as buy2 and later in the tree, so without raycastTarget = false it would
    // catch the click at (100, 60) itself.
    auto& decoration = ui.Add("decoration", {{0, 0}, {0, 0}, {0, 0}, {300, 120}, {20, 20}});
    decoration.AddComponent<engine::UIImage>().raycastTarget = false;
    auto& background = ui.Add("background", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400}, {0, 0}});
    background.AddComponent<engine::UIImage>();
    // Would cover x 0 to 200 and y 860 to 1060. The background starts at x 340, so a miss at (20,
    // 960) can be put down to the inactive object alone.
    auto& hidden = AddButton("hidden", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {200, 200}, {0, 0}}, 3);
    hidden.GetObject().SetActive(false);
    AddButton("back", {{1, 0}, {1, 0}, {1, 0}, {200, 200}, {0, 0}}, 4);
    AddButton("front", {{1, 0}, {1, 0}, {1, 0}, {200, 200}, {0, 0}}, 5);
    AddButton("under ring", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {200, 200}, {0, 100}}, 6);
    // At full scale it would cover the same pixels as the button before it, x 440 to 640 and y 100
    // to 300, and being later it would take the click at (540, 200).
    auto& ring = ui.Add("ring", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {200, 200}, {0, 100}});
    ring.AddComponent<engine::UIImage>();
    ring.GetTransform().SetLocalScale(glm::vec3(0.0f));

    struct Case {
        const char* name;
        glm::vec2 point;
        const char* button;  // null: no button reached
        const char* call;    // null: nothing called
    } cases[] = {
        {"buy 1", {900, 1840}, "buy1", "panel.OnClick(1)"},
        {"on buy 1's label", {1000, 1850}, "buy1", "panel.OnClick(1)"},
        {"buy 2 under the decoration", {100, 60}, "buy2", "panel.OnClick(2)"},
        {"panel background", {540, 960}, nullptr, nullptr},
        {"empty screen", {540, 1500}, nullptr, nullptr},
        {"where the hidden button is", {20, 960}, nullptr, nullptr},
        {"overlap: the later sibling is on top", {980, 100}, "front", "panel.OnClick(5)"},
        {"a ring scaled to nothing does not catch", {540, 200}, "under ring", "panel.OnClick(6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, calls from earlier rows of the table would still be in the log.
        gCalls.clear();
        engine::UIButton* hit = ui.Ui().Click(c.point);
        if (c.button) {
            // Stops the test on null, since the next line dereferences hit.
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->GetObject().Name(), c.button);
        } else {
            EXPECT_EQ(hit, nullptr);
        }
        if (c.call)
            EXPECT_EQ(gCalls, std::vector<std::string>{c.call});
        else
            EXPECT_TRUE(gCalls.empty());
    }
}

TEST_F(ButtonTest, BindingsRunInOrderAndOnlyWhenInteractable) {
    auto& b = AddButton("hire", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}}, 1);
    // Changing the name in an existing binding is enough to redirect it; the argument 1 set by
    // AddButton stays.
    b.onClick[0].method = "OnClickGuren";
    // With nullopt the method without arguments is looked up, so Close is found in the registry
    // and not among the integer handlers.
    b.onClick.push_back({panel, "Close", std::nullopt});
    ASSERT_EQ(ui.Ui().Click({540, 960}), &b);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"panel.OnClickGuren(1)", "panel.Close()"}));

    gCalls.clear();
    b.interactable = false;  // still reached (it swallows the click), but calls nothing
    EXPECT_EQ(ui.Ui().Click({540, 960}), &b);
    EXPECT_TRUE(gCalls.empty());
    // Still 1: the click on the non-interactable button reached it but was not counted.
    EXPECT_EQ(b.ClickCount(), 1);

    b.interactable = true;
    b.SetEnabled(false);  // a disabled button is not a button: the image swallows the click
    EXPECT_EQ(ui.Ui().Click({540, 960}), nullptr);
    // Calling Click directly, without a screen point, is refused too while the component is
    // disabled.
    EXPECT_FALSE(b.Click());
    EXPECT_TRUE(gCalls.empty());
}

// The first binding points at an object destroyed before the click and is passed over without
// stopping the second. Click still returns true. The fixture's panel pointer must not be used
// after EndFrame here.
TEST_F(ButtonTest, BindingsToGoneTargetsAreSkipped) {
    auto& b = AddButton("buy", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}}, 1);
    auto& other = ui.scene.CreateObject("other").AddComponent<PanelProbe>();
    b.onClick.push_back({&other, "OnClick", 7});
    ui.scene.Destroy(panel->GetObject());
    ui.scene.EndFrame();
    EXPECT_TRUE(b.Click());
    EXPECT_EQ(gCalls, std::vector<std::string>{"other.OnClick(7)"});
}

// --- bindings in scene files ------------------------------------------------------

class ButtonFileTest : public ButtonTest {
protected:
    // Splices the given JSON members into the UIButton entry, so the text must be valid after
    // "type": "UIButton" and a comma. Bindings name their target by the id "panel", whereas the
    // log shows the object's name, "UpgradePanel".
    void Load(const std::string& buttonFields) {
        std::string text = R"({"objects": [
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "UpgradePanel", "id": "panel", "components": [{"type": "PanelProbe"}, {"type": "UIRect"}],
             "children": [
               {"name": "Buy2", "components": [
                  {"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                   "sizeDelta": [300, 120], "anchoredPosition": [-20, -20]},
                  {"type": "UIImage"},
                  {"type": "UIButton", )" + buttonFields + R"(}]}]}]}]})";
        // The text is already parsed; the file name is passed along so that load errors can quote
        // it.
        engine::SceneFile::LoadScene(scene, engine::Json::parse(text), "panel.json", resources);
    }
    // Separate from ui.scene, which holds the fixture's own canvas and panel.
    engine::Scene scene;
    engine::Resources resources{std::filesystem::temp_directory_path()};
};

TEST_F(ButtonFileTest, RowArgumentsComeFromTheFile) {
    Load(R"("onClick": [{"target": "panel", "method": "OnClick", "argument": 2},
                        {"target": "panel", "method": "Close", "component": "PanelProbe"}])");
    // The panel is 100 × 100 around the canvas centre; its button hangs from the panel's top right.
    auto& ui = scene.System<engine::UISystem>();
    // The panel's top right is (590, 1010), so the button's is 20 less each way, (570, 990), and
    // (560, 980) falls just inside it.
    EXPECT_NE(ui.Click({590 - 30, 1010 - 30}), nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"UpgradePanel.OnClick(2)", "UpgradePanel.Close()"}));
}

// The wanted signature depends on whether an argument is given: OnClick exists as a method taking
// an int, so leaving "argument" out asks for 'OnClick()' and fails.
TEST_F(ButtonFileTest, BadBindingsAreLoadErrorsThatSayWhere) {
    struct Case {
        const char* fields;
        const char* message;
    } cases[] = {
        {R"("onClick": [{"target": "panel", "method": "OnClik", "argument": 1}])",
         "no component on object 'panel' has a method 'OnClik(int)'"},
        {R"("onClick": [{"target": "panel", "method": "OnClick"}])",
         "no component on object 'panel' has a method 'OnClick()'"},
        {R"("onClick": [{"target": "nowhere", "method": "Close"}])", "no object with id 'nowhere'"},
        {R"("onClick": [{"target": "panel", "method": "Close", "component": "UIRect"}])",
         "UIRect on 'panel' has no method 'Close()'"},
        {R"("onClick": [{"target": "panel", "method": "OnClick", "argument": "two"}])", "expected an integer"},
        {R"("onClick": [{"target": "panel", "metod": "Close"}])", "unknown binding key 'metod'"},
        {R"("onClick": [{"method": "Close"}])", "binding has no 'target'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        try {
            Load(c.fields);
            // Reached when Load returns normally, meaning the bad binding was accepted.
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
            std::string what = e.what();
            // Checks in turn the file, the object, the field and the cause, so a content author
            // can find the faulty binding from the message alone.
            EXPECT_NE(what.find("panel.json"), std::string::npos) << what;
            EXPECT_NE(what.find("Buy2"), std::string::npos) << what;
            EXPECT_NE(what.find("onClick"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

}  // namespace
