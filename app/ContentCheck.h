#pragma once
// `sushiya --check-content`: the game's content checker (game/view/ContentCheck.h)
// run over a content folder, its problems printed one a line.

#include <filesystem>

#include "game/view/ContentCheck.h"

namespace app {

using game::view::CheckContent;
using game::view::CheckScope;
using game::view::ContentProblem;

/// Prints the problems; returns the exit code (0 clean, 2 otherwise).
int RunContentCheck(const std::filesystem::path& contentDir);

}  // namespace app
