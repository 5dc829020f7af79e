// Scene and template files: fields by their content names, references by id,
// template instances with overrides, execution order, and errors that say
// which file, object and field is wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneFile.h"

namespace {

using engine::ContentError;
using engine::GameObject;
using engine::Json;
using engine::Ref;

std::vector<std::string> gAwakeOrder;

struct FileProbe : engine::Component {
    int 最多徒手搬运 = 10;
    float 速度 = 1;
    bool on = false;
    std::string 名字;
    std::vector<float> values;
    Ref<GameObject> target;
    Ref<FileProbe> peer;
    const engine::Template* prefab = nullptr;
    glm::vec3 where{0};
    glm::vec4 tint{0};
    bool targetSeenInAwake = false;
    void Awake() override { targetSeenInAwake = static_cast<bool>(target); }
};
struct FileOrdered : engine::Component {
    std::string order;
    void Awake() override { gAwakeOrder.push_back(order); }
};
struct FileEarly : FileOrdered {};
struct FileLate : FileOrdered {};

struct Register {
    Register() {
        auto& r = engine::ComponentRegistry::Global();
        r.Add<FileProbe>("FileProbe")
            .Field("最多徒手搬运", &FileProbe::最多徒手搬运)
            .Field("速度", &FileProbe::速度)
            .Field("on", &FileProbe::on)
            .Field("名字", &FileProbe::名字)
            .Field("values", &FileProbe::values)
            .Field("target", &FileProbe::target)
            .Field("peer", &FileProbe::peer)
            .Field("prefab", &FileProbe::prefab)
            .Field("where", &FileProbe::where)
            .Field("tint", &FileProbe::tint);
        r.Add<FileEarly>("FileEarly").Field("order", &FileEarly::order).Order(-10);
        r.Add<FileLate>("FileLate").Field("order", &FileLate::order).Order(10);
    }
} registerOnce;

const std::filesystem::path kContent = std::filesystem::path(SUSHIYA_SOURCE_DIR) / "tests/engine/scene/fixtures/content";

class SceneFiles : public ::testing::Test {
protected:
    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{kContent, *prefs};
};

TEST_F(SceneFiles, LoadsFieldsReferencesAndTemplates) {
    gAwakeOrder.clear();
    runtime.LoadSceneNow(0);
    engine::Scene& scene = *runtime.CurrentScene();
    EXPECT_EQ(gAwakeOrder, (std::vector<std::string>{"early", "late"})) << "execution order, not file order";

    GameObject* manager = scene.FindWithTag("GameController");
    ASSERT_NE(manager, nullptr);
    auto* probe = manager->GetComponent<FileProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->最多徒手搬运, 12);
    EXPECT_FLOAT_EQ(probe->速度, 2.5f);
    EXPECT_TRUE(probe->on);
    EXPECT_EQ(probe->名字, "三文鱼");
    EXPECT_EQ(probe->values, (std::vector<float>{1, 2.5f, 4}));
    ASSERT_TRUE(probe->target) << "a reference to an object defined further down";
    EXPECT_EQ(probe->target->Name(), "Hand");
    EXPECT_TRUE(probe->targetSeenInAwake) << "references are set before Awake";
    EXPECT_EQ(probe->peer.Get(), probe);
    ASSERT_NE(probe->prefab, nullptr);
    EXPECT_EQ(probe->prefab->ResourcePath(), "Food/三文鱼");
    EXPECT_EQ(probe->where, glm::vec3(1, 2, 3));
    EXPECT_NEAR(probe->tint.g, 128.0f / 255.0f, 1e-6);

