/*
 * Writes a message into the scene's text and replays the toast object. The two references are
 * checked separately, so a missing text is reported while the toast still replays.
 */
#include "game/progression/Tip.h"

#include <iostream>

#include "engine/ui/UIText.h"
#include "game/core/Level.h"
#include "game/core/Problems.h"

namespace game {

void Tip::Awake() {
    Level::Of(*this).Register(*this);
}

void Tip::ShowTip(std::string_view str) {
    if (engine::UIText* t = text.Get())
        t->text = std::string(str);
    else
        ReportProblem("Tip '" + GetObject().Name() + "': no text to show \"" + std::string(str) + "\"");
    // Deactivating first replays the toast's own show-and-fade animation.
    if (engine::GameObject* toast = tipobj.Get()) {
        toast->SetActive(false);
        toast->SetActive(true);
    }
}

}  // namespace game
