// fuzz_content_seeds CONTENT CORPUS DICT: the seed corpus and the dictionary of
// fuzz_content, made from a content folder each run so they never go stale.
//
// Seeds: every template and scene, compacted, and every top-level object of each
// level as a scene of its own (small inputs run many times faster than a level).
// Dictionary: JSON tokens, edge numbers, the object and visual keys, every
// registered component type and field name, and the strings the content uses.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Resources.h"
#include "game/GameComponents.h"

namespace {

namespace fs = std::filesystem;
using engine::Json;

// Values that sit on the edges of what the loader parses.
const char* const kTokens[] = {
    "{", "}", "[", "]", ":", ",", "\"", "true", "false", "null", "0", "-1", "1e308", "-1e308", "1e39", "1e-45",
    "2147483647", "2147483648", "-2147483649", "4294967296", "9223372036854775807", "18446744073709551615",
    "[0, 0, 0]", "[1e30, 1e30, 1e30]", "\"#ffffff\"", "\"#ffffffff\"", "\"#\"", "\"\"", "\"\\u0000\"", "\"../\"",
};
// These are plain words without JSON quotes, unlike kTokens above, which holds text that goes into
// the dictionary as it stands.
const char* const kKeys[] = {"objects", "comment", "name",  "id",     "tag",      "active",  "position", "rotation",
                             "scale",   "visual",  "components", "children", "template", "override", "type",
                             "shape",   "size",    "color", "offset", "texture",  "material", "enabled", "sprite",
                             "accent",  "label"};

// Turns a token into one quoted dictionary line. A quote or backslash gets a backslash in front,
// and a byte outside printable ASCII becomes a hex escape, so a line break inside a token cannot
// split its entry. It works byte by byte: a Chinese character of three UTF-8 bytes becomes three
// escapes.
std::string DictEntry(std::string_view token) {
    std::string out = "\"";
    // Unsigned matters for the hex form: as a negative char, byte 0xE8 would be widened and print
    // as FFFFFFE8, which the five-byte buffer would cut to the wrong digits.
    for (unsigned char ch : token) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20 || ch >= 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", ch);
            out += hex;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

// Walks a document depth first and puts its object keys and string values into the set as JSON
// text with quotes. Numbers, booleans and nulls add nothing, and a string seen twice is kept once.
void CollectStrings(const Json& j, std::set<std::string>& out) {
    if (j.is_string()) {
        // The limit counts bytes and applies to values, not keys: 21 Chinese characters of three
        // bytes (63) are kept, 22 (66) are dropped.
        if (j.get_ref<const std::string&>().size() <= 64) out.insert(Json(j).dump());
    } else if (j.is_object()) {
        for (auto& [key, value] : j.items()) {
            out.insert(Json(key).dump());
            CollectStrings(value, out);
        }
    } else if (j.is_array()) {
        for (const Json& v : j) CollectStrings(v, out);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CONTENT CORPUS DICT\n", argv[0]);
        return 2;
    }
    fs::path content = argv[1], corpus = argv[2], dictFile = argv[3];
    // The dictionary part reads type and field names from the registry this fills, so it has to
    // run before that.
    game::RegisterGameComponents();
    try {
        fs::create_directories(corpus);
        // Being sets, these drop duplicates: an object that stands unchanged in two levels under
        // the same scene name gives one seed. They are also sorted, so the numbering does not
        // depend on the order in which the folders list their files.
        std::set<std::string> seeds, strings;
        auto add = [&](const Json& j) {
            CollectStrings(j, strings);
            seeds.insert(j.dump());
        };
        std::vector<fs::path> files;
        // Templates are searched through subfolders, scenes only in their own folder. A folder
        // that does not exist throws and ends the run with code 2.
        for (const auto& entry : fs::recursive_directory_iterator(content / "templates"))
            if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
        for (const auto& entry : fs::directory_iterator(content / "scenes"))
            if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
        for (const fs::path& file : files) {
            Json j = engine::Resources::ReadJsonFile(file);
            add(j);
            // A document without "objects" stays a single seed. One with 40 objects gives up to
            // 41: itself and one small scene for each object.
            if (!j.is_object() || !j.contains("objects")) continue;
            for (const Json& object : j["objects"])
                add(Json{{"name", j.value("name", "scene")}, {"objects", Json::array({object})}});
        }
        int n = 0;
        for (const std::string& seed : seeds) {
            char name[32];
            std::snprintf(name, sizeof name, "seed-%04d.json", n++);
            std::ofstream(corpus / name, std::ios::binary) << seed;
        }

        std::ofstream dict(dictFile, std::ios::binary);
        std::set<std::string> entries;
        for (const char* t : kTokens) entries.insert(DictEntry(t));
        // dump() adds the JSON quotes first and DictEntry then escapes them, so the fuzzer inserts
        // a complete JSON string, not a bare word.
        for (const char* k : kKeys) entries.insert(DictEntry(Json(k).dump()));
        const auto& registry = engine::ComponentRegistry::Global();
        for (const std::string& typeName : registry.Names()) {
            entries.insert(DictEntry(Json(typeName).dump()));
            // Follows the base pointers, so a field declared on a base type is listed too. The set
            // absorbs a base that several types share.
            for (const engine::ComponentType* t = registry.Find(typeName); t; t = t->base)
                for (const engine::FieldInfo& f : t->fields) entries.insert(DictEntry(Json(f.name).dump()));
        }
        // CollectStrings has already stored these as JSON text, so only the dictionary escaping is
        // left to do.
        for (const std::string& s : strings) entries.insert(DictEntry(s));
        for (const std::string& e : entries) dict << e << "\n";
        std::printf("%d seeds in %s, %zu dictionary entries in %s\n", n, corpus.string().c_str(), entries.size(),
                    dictFile.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_content_seeds: %s\n", e.what());
        return 2;
    }
    return 0;
}
