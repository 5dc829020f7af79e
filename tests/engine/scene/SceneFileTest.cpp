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

// Filled by the Awake hooks of FileOrdered while a scene loads, then compared by the test that
// loaded it. The loader creates these components from their registered names, so the test cannot
// hand them a place to report to. The log outlives the scenes, so it has to be cleared before a
// load whose order is checked.
std::vector<std::string> gAwakeOrder;

// Brings together the kinds of field the loader has to fill: numbers, text, lists, vectors, a
// template and references to objects and components. The defaults differ from the values expected
// after loading, so a field that was skipped shows: 最多徒手搬运 starts at 10 and the tests expect 12 or
// 99.
struct FileProbe : engine::Component {
    int 最多徒手搬运 = 10;
    float 速度 = 1;
    bool on = false;
    std::string 名字;
    std::vector<float> values;
    // Unsigned and 64 bits wide, so it can hold 18446744073709551615, which does not fit a signed
    // 64-bit integer.
    std::uint64_t seed = 0;
    // Written in content as a list of ids; the entries can only be resolved once the objects they
    // name exist.
    std::vector<Ref<GameObject>> targets;
    Ref<GameObject> target;
    Ref<FileProbe> peer;
    // Points at a template without owning it; content gives it as a resource path such as
    // "Food/三文鱼".
    const engine::Template* prefab = nullptr;
    glm::vec3 where{0};
    glm::vec4 tint{0};
    // Not registered as a field, so content cannot set it; only Awake writes it.
    bool targetSeenInAwake = false;
    // Takes a copy of the state at this moment. After the load target is set either way, so a
    // later check could not tell whether it was already there when Awake ran.
    void Awake() override { targetSeenInAwake = static_cast<bool>(target); }
};
struct FileOrdered : engine::Component {
    std::string order;
    void Awake() override { gAwakeOrder.push_back(order); }
};
// Two separate types with the same behaviour, because the execution order is set per registered
// type and not per object.
struct FileEarly : FileOrdered {};
struct FileLate : FileOrdered {};

// The constructor runs when registerOnce is initialised, before main starts the tests, so the
// component names are known to the registry by the time a scene is loaded.
struct Register {
    Register() {
        auto& r = engine::ComponentRegistry::Global();
        // Binds the key used in content to a member. The same key appears in error messages, so
        // changing a string here changes both the content format and what the error tests expect.
        r.Add<FileProbe>("FileProbe")
            .Field("最多徒手搬运", &FileProbe::最多徒手搬运)
            .Field("速度", &FileProbe::速度)
            .Field("on", &FileProbe::on)
            .Field("名字", &FileProbe::名字)
            .Field("values", &FileProbe::values)
            .Field("seed", &FileProbe::seed)
            .Field("targets", &FileProbe::targets)
            .Field("target", &FileProbe::target)
            .Field("peer", &FileProbe::peer)
            .Field("prefab", &FileProbe::prefab)
            .Field("where", &FileProbe::where)
            .Field("tint", &FileProbe::tint);
        // The lower number wakes first, so -10 comes before 10. As order is declared in the base,
        // &FileEarly::order is a pointer to a member of FileOrdered, and Field has to accept that
        // for a derived component.
        r.Add<FileEarly>("FileEarly").Field("order", &FileEarly::order).Order(-10);
        r.Add<FileLate>("FileLate").Field("order", &FileLate::order).Order(10);
    }
} registerOnce;

// Built from the source directory, so the tests find their content whatever directory they are
// started from.
const std::filesystem::path kContent = std::filesystem::path(SUSHIYA_SOURCE_DIR) / "tests/engine/scene/fixtures/content";

class SceneFiles : public ::testing::Test {
protected:
    // Has to stay above runtime: members are initialised in the order of declaration and destroyed
    // in reverse, so the store exists before the runtime refers to it and goes after it.
    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{kContent, *prefs};
};

