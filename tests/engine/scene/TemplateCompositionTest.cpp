// Composing scenes from templates: parameters and their expressions, values a
// scene passes down to every template it places, groups of root objects,
// edits of objects inside an instance, the ranges content may ask for, and
// errors that say which file, object and field.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneFile.h"

namespace {

using engine::ContentError;
using engine::GameObject;
using engine::Json;

// Receives the results of template expressions, so a test can read them back after loading: count
// checks that they fit an integer, prices that they work in lists, and target that an id reaches
// an object inside an instance. The tests write templates to a temporary folder, load a scene
// given as text and inspect either the objects or the error message.
struct Stock : engine::Component {
    int count = 0;
    std::vector<float> prices;
    engine::Ref<GameObject> target;
};

struct Register {
    Register() {
        engine::ComponentRegistry::Global()
            .Add<Stock>("Stock")
            .Field("count", &Stock::count)
            .Field("prices", &Stock::prices)
            .Field("target", &Stock::target);
        // The bounds are kept by component and field name, apart from the member itself. The text
        // appears in the error, as in "from 0 to 1000 (items on a shelf)".
        engine::FieldRanges::Global().Set("Stock", "count", {0, 1000, "items on a shelf"});
        // For a list the bounds apply to the elements, so [5, -1] fails because of its second
        // entry.
        engine::FieldRanges::Global().Set("Stock", "prices", {0, 1e9, "money"});
    }
} registerOnce;

// Gives the tests a content root of their own with two templates: bar builds a single object, hall
// is a group of two roots that places a bar inside it.
class Composition : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so the runtime is built on a folder that
    // does not exist yet. That works only as long as templates are read when first asked for.
    Composition() {
        std::filesystem::create_directories(dir / "templates/Parts");
        // A string starting with = is an expression over the parameters, and a dot reaches into an
        // object parameter. With the default length of 10 the bar gets a depth of 10, a count of
        // 20, the prices 10 and 3, and an End at 5.5.
        Write("Parts/bar", R"J({"params": {"length": 10, "look": {"wood": "#ff0000"}},
            "name": "Bar", "visual": {"shape": "box", "size": [1, 1, "=length"], "color": "=look.wood"},
            "components": [{"type": "Stock", "count": "=length*2", "prices": ["=length", "=(length + 2) / 4"]}],
            "children": [{"name": "End", "position": [0, 0, "=length/2 + 0.5"]},
                         {"name": "Pad", "children": [{"name": "Tile"}]}]})J");
        // Has objects in place of a single root, which makes it a group. It declares length but
        // not look, and gives Inner no parameters, so what the bar receives has to come from
        // further out.
        Write("Parts/hall", R"J({"params": {"length": 10},
            "objects": [{"name": "Floor", "visual": {"size": [2, 0.1, "=length + 4"]}},
                        {"name": "Wing", "children": [{"template": "Parts/bar", "name": "Inner"}]}]})J");
    }
    // The body runs before the members are destroyed, so the files go first and the scene and
    // runtime after them.
    ~Composition() override { std::filesystem::remove_all(dir); }

    // Takes a resource path such as "Parts/bar" and adds folder and extension. Only the Parts
    // folder is created by the fixture, so paths have to lie within it.
    void Write(const std::string& path, const std::string& text) {
        std::ofstream(dir / "templates" / (path + ".json")) << text;
    }
    // Replaces the scene held by the fixture, so the returned reference and pointers to its
    // objects are valid only until the next load.
    engine::Scene& Load(const std::string& json) {
        scene = std::make_unique<engine::Scene>(runtime.get(), "composition");
        engine::SceneFile::LoadScene(*scene, Json::parse(json), "level.json", runtime->GetResources());
        return *scene;
    }
    // On success it returns a text that contains none of the expected fragments, so the caller's
    // comparison fails and prints it.
    std::string LoadError(const std::string& json) {
        try {
            Load(json);
        } catch (const ContentError& e) {
            return e.what();
        }
        return "loaded without error";
    }

    // The process id keeps test programs that run at the same time out of each other's folder. It
    // is declared first because the runtime's initialiser uses it.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sushiya-composition-" + std::to_string(::getpid()));
    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    std::unique_ptr<engine::Runtime> runtime = std::make_unique<engine::Runtime>(dir, *prefs);
    // Declared last and so destroyed first, while the runtime it was given still exists.
    std::unique_ptr<engine::Scene> scene;
};

