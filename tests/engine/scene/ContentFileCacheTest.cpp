// Parsed content files shared between runtimes: a file edited on disk is read
// again however little changed, a copy of the content in another folder names its
// own files, and a broken file says what is wrong on every load, not the first only.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/ContentFileCache.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneFile.h"
#include "support/TempFiles.h"

namespace {

namespace fs = std::filesystem;
using engine::ContentError;
using engine::ContentFileCache;
using test_support::TempFolder;
using test_support::WriteBytes;

struct Crate : engine::Component {
    int count = 0;
};

struct Register {
    Register() {
        engine::ComponentRegistry::Global().Add<Crate>("CacheCrate").Field("count", &Crate::count);
        engine::FieldRanges::Global().Set("CacheCrate", "count", {0, 100, "crates"});
    }
} registerOnce;

std::string CrateTemplate(int count) {
    return R"({"name": "Crate", "components": [{"type": "CacheCrate", "count": )" + std::to_string(count) + "}]}";
}

class ContentFiles : public ::testing::Test {
protected:
    ContentFiles() { ContentFileCache::Clear(); }
    ~ContentFiles() override { ContentFileCache::SetCapacity(ContentFileCache::DefaultCapacity); }

    static fs::path TemplateFile(const fs::path& content, const std::string& path) {
        return content / "templates" / (path + ".json");
    }
    static void WriteTemplate(const fs::path& content, const std::string& path, const std::string& text) {
        fs::create_directories(TemplateFile(content, path).parent_path());
        WriteBytes(TemplateFile(content, path), text);
    }
    // What a fresh runtime on `content` builds from the template: its crate count, or the error.
    static std::string Instantiate(const fs::path& content, const std::string& path) {
        auto prefs = engine::PreferenceStore::InMemory();
        engine::Runtime runtime(content, *prefs);
        engine::Scene scene(&runtime, "cache");
        try {
            engine::GameObject& o = scene.Instantiate(runtime.GetResources().RequireTemplate(path));
            Crate* crate = o.GetComponent<Crate>();
            return crate ? "count " + std::to_string(crate->count) : "no crate";
        } catch (const ContentError& e) {
            return e.what();
        }
    }

