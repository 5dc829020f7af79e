#pragma once
// The content folder: templates and sprites by resource path, and the list of
// scenes by build index (content/build.json). Everything is read once and kept;
// the parses are shared with other runtimes reading the same text (ContentFileCache).
//
//   content/build.json                 {"scenes": ["scenes/loading.json", ...]}
//   content/templates/<path>.json      one object description
//   content/sprites/<path>.json        {"color": "#rrggbb", "shape": ..., "label": ...}

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Template.h"
#include "engine/ui/Sprite.h"

namespace engine {

class Resources {
public:
    explicit Resources(std::filesystem::path contentDir);

    const std::filesystem::path& ContentDir() const { return contentDir; }

    /// The template at a resource path, or nullptr (with a message) when it is
    /// missing or does not parse.
    const Template* LoadTemplate(std::string_view resourcePath);
    /// As LoadTemplate, but throws ContentError saying what and where.
    const Template& RequireTemplate(std::string_view resourcePath);
    bool TemplateExists(std::string_view resourcePath) const;
    /// Every template resource path under content/templates, sorted.
    std::vector<std::string> ListTemplates() const;

    /// The sprite at a resource path, or nullptr when missing.
    const Sprite* LoadSprite(std::string_view resourcePath);
    const Sprite& RequireSprite(std::string_view resourcePath);
    std::vector<std::string> ListSprites() const;

    /// Scene files by build index, from content/build.json (throws ContentError).
    const std::vector<std::string>& SceneFiles();
    /// Parsed scene file by build index (throws ContentError).
    const Json& SceneJson(int buildIndex);
    std::string SceneFilePath(int buildIndex);

    /// Reads and parses a JSON file; throws ContentError naming the file and line.
    static Json ReadJsonFile(const std::filesystem::path& file);

private:
    std::filesystem::path contentDir;
    std::map<std::string, std::unique_ptr<Template>, std::less<>> templates;
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites;
    std::optional<std::vector<std::string>> sceneFiles;
    std::map<int, std::shared_ptr<const Json>> scenes;
};

}  // namespace engine