TEST_F(Composition, ParametersShapeTemplatesAndComeDownFromTheFileAround) {
    // The scene sets length to 4 and the wood to blue. The edit keys are paths from the group's
    // roots and reach through the nested bar, and the Pointer refers to an id that only the edit
    // hands out.
    engine::Scene& s = Load(R"J({"params": {"length": 4, "look": {"wood": "#0000ff"}}, "objects": [
        {"template": "Parts/hall", "edit": {"Wing/Inner/Pad": {"id": "pad", "position": [3, 0, 0]},
                                            "Wing/Inner": {"override": {"Stock": {"count": 7}}}}},
        {"template": "Parts/bar", "name": "Own", "params": {"length": 6}},
        {"name": "Pointer", "position": ["=length", 0, 0], "components": [{"type": "Stock", "target": "pad"}]}]})J");

    // The group's roots are the scene's roots; the scene's length reached the hall and,
    // through it, the bar inside it.
    GameObject* floor = s.FindByName("Floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->GetTransform().Parent(), nullptr);
    // The floor's depth is length + 4, so 8 here; the hall's own default would have given 14.
    EXPECT_FLOAT_EQ(floor->visual.size.z, 8.0f);
    GameObject* inner = s.FindByName("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_FLOAT_EQ(inner->visual.size.z, 4.0f);
    // Blue comes from the scene's look, passed on by a hall that does not declare it; the bar's
    // default is red.
    EXPECT_FLOAT_EQ(inner->visual.color.b, 1.0f) << "an object parameter's member";
    // The expression length*2 would have given 8.
    EXPECT_EQ(inner->GetComponent<Stock>()->count, 7) << "the edit's override wins over the expression";

    // The instance's own value wins over the file's; whole results fit integer fields.
    GameObject* own = s.FindByName("Own");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetComponent<Stock>()->count, 12);
    // With length 6 the second price is (6 + 2) / 4 = 2, so the brackets are worked out before the
    // division. The End below stands at 6 / 2 + 0.5 = 3.5.
    EXPECT_EQ(own->GetComponent<Stock>()->prices, (std::vector<float>{6, 2}));
    EXPECT_FLOAT_EQ(own->GetTransform().Child(0)->LocalPosition().z, 3.5f);

    // An id given by an edit is the scene's to use; the scene's own numbers take expressions too.
    GameObject* pointer = s.FindByName("Pointer");
    ASSERT_NE(pointer, nullptr);
    EXPECT_FLOAT_EQ(pointer->GetTransform().Position().x, 4.0f);
    GameObject* pad = pointer->GetComponent<Stock>()->target.Get();
    ASSERT_NE(pad, nullptr);
    // The edit gave Pad an id and a position but left it in its place below Inner.
    EXPECT_EQ(pad->GetTransform().Parent(), &inner->GetTransform());
    EXPECT_FLOAT_EQ(pad->GetTransform().LocalPosition().x, 3.0f);

    // Instantiated by the game, a template takes its defaults.
    GameObject& byPath = s.Instantiate(runtime->GetResources().RequireTemplate("Parts/bar"));
    // The default length of 10 gives 20. The length of 4 belongs to the loaded scene file and does
    // not carry over to objects created afterwards.
    EXPECT_EQ(byPath.GetComponent<Stock>()->count, 20);
}