TEST_F(SceneFiles, LoadsFieldsReferencesAndTemplates) {
    gAwakeOrder.clear();
    runtime.LoadSceneNow(0);
    engine::Scene& scene = *runtime.CurrentScene();
    // Comparing the whole list also shows that these two woke exactly once.
    EXPECT_EQ(gAwakeOrder, (std::vector<std::string>{"early", "late"})) << "execution order, not file order";

    // The ASSERT checks on pointers stop the test, since the lines after them dereference the
    // result.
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
    // A reference typed as a component yields the component itself, and it may lead back to the
    // one that holds it.
    EXPECT_EQ(probe->peer.Get(), probe);
    ASSERT_NE(probe->prefab, nullptr);
    EXPECT_EQ(probe->prefab->ResourcePath(), "Food/三文鱼");
    EXPECT_EQ(probe->where, glm::vec3(1, 2, 3));
    // A colour channel written as the byte 128 becomes 128 / 255, about 0.502.
    EXPECT_NEAR(probe->tint.g, 128.0f / 255.0f, 1e-6);

    GameObject* player = scene.FindByName("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->visual.shape, engine::Shape::Capsule);
    // Forward is +z without rotation, so an x of 1 means the object is turned by 90 degrees about
    // y.
    EXPECT_NEAR(player->GetTransform().Forward().x, 1.0f, 1e-5);
    // The target is inactive, yet the reference to it resolved above: references also reach
    // objects that are switched off.
    EXPECT_FALSE(probe->target->ActiveSelf());

    GameObject* fish = scene.FindByName("Fish2");
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(fish->Tag(), "Food");
    EXPECT_EQ(fish->GetTransform().Position(), glm::vec3(5, 0, 0));
    auto* fishProbe = fish->GetComponent<FileProbe>();
    EXPECT_EQ(fishProbe->最多徒手搬运, 99) << "the override wins over the template";
    ASSERT_TRUE(fishProbe->target);
    // The template names its target by an id. Were ids shared across the scene, this could lead to
    // a part of some other fish, so the parent is compared with this very instance.
    EXPECT_EQ(fishProbe->target->GetTransform().Parent(), &fish->GetTransform()) << "ids are local to the template";

    // Each instance is its own tree.
    GameObject& a = scene.Instantiate(*probe->prefab);
    // glm::quat takes w first, so 1, 0, 0, 0 is no rotation.
    GameObject& b = scene.Instantiate(*probe->prefab, {1, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_NE(a.GetComponent<FileProbe>()->target.Get(), b.GetComponent<FileProbe>()->target.Get());
    EXPECT_EQ(b.GetTransform().Position(), glm::vec3(1, 0, 0));
    EXPECT_NE(runtime.GetResources().LoadSprite("FoodIcons/三文鱼"), nullptr);
    // An unknown sprite is reported as null and not by an exception, unlike an unknown template
    // path in a scene.
    EXPECT_EQ(runtime.GetResources().LoadSprite("FoodIcons/none"), nullptr);
}

// The texts are parsed here and handed to LoadScene, with "bad.json" as the name to report. The
// messages are searched for fragments, so their wording may change around the file, object and
// field names.
TEST_F(SceneFiles, ErrorsNameFileObjectAndField) {
    struct Case {
        const char* json;
        std::vector<std::string> mustSay;
    };
    // A nested object is named by its path, as in 'Box/Lid'. The range rows sit just past a limit
    // or far beyond it: 2147483648 is one more than an int holds, 1e39 is above the largest float
    // of about 3.4e38, and 18446744073709551615 would become -1 if forced into a signed 64-bit
    // integer.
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
        // Finite as a double but past the float range: narrowing would make it inf.
        {R"({"objects": [{"name": "Box", "components": [{"type": "FileProbe", "速度": 1e39}]}]})",
         {"'Box'", "'速度'", "out of range"}},
        {R"({"objects": [{"name": "Box", "components": [{"type": "FileProbe", "where": [0, -1e39, 0]}]}]})",
         {"'where'", "out of range"}},
        {R"({"objects": [{"name": "Box", "components": [{"type": "FileProbe", "tint": [1e39, 0, 0]}]}]})",
         {"'tint'", "out of range"}},
        {R"({"objects": [{"name": "Box", "position": [3.5e38, 0, 0]}]})", {"'Box'", "'position'", "out of range"}},
        {R"({"objects": [{"name": "Box", "visual": {"size": 1e300}}]})", {"'visual.size'", "out of range"}},
        {R"({"objects": [{"name": "Box", "components": [{"type": "FileProbe", "最多徒手搬运": 2147483648}]}]})",
         {"'最多徒手搬运'", "out of range"}},
        {R"({"objects": [{"name": "Box", "components": [{"type": "FileProbe", "最多徒手搬运": 18446744073709551615}]}]})",
         {"'最多徒手搬运'", "out of range"}},
        {R"({"objects": [{"name": "Box", "components": [{"type": "FileProbe", "seed": -1}]}]})",
         {"'seed'", "out of range"}},
    };
    for (const Case& c : cases) {
        // A new scene for every row, so objects left by a load that stopped halfway cannot affect
        // the next one, for example through an id already in use.
        engine::Scene scene(&runtime, "bad");
        try {
            // Only ContentError is caught below; an exception of another type leaves the test and
            // fails it.
            engine::SceneFile::LoadScene(scene, Json::parse(c.json), "bad.json", runtime.GetResources());
            ADD_FAILURE() << "loaded without error: " << c.json;
        } catch (const ContentError& e) {
            std::string message = e.what();
            for (const std::string& part : c.mustSay)
                EXPECT_NE(message.find(part), std::string::npos) << "'" << message << "' should mention " << part;
        }
    }
}

TEST_F(SceneFiles, NumbersAtTheEdgesOfTheirType) {
    engine::Scene scene(&runtime, "edges");
    engine::SceneFile::LoadScene(scene, Json::parse(R"({"objects": [{"name": "Box", "position": [3.4e38, 0, -3.4e38],
        "components": [{"type": "FileProbe", "seed": 18446744073709551615, "最多徒手搬运": -2147483648}]}]})"),
                                 "edges.json", runtime.GetResources());
    GameObject* box = scene.FindByName("Box");
    ASSERT_NE(box, nullptr);
    auto* probe = box->GetComponent<FileProbe>();
    // Reading this through a double would fail, as the nearest double is 18446744073709551616.
    EXPECT_EQ(probe->seed, 18446744073709551615u) << "unsigned values past the signed range";
    EXPECT_EQ(probe->最多徒手搬运, -2147483648);
    EXPECT_FLOAT_EQ(box->GetTransform().LocalPosition().x, 3.4e38f);
}

