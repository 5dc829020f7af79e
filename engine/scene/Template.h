#pragma once
// An object template (prefab): the description of one object tree, loaded
// from content/templates/<resource path>.json and instantiated any number of
// times with Scene::Instantiate.

#include <string>

#include "engine/scene/FieldTraits.h"

namespace engine {

class Template {
public:
    Template(std::string resourcePath, std::string file, Json root)
        : resourcePath(std::move(resourcePath)), file(std::move(file)), root(std::move(root)) {}

    /// "Food/三文鱼"
    const std::string& ResourcePath() const { return resourcePath; }
    /// The file it came from, for messages.
    const std::string& File() const { return file; }
    /// The root object description.
    const Json& Root() const { return root; }

private:
    std::string resourcePath;
    std::string file;
    Json root;
};

}  // namespace engine