TEST_F(Composition, MistakesSayFileObjectAndField) {
    struct Case {
        const char* json;
        std::vector<std::string> mustSay;
    };
    // Names such as lenght and cuont are misspelled on purpose. An empty look replaces the default
    // as a whole, so look.wood is gone and not taken from the template. A length of -1 shows that
    // the range applies to the result: count becomes -2. The delimiter J lets a text contain a
    // bracket followed by a quote, as in the division row.
    const Case cases[] = {
        {R"J({"objects": [{"template": "Parts/bar", "name": "B", "params": {"lenght": 3}}]})J",
         {"level.json", "'B'", "'params'", "template 'Parts/bar' has no parameter 'lenght'"}},
        {R"J({"objects": [{"template": "Parts/bar", "name": "B", "params": {"length": "long"}}]})J",
         {"'B'", "bar.json", "parameter 'length' is not a number"}},
        {R"J({"objects": [{"template": "Parts/bar", "name": "B", "params": {"length": 0, "look": {}}}]})J",
         {"bar.json", "no parameter 'look.wood'"}},
        {R"J({"objects": [{"template": "Parts/bar", "name": "B", "edit": {"Pad/Lid": {"position": [0, 0, 0]}}}]})J",
         {"'B'", "'edit'", "template 'Parts/bar' has no object 'Pad/Lid'"}},
        {R"J({"objects": [{"template": "Parts/bar", "name": "B", "edit": {"End": {"override": {"Stock": {"count": 1}}}}}]})J",
         {"'B/End'", "'Stock'", "has no such component"}},
        {R"J({"objects": [{"template": "Parts/bar", "name": "B", "override": {"Stock": {"cuont": 1}}}]})J",
         {"'B'", "'Stock'", "'cuont'", "unknown field of Stock"}},
        {R"J({"objects": [{"template": "Parts/bar", "name": "B", "edit": {"End": {"template": "Parts/hall"}}}]})J",
         {"'B/End'", "cannot change what the object is built from"}},
        {R"J({"objects": [{"template": "Parts/hall", "position": [1, 0, 0]}]})J",
         {"'position'", "a group template ('Parts/hall') takes only 'params' and 'edit'"}},
        {R"J({"objects": [{"name": "Plain", "params": {"length": 1}}]})J", {"'Plain'", "'params' is only for template instances"}},
        {R"J({"params": {"length": 2}, "objects": [{"name": "X", "position": ["=length / (length - 2)", 0, 0]}]})J",
         {"level.json", "division by zero"}},
        {R"J({"params": {"length": 2}, "objects": [{"name": "X", "position": ["=length +* 2", 0, 0]}]})J",
         {"level.json", "objects/0/position/0", "expected a number or a parameter"}},
        {R"J({"params": {"length": 2}, "objects": [{"name": "X", "position": ["=(length", 0, 0]}]})J",
         {"a '(' is not closed"}},
        {R"J({"params": 3, "objects": []})J", {"level.json", "'params' must map"}},
        // What content may ask for is bounded, in lists too.
        {R"J({"objects": [{"name": "Shelf", "components": [{"type": "Stock", "count": 2000000000}]}]})J",
         {"'Shelf'", "'Stock'", "'count'", "2000000000 is out of range: from 0 to 1000 (items on a shelf)"}},
        {R"J({"objects": [{"name": "Shelf", "components": [{"type": "Stock", "prices": [5, -1]}]}]})J",
         {"'prices'", "-1 is out of range"}},
        {R"J({"objects": [{"template": "Parts/bar", "name": "B", "params": {"length": -1}}]})J",
         {"'B'", "'count'", "-2 is out of range"}},
    };
    for (const Case& c : cases) {
        const std::string message = LoadError(c.json);
        for (const std::string& part : c.mustSay)
            EXPECT_NE(message.find(part), std::string::npos) << c.json << "\n'" << message << "' should mention " << part;
    }
    // A group is placed by a scene, never instantiated on its own, also not behind a template
    // whose root places it (the game would get no object back).
    Write("Parts/wrapper", R"J({"template": "Parts/hall"})J");
    engine::Scene alone(runtime.get(), "alone");
    // Instantiate returns one object, which a group with several roots cannot provide.
    EXPECT_THROW(alone.Instantiate(runtime->GetResources().RequireTemplate("Parts/hall")), ContentError);
    try {
        alone.Instantiate(runtime->GetResources().RequireTemplate("Parts/wrapper"));
        ADD_FAILURE() << "a template whose root is a group instantiated";
    } catch (const ContentError& e) {
        // The error has to name the wrapper, since that is the template the caller asked for.
        EXPECT_NE(std::string(e.what()).find("wrapper.json"), std::string::npos) << e.what();
    }
    // Placing the wrapper in a scene fails as well: the entry is given a name of its own, but
    // there is no single object to bear it.
    EXPECT_NE(LoadError(R"J({"objects": [{"template": "Parts/wrapper", "name": "W"}]})J").find("builds no object"),
              std::string::npos);
}

}  // namespace