// A template instance may add a component and override the same type: the
// override's value is the one kept, references included (the added component's
// own list was parsed first and its pending references point into freed storage).
TEST_F(SceneFiles, AnOverrideReplacesAListOfReferencesSetInTheSameFile) {
    engine::Scene scene(&runtime, "twice");
    // No object has the id "ghost", so the load can only succeed if the replaced list is no longer
    // resolved. The ids repeat and do not follow file order, which shows that duplicates and order
    // are kept.
    engine::SceneFile::LoadScene(scene, Json::parse(R"({"objects": [
        {"name": "A", "id": "a"}, {"name": "B", "id": "b"},
        {"template": "Food/三文鱼", "name": "Fish",
         "components": [{"type": "FileProbe", "targets": ["ghost"]}],
         "override": {"FileProbe": {"targets": ["b", "a", "b", "a", "b"]}}}]})"),
                                 "twice.json", runtime.GetResources());
    GameObject* fish = scene.FindByName("Fish");
    ASSERT_NE(fish, nullptr);
    std::vector<FileProbe*> probes;
    fish->GetComponents(probes);
    // The template's own probe comes first and the added one last. The override lands on the last,
    // so the first keeps the target it got from the template.
    ASSERT_EQ(probes.size(), 2u);
    std::vector<std::string> names;
    // An unresolved entry becomes "null", so it shows up in the comparison instead of being
    // dereferenced.
    for (const Ref<GameObject>& t : probes.back()->targets) names.push_back(t ? t->Name() : "null");
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "B", "A", "B"}));
    ASSERT_TRUE(probes.front()->target) << "the template's own reference still resolves";
    EXPECT_EQ(probes.front()->target->Name(), "Slice");
}

