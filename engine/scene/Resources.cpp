/*
 * Loads templates, sprites and scene files from the content folder and keeps each one after its
 * first successful load. The Require methods look in their map, check the path, read through
 * ContentFileCache, validate the result and only then store it, so a failed load leaves no entry
 * and is tried again on the next call. The Load variants turn a ContentError into a line on stderr
 * and a null result. Scenes are found by build index through the list in build.json, which is
 * itself read on first request.
 */
#include "engine/scene/Resources.h"

#include "engine/scene/ContentFileCache.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

Resources::Resources(fs::path dir) : contentDir(std::move(dir)) {}

Json Resources::ReadJsonFile(const fs::path& file) {
    // Binary mode hands the parser the bytes as stored, without newline translation on platforms
    // that do it.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentError(file.string() + ": cannot be read");
    std::stringstream buffer;
    buffer << in.rdbuf();
    return ContentFileCache::Parse(file, buffer.str());
}

namespace {
// Resource paths come from content: keep them inside the content folder.
bool SafeResourcePath(std::string_view path) {
    // A backslash separates folders on Windows, so the split on '/' below would take a name such
    // as a\..\b for one harmless part.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The bound includes the size so that a trailing slash is noticed: for "a/" the second pass
    // starts at 2, finds an empty part and rejects the path. For "a/b" start goes 0, 2, 4 and the
    // loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    // An embedded NUL would cut the name short in system calls that take C strings, so the file
    // opened would differ from the path checked.
    return path.find('\0') == std::string_view::npos;
}

// Expects a path that has passed SafeResourcePath. The extension is appended as text, so dots in a
// name survive: "roll.v2" becomes "roll.v2.json".
fs::path PathOf(const fs::path& root, std::string_view folder, std::string_view resourcePath) {
    return root / folder / fs::u8path(std::string(resourcePath) + ".json");
}

// Produces names in the form the Require methods take: relative to the root, without the
// extension. A missing folder gives an empty list.
void ListJson(const fs::path& root, std::vector<std::string>& out) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        fs::path rel = fs::relative(it->path(), root);
        rel.replace_extension();
        // The generic form uses forward slashes on every platform. In C++20 it holds char8_t,
        // hence the copy by iterators into a plain string.
        auto u8 = rel.generic_u8string();
        out.emplace_back(u8.begin(), u8.end());
    }
    // Directory iteration has no specified order, so sorting makes the list repeatable.
    std::sort(out.begin(), out.end());
}
}  // namespace

bool Resources::TemplateExists(std::string_view resourcePath) const {
    // With an error code the probe does not throw, so a file that cannot be examined counts as
    // absent.
    std::error_code ec;
    return SafeResourcePath(resourcePath) && fs::is_regular_file(PathOf(contentDir, "templates", resourcePath), ec);
}

const Template& Resources::RequireTemplate(std::string_view resourcePath) {
    if (auto it = templates.find(resourcePath); it != templates.end()) return *it->second;
    if (!SafeResourcePath(resourcePath))
        throw ContentError("template path '" + std::string(resourcePath) + "' is not a valid resource path");
    fs::path file = PathOf(contentDir, "templates", resourcePath);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        throw ContentError("missing template '" + std::string(resourcePath) + "' (expected " + file.string() + ")");
    std::shared_ptr<const Json> parsed = ContentFileCache::Read(file);
    const Json& root = *parsed;
    if (!root.is_object()) throw ContentError(file.string() + ": a template must be one object description");
    if (root.contains("params") && !root["params"].is_object())
        throw ContentError(file.string() + ": 'params' must map parameter names to their default values");
    // Only group templates have their top-level keys checked here; an unknown key in a single
    // object description passes this point.
    if (root.contains("objects")) {
        if (!root["objects"].is_array()) throw ContentError(file.string() + ": a group template's 'objects' must be a list");
        for (auto& [key, value] : root.items())
            if (key != "objects" && key != "params" && key != "comment")
                throw ContentError(file.string() + ": unknown group template key '" + key + "'");
    }
    auto t = std::make_unique<Template>(std::string(resourcePath), file.string(), std::move(parsed));
    // The Template sits on the heap and no method removes map entries, so this reference stays
    // good for as long as the Resources object lives.
    const Template& ref = *t;
    templates.emplace(std::string(resourcePath), std::move(t));
    return ref;
}

// Only ContentError is caught; other exceptions pass through. Failures are not remembered, so
// asking again repeats both the attempt and the message.
const Template* Resources::LoadTemplate(std::string_view resourcePath) {
    try {
        return &RequireTemplate(resourcePath);
    } catch (const ContentError& e) {
        std::fprintf(stderr, "sushiya: %s\n", e.what());
        return nullptr;
    }
}

