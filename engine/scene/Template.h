#pragma once
// An object template (prefab): the description of one object tree, loaded
// from content/templates/<resource path>.json and instantiated any number of
// times with Scene::Instantiate. A template may declare parameters
// ("params": {"length": 10}) that its numbers and strings use as expressions
// ("=length/2 + 0.3"); a group template ({"params": ..., "objects": [...]})
// holds several root objects that a scene file places with one entry.

#include <memory>
#include <string>

#include "engine/scene/FieldTraits.h"

namespace engine {

class Template {
public:
    Template(std::string resourcePath, std::string file, Json root)
        : Template(std::move(resourcePath), std::move(file), std::make_shared<const Json>(std::move(root))) {}
    /// `root` is shared with every other template made from the same text (ContentFileCache).
    Template(std::string resourcePath, std::string file, std::shared_ptr<const Json> root)
        : resourcePath(std::move(resourcePath)), file(std::move(file)), root(std::move(root)) {}

    /// "Food/三文鱼"
    const std::string& ResourcePath() const { return resourcePath; }
    /// The file it came from, for messages.
    const std::string& File() const { return file; }
    /// The root object description (a group: {"objects": [...]}).
    const Json& Root() const { return *root; }
    /// True for a group of root objects, which only a scene file or another template can place.
    bool IsGroup() const { return root->contains("objects"); }
    /// The declared parameters and their defaults, or null when it has none.
    const Json& Params() const {
        static const Json none;
        auto it = root->find("params");
        return it == root->end() ? none : *it;
    }

private:
    std::string resourcePath;
    std::string file;
    std::shared_ptr<const Json> root;
};

}  // namespace engine
