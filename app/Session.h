#pragma once
// A run of the program from parsed options: store, content, runtime, loop.

#include "app/Options.h"

namespace app {

/// Runs the game; returns the process exit code (2 for bad content or store).
int RunSession(const Options& options, const char* argv0);

}  // namespace app
