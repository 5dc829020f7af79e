/*
 * Exports a static table of the front-end's version, type sizes and window functions, for checking
 * before use.
 */
#include "app/window/FrontEnd.h"

#include "app/window/WindowPlacement.h"
#include "engine/scene/Runtime.h"

extern "C" const app::FrontEnd* sushiya_front_end() {
    static const app::FrontEnd table{app::kFrontEndVersion, sizeof(app::WindowOptions), sizeof(engine::Runtime),
                                     &app::RunWindow, &app::WindowSettingsFile};
    return &table;
}