    GameObject* player = scene.FindByName("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->visual.shape, engine::Shape::Capsule);
    EXPECT_NEAR(player->GetTransform().Forward().x, 1.0f, 1e-5);
    EXPECT_FALSE(probe->target->ActiveSelf());

    GameObject* fish = scene.FindByName("Fish2");
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(fish->Tag(), "Food");
    EXPECT_EQ(fish->GetTransform().Position(), glm::vec3(5, 0, 0));
    auto* fishProbe = fish->GetComponent<FileProbe>();
    EXPECT_EQ(fishProbe->最多徒手搬运, 99) << "the override wins over the template";
    ASSERT_TRUE(fishProbe->target);
    EXPECT_EQ(fishProbe->target->GetTransform().Parent(), &fish->GetTransform()) << "ids are local to the template";

    // Each instance is its own tree.
    GameObject& a = scene.Instantiate(*probe->prefab);
    GameObject& b = scene.Instantiate(*probe->prefab, {1, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_NE(a.GetComponent<FileProbe>()->target.Get(), b.GetComponent<FileProbe>()->target.Get());
    EXPECT_EQ(b.GetTransform().Position(), glm::vec3(1, 0, 0));
    EXPECT_NE(runtime.GetResources().LoadSprite("FoodIcons/三文鱼"), nullptr);
    EXPECT_EQ(runtime.GetResources().LoadSprite("FoodIcons/none"), nullptr);
}

TEST_F(SceneFiles, ErrorsNameFileObjectAndField) {
    struct Case {
        const char* json;
        std::vector<std::string> mustSay;
    };
    const Case cases[] = {
        {R"({"objects": [{"name": "Box", "components": [{"type": "NoSuchThing"}]}]})",
         {"bad.json", "'Box'", "'NoSuchThing'", "unknown component type"}},
        {R"({"objects": [{"name": "Box", "components": [{"type": "FileProbe", "最多徒手": 1}]}]})",
         {"'Box'", "'FileProbe'", "'最多徒手'", "unknown field"}},
        {R"({"objects": [{"name": "Box", "children": [{"name": "Lid", "components": [{"type": "FileProbe", "最多徒手搬运": "ten"}]}]}]})",
         {"'Box/Lid'", "'最多徒手搬运'", "integer"}},
        {R"({"objects": [{"name": "Box", "components": [{"type": "FileProbe", "target": "ghost"}]}]})",
         {"'Box'", "'target'", "'ghost'"}},
        {R"({"objects": [{"name": "Box", "components": [{"type": "FileProbe", "prefab": "Food/鳗鱼"}]}]})",
         {"'prefab'", "Food/鳗鱼"}},
        {R"({"objects": [{"name": "Box", "colour": "#fff"}]})", {"'Box'", "'colour'", "unknown object key"}},
        {R"({"objects": [{"template": "../../etc/passwd"}]})", {"not a valid resource path"}},
        {R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})", {"'B'", "id 'x' is used twice"}},
        {R"({"objects": [{"name": "Box", "visual": {"shape": "teapot"}}]})", {"'Box'", "teapot"}},
    };
    for (const Case& c : cases) {
        engine::Scene scene(&runtime, "bad");
        try {
            engine::SceneFile::LoadScene(scene, Json::parse(c.json), "bad.json", runtime.GetResources());
            ADD_FAILURE() << "loaded without error: " << c.json;
        } catch (const ContentError& e) {
            std::string message = e.what();
            for (const std::string& part : c.mustSay)
                EXPECT_NE(message.find(part), std::string::npos) << "'" << message << "' should mention " << part;
        }
    }
}

TEST_F(SceneFiles, UnreadableFilesSayWhere) {
    auto dir = std::filesystem::temp_directory_path() / "sushiya-scenefile-test";
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "build.json") << R"({"scenes": ["scenes/a.json"]})";
    std::ofstream(dir / "scenes/a.json") << "{\"objects\": [\n  {\"name\": \"x\",,}\n]}";
    engine::Runtime broken(dir, *prefs);
    try {
        broken.LoadSceneNow(0);
        ADD_FAILURE() << "a broken file loaded";
    } catch (const ContentError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("a.json"), std::string::npos) << message;
        EXPECT_NE(message.find("line 2"), std::string::npos) << message;
    }
    try {
        broken.LoadSceneNow(3);
        ADD_FAILURE() << "a scene index past the list loaded";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("build index 3"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