std::vector<std::string> Resources::ListTemplates() const {
    std::vector<std::string> out;
    ListJson(contentDir / "templates", out);
    return out;
}

std::vector<std::string> Resources::ListSprites() const {
    std::vector<std::string> out;
    ListJson(contentDir / "sprites", out);
    return out;
}

const Sprite& Resources::RequireSprite(std::string_view resourcePath) {
    if (auto it = sprites.find(resourcePath); it != sprites.end()) return *it->second;
    if (!SafeResourcePath(resourcePath))
        throw ContentError("sprite path '" + std::string(resourcePath) + "' is not a valid resource path");
    fs::path file = PathOf(contentDir, "sprites", resourcePath);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        throw ContentError("missing sprite '" + std::string(resourcePath) + "' (expected " + file.string() + ")");
    std::shared_ptr<const Json> parsed = ContentFileCache::Read(file);
    const Json& j = *parsed;
    if (!j.is_object()) throw ContentError(file.string() + ": a sprite must be an object");
    auto s = std::make_unique<Sprite>();
    s->path = std::string(resourcePath);
    // The field parsers need a context, but a sprite stands outside any scene: object lookups find
    // nothing, deferred work is dropped and there are no resources to offer.
    struct SpriteContext : FieldContext {
        std::string where;
        GameObject* FindById(const std::string&) override { return nullptr; }
        void Defer(std::function<void()>) override {}
        Resources* GetResources() override { return nullptr; }
        std::string Place() const override { return where; }
    } ctx;
    for (auto& [key, value] : j.items()) {
        // Place returns this text, so it has to be refreshed before each field is parsed.
        ctx.where = file.string() + ": field '" + key + "'";
        if (key == "color") ParseColor(value, s->color, ctx);
        else if (key == "accent") ParseColor(value, s->accent, ctx);
        else if (key == "shape") FieldTraits<std::string>::Parse(value, s->shape, ctx);
        else if (key == "label") FieldTraits<std::string>::Parse(value, s->label, ctx);
        else ctx.Fail("unknown sprite field");
    }
    const Sprite& ref = *s;
    sprites.emplace(std::string(resourcePath), std::move(s));
    return ref;
}

const Sprite* Resources::LoadSprite(std::string_view resourcePath) {
    try {
        return &RequireSprite(resourcePath);
    } catch (const ContentError& e) {
        std::fprintf(stderr, "sushiya: %s\n", e.what());
        return nullptr;
    }
}

const std::vector<std::string>& Resources::SceneFiles() {
    if (!sceneFiles) {
        fs::path file = contentDir / "build.json";
        std::shared_ptr<const Json> parsed = ContentFileCache::Read(file);
        const Json& j = *parsed;
        if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
            throw ContentError(file.string() + ": expected {\"scenes\": [scene files by build index]}");
        // Built aside and stored only when every entry has passed, so a throw halfway leaves
        // sceneFiles unset and not partly filled.
        std::vector<std::string> list;
        for (const auto& s : j["scenes"]) {
            if (!s.is_string() || !SafeResourcePath(s.get<std::string>()))
                throw ContentError(file.string() + ": every scene must be a relative file path inside the content folder");
            list.push_back(s.get<std::string>());
        }
        sceneFiles = std::move(list);
    }
    return *sceneFiles;
}

std::string Resources::SceneFilePath(int buildIndex) {
    // The build index is the position in the list: with two scenes, 0 and 1 are accepted and -1 or
    // 2 throws.
    const auto& files = SceneFiles();
    if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= files.size())
        throw ContentError("no scene with build index " + std::to_string(buildIndex) + " in " +
                           (contentDir / "build.json").string());
    return (contentDir / fs::u8path(files[buildIndex])).string();
}

const Json& Resources::SceneJson(int buildIndex) {
    if (auto it = scenes.find(buildIndex); it != scenes.end()) return *it->second;
    std::string path = SceneFilePath(buildIndex);
    std::shared_ptr<const Json> j = ContentFileCache::Read(path);
    if (!j->is_object() || !j->contains("objects") || !(*j)["objects"].is_array())
        throw ContentError(path + ": a scene file must be {\"objects\": [...]}");
    // The map's shared pointer keeps the parse alive behind the returned reference. Storing comes
    // after validation, so a malformed scene file is never kept.
    return *scenes.emplace(buildIndex, std::move(j)).first->second;
}

}  // namespace engine
