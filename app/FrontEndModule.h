#pragma once
// How the program reaches the window front-end. On the desktop it is a module,
// sushiya-window.so, in the program's own folder, loaded only when a window is
// asked for: a headless run (the built-in player, state dumps, the content
// check, CI) never loads SDL, OpenGL or the display and sound clients behind
// them. The folder comes from /proc/self/exe, not from argv[0], the working
// folder or a library search path, so nothing in the environment can put
// another file in the module's place. The browser build links the front-end
// in (FrontEndLinked.cpp).

#include <filesystem>
#include <string>

#include "app/window/FrontEnd.h"

namespace app {

/// The module's file name, in the program's folder.
constexpr const char* kFrontEndModuleName = "sushiya-window.so";

/// The module beside the running program (desktop); empty, with the reason in `error`,
/// when the program's own path cannot be read.
std::filesystem::path FrontEndModulePath(std::string& error);

/// The window front-end, loaded on first use and kept until exit. Null when it
/// cannot be had, with `error` saying which file and why and that --headless runs
/// without it.
const FrontEnd* LoadFrontEnd(std::string& error);

}  // namespace app