// Runaway trees end in an error, not a stack overflow.
TEST_F(SceneFiles, NestingTooDeepIsAnError) {
    // A content root with nothing but templates is enough here, because the scenes are passed in
    // as text.
    auto dir = std::filesystem::temp_directory_path() / "sushiya-scenefile-nesting";
    std::filesystem::create_directories(dir / "templates/Loop");
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // template is read. a places b, and b builds its child Lid from a again.
    std::ofstream(dir / "templates/Loop/a.json") << R"({"name": "A", "children": [{"template": "Loop/b"}]})";
    std::ofstream(dir / "templates/Loop/b.json") << R"({"name": "B", "children": [{"name": "Lid", "template": "Loop/a"}]})";
    std::string deep;
    // Opens 20000 objects, each inside the children of the one before; the second loop closes them
    // in equal number. With two levels the result would be n holding n holding an empty object.
    for (int i = 0; i < 20000; ++i) deep += R"({"name": "n", "children": [)";
    deep += "{}";
    for (int i = 0; i < 20000; ++i) deep += "]}";
    struct Case {
        std::string json;
        std::vector<std::string> mustSay;
    };
    // The first row is deep without any template, the second is short but endless. 'n/n/n/ has no
    // closing quote because the path goes on, and the cycle must be spelled out from Loop/a back
    // to Loop/a.
    const Case cases[] = {
        {R"({"objects": [)" + deep + "]}", {"nest.json", "'n/n/n/", "nest more than"}},
        {R"({"objects": [{"name": "Root", "template": "Loop/a"}]})",
         {"nest.json", "'Root'", "b.json", "'B/Lid'", "contains itself (Loop/a > Loop/b > Loop/a)"}},
    };
    auto prefs = engine::PreferenceStore::InMemory();
    // The fixture's runtime reads the fixture content, so a second one is needed for this folder.
    // It is declared after its preference store and therefore destroyed before it.
    engine::Runtime rt(dir, *prefs);
    for (const Case& c : cases) {
        engine::Scene scene(&rt, "nest");
        try {
            engine::SceneFile::LoadScene(scene, Json::parse(c.json), "nest.json", rt.GetResources());
            // Shortened because the nested text is over half a million characters long.
            ADD_FAILURE() << "loaded without error: " << c.json.substr(0, 80);
        } catch (const ContentError& e) {
            std::string message = e.what();
            for (const std::string& part : c.mustSay)
                EXPECT_NE(message.find(part), std::string::npos) << "'" << message.substr(0, 300) << "' should mention " << part;
        }
    }
    std::filesystem::remove_all(dir);
}

// Goes through LoadSceneNow and real files, so the parser's own errors must also arrive as
// ContentError with file and line.
TEST_F(SceneFiles, UnreadableFilesSayWhere) {
    auto dir = std::filesystem::temp_directory_path() / "sushiya-scenefile-test";
    std::filesystem::create_directories(dir / "scenes");
    // The position in this list is the scene index: 0 is a.json and 1 is b.json.
    std::ofstream(dir / "build.json") << R"({"scenes": ["scenes/a.json", "scenes/b.json"]})";
    std::ofstream(dir / "scenes/a.json") << "{\"objects\": [\n  {\"name\": \"x\",,}\n]}";
    // Past the double range: the parser's error for it is not a syntax error.
    std::ofstream(dir / "scenes/b.json") << "{\"objects\": [\n\n  {\"name\": \"x\", \"scale\": 1e3083}\n]}";
    // Stands outside the try blocks: the broken scene files are to be reported when they are
    // loaded, not when the runtime is built.
    engine::Runtime broken(dir, *prefs);
    const std::pair<int, std::vector<std::string>> cases[] = {{0, {"a.json", "line 2"}},
                                                              {1, {"b.json", "1e3083", "line 3"}}};
    for (const auto& [index, mustSay] : cases) {
        try {
            broken.LoadSceneNow(index);
            ADD_FAILURE() << "a broken file loaded: scene " << index;
        } catch (const ContentError& e) {
            std::string message = e.what();
            for (const std::string& part : mustSay)
                EXPECT_NE(message.find(part), std::string::npos) << "'" << message << "' should mention " << part;
        }
    }
    try {
        // The list has two entries, so only 0 and 1 are valid; the same runtime must still answer
        // properly after two failed loads.
        broken.LoadSceneNow(3);
        ADD_FAILURE() << "a scene index past the list loaded";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("build index 3"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
