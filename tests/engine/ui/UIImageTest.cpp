// Images (fill amounts kept within 0..1, override sprites, sprite fields from
// content) and the draw list the front-end paints, in hierarchy order.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "UiTestScene.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace {

namespace fs = std::filesystem;
using uitest::RectPlacement;
using uitest::UiScene;

// NaN needs its own handling: it compares false with both 0 and 1, so a plain two-sided clamp
// would let it through, while this test wants 0. The comparison is exact, since a value inside the
// range has to be kept unchanged.
TEST(UIImage, FillAmountStaysWithinZeroAndOne) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float given, kept;
    } cases[] = {{-0.5f, 0}, {0, 0}, {0.3f, 0.3f}, {1, 1}, {1.7f, 1}, {inf, 1}, {-inf, 0}, {std::nanf(""), 0}};
    engine::Scene scene;
    auto& image = scene.CreateObject("fill").AddComponent<engine::UIImage>();
    for (const Case& c : cases) {
        image.SetFillAmount(c.given);
        EXPECT_EQ(image.FillAmount(), c.kept) << c.given;
    }
}

// Setting the override leaves sprite as it was, which is why clearing it brings the exclamation
// mark back. The image holds plain pointers, so both sprites are declared before the scene and
// outlive it.
TEST(UIImage, OverrideSpriteWinsWhileSet) {
    engine::Sprite exclamation, salmon;
    exclamation.path = "Others/gantanhao";
    salmon.path = "FoodIcons/三文鱼";
    engine::Scene scene;
    auto& image = scene.CreateObject("icon").AddComponent<engine::UIImage>();
    EXPECT_EQ(image.ActiveSprite(), nullptr);
    image.sprite = &exclamation;
    EXPECT_EQ(image.ActiveSprite(), &exclamation);
    image.overrideSprite = &salmon;
    EXPECT_EQ(image.ActiveSprite(), &salmon);
    image.overrideSprite = nullptr;
    EXPECT_EQ(image.ActiveSprite(), &exclamation);
}

// Writes one sprite to a folder of its own, then loads a one-object scene whose image fields each
// test supplies. A test has to create resources before it calls Load, which dereferences that
// pointer.
class ImageFileTest : public testing::Test {
protected:
    // Scene text names components by type, so the UI types must be registered before the first
    // load.
    static void SetUpTestSuite() { engine::RegisterUIComponents(); }
    void SetUp() override {
        // One folder per process: ctest runs test cases side by side.
        dir = fs::temp_directory_path() / ("sushiya-ui-image-" + std::to_string(::getpid()));
        fs::create_directories(dir / "sprites" / "Faces");
        // The file under sprites, without its extension, is what content calls "Faces/happy". The
        // json delimiter is needed because the label ends in a bracket followed by a quote, which
        // would close a plain raw string early. The temporary stream closes at the end of the
        // statement, so the file is complete before anything reads it.
        std::ofstream(dir / "sprites" / "Faces" / "happy.json") << R"json({"color": "#ffd040", "shape": "face", "label": ":)"})json";
    }
    void TearDown() override { fs::remove_all(dir); }
    // The object is inactive, so the tests see what loading alone does to the fields.
    void Load(const std::string& imageFields) {
        std::string text = R"({"objects": [{"name": "Face", "active": false, "components": [{"type": "UIImage", )" +
                           imageFields + "}]}]}";
        engine::SceneFile::LoadScene(scene, engine::Json::parse(text), "faces.json", *resources);
    }
    fs::path dir;
    // Declared before scene so that it is destroyed after it, as images in the scene point to
    // sprites obtained through it.
    std::unique_ptr<engine::Resources> resources;
    engine::Scene scene;
};

TEST_F(ImageFileTest, FieldsFromContent) {
    resources = std::make_unique<engine::Resources>(dir);
    // The fill amount of 3 lies outside the range on purpose and must come back as 1, so loading
    // has to clamp just as SetFillAmount does.
    Load(R"("sprite": "Faces/happy", "imageType": "Filled", "fillMethod": "Horizontal", "fillAmount": 3)");
    auto* image = scene.FindByName("Face")->GetComponent<engine::UIImage>();
    ASSERT_NE(image->sprite, nullptr);
    EXPECT_EQ(image->sprite->label, ":)");
    EXPECT_EQ(image->imageType, engine::UIImage::ImageType::Filled);
    EXPECT_EQ(image->fillMethod, engine::UIImage::FillMethod::Horizontal);
    EXPECT_EQ(image->FillAmount(), 1.0f) << "clamped even before the inactive object wakes";
}

// Covers a missing file, values of the wrong JSON type and an unknown enum name. For enums the
// message lists the accepted names, so adding a value to either enum means updating the expected
// text here.
TEST_F(ImageFileTest, BadFieldsSayWhatAndWhere) {
    resources = std::make_unique<engine::Resources>(dir);
    struct Case {
        const char* fields;
        const char* message;
    } cases[] = {
        {R"("sprite": "Faces/sad")", "missing sprite 'Faces/sad'"},
        {R"("sprite": 3)", "expected a sprite path or null"},
        {R"("fillMethod": "Radial")", "'Radial' is not one of Horizontal, Vertical, Radial90, Radial180, Radial360"},
        {R"("imageType": 1)", "expected one of Simple, Filled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        try {
            Load(c.fields);
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
            std::string what = e.what();
            // The prefix runs from file to object to component, and is checked apart from the
            // cause, which differs per case.
            EXPECT_NE(what.find("faces.json: object 'Face': component 'UIImage'"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

// Within a canvas a parent comes before its children and siblings follow in the order they were
// added, so label sits between panel and top. Both ways of hiding are covered: an inactive object
// and a disabled image on an active object.
TEST(UIDrawList, HierarchyOrderCanvasesBySortingOrder) {
    UiScene ui;
    auto& background = ui.Add("background", {});
    background.AddComponent<engine::UIImage>();
    auto& panel = ui.Add("panel", {});
    panel.AddComponent<engine::UIImage>();
    ui.Add("label", {}, &panel).AddComponent<engine::UIText>();
    auto& closed = ui.Add("closed panel", {});
    closed.AddComponent<engine::UIImage>();
    closed.SetActive(false);
    ui.Add("switched off", {}).AddComponent<engine::UIImage>().SetEnabled(false);
    ui.Add("top", {}).AddComponent<engine::UIImage>();

    // Created last, so if creation order decided, its image would come at the end of the list
    // instead of the start.
    auto& hud = ui.scene.CreateObject("HUD");
    hud.AddComponent<engine::Canvas>().sortingOrder = -1;  // drawn first, under the other canvas
    ui.Add("hud image", {}, &hud).AddComponent<engine::UIImage>();

    std::vector<engine::UIDrawItem> items;
    ui.Ui().CollectDrawList(items);
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.graphic->GetObject().Name());
    EXPECT_EQ(names, (std::vector<std::string>{"hud image", "background", "panel", "label", "top"}));

    // The matrix takes the local rect to the screen: the default 100 × 100 at the centre.
    const auto& bg = items[1];
    // Index 1 is the background because the HUD image takes index 0. Its lower left corner is half
    // the size away from the screen centre: 540 - 50 = 490 and 960 - 50 = 910. The final 1 in the
    // vector makes the matrix's translation apply.
    glm::vec4 corner = bg.localToScreen * glm::vec4(bg.rect.min, 0, 1);
    EXPECT_NEAR(corner.x, 490, 1e-3f);
    EXPECT_NEAR(corner.y, 910, 1e-3f);
}

}  // namespace
