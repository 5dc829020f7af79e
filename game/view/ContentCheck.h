#pragma once
// The content checker's rules: loads every scene and template of a content
// folder in a runtime of its own (an in-memory store, nothing of a game being
// played) and reports, with file and object, every problem a level designer
// can make that the loader alone does not catch. To see what a fully bought
// level looks like it pays every pad in that scratch runtime.

#include <filesystem>
#include <string>
#include <vector>

namespace game::view {

/// One problem: where (file, object) and what.
struct ContentProblem {
    std::string where;
    std::string what;
};

/// What to check (the fuzzer checks one file's worth at a time).
struct CheckScope {
    /// The levels listed in build.json, each loaded and built.
    bool levels = true;
    /// Templates and sprites: all of them, or only `templatePath` when it is set.
    bool templates = true;
    std::string templatePath;
};

/// Checks the content folder; an empty list means clean.
std::vector<ContentProblem> CheckContent(const std::filesystem::path& contentDir, const CheckScope& scope = {});

}  // namespace game::view