    TempFolder folder{"content-cache"};
};

TEST_F(ContentFiles, AnEditedFileIsReadAgainEvenWithItsSizeAndTimeUnchanged) {
    const fs::path content = folder.path / "content";
    WriteTemplate(content, "Crate", CrateTemplate(1));
    EXPECT_EQ(Instantiate(content, "Crate"), "count 1");
    EXPECT_EQ(Instantiate(content, "Crate"), "count 1");
    EXPECT_EQ(ContentFileCache::Stats().hits, 1u) << "the second runtime should reuse the first one's parse";

    // Rewritten within one clock tick: same size, same modification time.
    const fs::path file = TemplateFile(content, "Crate");
    const auto written = fs::last_write_time(file);
    WriteTemplate(content, "Crate", CrateTemplate(7));
    fs::last_write_time(file, written);
    ASSERT_EQ(fs::file_size(file), CrateTemplate(1).size());
    EXPECT_EQ(Instantiate(content, "Crate"), "count 7");

    // And back: the first text's parse may be reused, the second's must not stick.
    WriteTemplate(content, "Crate", CrateTemplate(1));
    EXPECT_EQ(Instantiate(content, "Crate"), "count 1");
}

TEST_F(ContentFiles, ACopyOfTheContentNamesItsOwnFiles) {
    // A test copies the shipped content and edits one template; the files it left alone
    // have the same bytes in both folders and share a parse, but every message and
    // Template::File() must name the folder it was loaded from.
    const fs::path shipped = folder.path / "shipped", copy = folder.path / "copy";
    const std::string broken = R"({"name": "Crate", "components": [{"type": "CacheCrate", "count": "many"}]})";
    for (const fs::path& content : {shipped, copy}) {
        WriteTemplate(content, "Crate", CrateTemplate(3));
        WriteTemplate(content, "Broken", broken);
    }
    WriteTemplate(copy, "Crate", CrateTemplate(9));
    EXPECT_EQ(Instantiate(shipped, "Crate"), "count 3");
    EXPECT_EQ(Instantiate(copy, "Crate"), "count 9");
    for (const fs::path& content : {shipped, copy}) {
        const std::string message = Instantiate(content, "Broken");
        EXPECT_NE(message.find(TemplateFile(content, "Broken").string()), std::string::npos) << message;
        EXPECT_NE(message.find("'count'"), std::string::npos) << message;
        auto prefs = engine::PreferenceStore::InMemory();
        engine::Runtime runtime(content, *prefs);
        EXPECT_EQ(runtime.GetResources().RequireTemplate("Broken").File(), TemplateFile(content, "Broken").string());
    }
}

TEST_F(ContentFiles, ABrokenTemplateSaysWhatAndWhereOnEveryLoad) {
    struct Case {
        const char* text;
        std::vector<std::string> mustSay;
    };
    const Case cases[] = {
        {R"({"name": "Crate", "components": [)", {"not valid JSON", "line 1"}},
        {"{\"name\": \"Crate\",\n \"position\": [1e400, 0, 0]}", {"not valid JSON", "(line 2)"}},
        {"[1, 2]", {"a template must be one object description"}},
        {R"({"params": 3, "name": "Crate"})", {"'params' must map"}},
        {R"({"objects": {}})", {"'objects' must be a list"}},
        {R"({"name": "Crate", "components": [{"type": "CacheCrate", "count": "many"}]})",
         {"object 'Crate'", "component 'CacheCrate'", "field 'count'"}},
        {R"({"name": "Crate", "components": [{"type": "CacheCrate", "count": 5000}]})",
         {"object 'Crate'", "field 'count'", "5000 is out of range"}},
    };
    const fs::path content = folder.path / "content";
    const std::string file = TemplateFile(content, "Crate").string();
    for (const Case& c : cases) {
        WriteTemplate(content, "Crate", c.text);
        const std::string first = Instantiate(content, "Crate");
        for (const std::string& part : c.mustSay)
            EXPECT_NE(first.find(part), std::string::npos) << c.text << "\n'" << first << "' should mention " << part;
        EXPECT_NE(first.find(file), std::string::npos) << first;
        for (int again = 0; again < 2; ++again) EXPECT_EQ(Instantiate(content, "Crate"), first) << c.text;
    }
    // Mended, it loads at once.
    WriteTemplate(content, "Crate", CrateTemplate(2));
    EXPECT_EQ(Instantiate(content, "Crate"), "count 2");
}

TEST_F(ContentFiles, TextInHandIsParsedOnceForTheFileThatWillHoldIt) {
    const fs::path content = folder.path / "content";
    const std::string text = CrateTemplate(4);
    ASSERT_TRUE(ContentFileCache::TryReadText(text));
    WriteTemplate(content, "Crate", text);
    EXPECT_EQ(Instantiate(content, "Crate"), "count 4");
    EXPECT_EQ(ContentFileCache::Stats().misses, 1u) << "the runtime should reuse the parse made before the file was written";

    // Not JSON: no parse, nothing kept, and the file with those bytes still says what is wrong.
    const std::string broken = R"({"name": "Crate",)";
    EXPECT_FALSE(ContentFileCache::TryReadText(broken));
    EXPECT_FALSE(ContentFileCache::TryReadText("{\"a\": 1e400}"));
    WriteTemplate(content, "Crate", broken);
    EXPECT_NE(Instantiate(content, "Crate").find("not valid JSON"), std::string::npos);
}

TEST_F(ContentFiles, KeepsTheMostRecentlyReadTextsWithinItsCapacityUntilForgotten) {
    const fs::path content = folder.path / "content";
    for (const char* name : {"A", "B", "C"}) WriteTemplate(content, name, R"({"name": ")" + std::string(name) + R"("})");
    const std::size_t each = fs::file_size(TemplateFile(content, "A"));
    auto read = [&](const char* name) {
        const auto before = ContentFileCache::Stats();
        ContentFileCache::Read(TemplateFile(content, name));
        return ContentFileCache::Stats().hits > before.hits ? "hit" : "parsed";
    };

    ContentFileCache::SetCapacity(2 * each);
    EXPECT_STREQ(read("A"), "parsed");
    EXPECT_STREQ(read("B"), "parsed");
    EXPECT_STREQ(read("A"), "hit");
    EXPECT_STREQ(read("C"), "parsed");  // B, the least recently read, goes
    EXPECT_STREQ(read("A"), "hit");
    EXPECT_STREQ(read("B"), "parsed");
    // Forgotten bytes are parsed again; the rest stay.
    ContentFileCache::Forget(test_support::ReadBytes(TemplateFile(content, "B")));
    EXPECT_STREQ(read("A"), "hit");
    EXPECT_STREQ(read("B"), "parsed");

    ContentFileCache::SetCapacity(0);
    EXPECT_STREQ(read("A"), "parsed");
    EXPECT_STREQ(read("A"), "parsed");
    // Off, it still reads what is on disk.
    EXPECT_EQ(Instantiate(content, "A"), "no crate");
}

}  // namespace
