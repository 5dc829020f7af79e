#include "game/core/Loading.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/core/GameServices.h"
#include "game/core/SaveKeys.h"
#include "game/core/Problems.h"

namespace game {

void Loading::Awake() {
    engine::PreferenceStore& prefs = Prefs(*this);
    // "Level" stored as a float or text (a save editor) reads as missing; it is about
    // to be written over, so the store keeps the file as it was.
    if (prefs.HasKey(keys::kLevel) && prefs.GetInt(keys::kLevel) == 0 &&
        (prefs.GetFloat(keys::kLevel) != 0.0f || !prefs.GetString(keys::kLevel).empty())) {
        ReportProblem("the save's \"Level\" is not stored as a whole number; starting level " + std::to_string(kFirstLevel));
        prefs.KeepCopy("its \"Level\" is not stored as a whole number and the game starts level 1");
        prefs.SetInt(keys::kLevel, kFirstLevel);
    }
    if (!prefs.HasKey(keys::kLevel)) prefs.SetInt(keys::kLevel, 1);
    int level = prefs.GetInt(keys::kLevel);
    // A damaged save could name a level that does not exist; the loading scene
    // would then load itself for ever. Fall back to the nearest real level.
    // A content folder may add floors after the fifth.
    const int lastLevel = std::max(static_cast<int>(RuntimeOf(*this).GetResources().SceneFiles().size()) - 1, kLastLevel);
    if (level < kFirstLevel || level > lastLevel) {
        int fixed = level < kFirstLevel ? kFirstLevel : lastLevel;
        ReportProblem("the save names level " + std::to_string(level) + ", which does not exist; starting level " +
                      std::to_string(fixed));
        prefs.KeepCopy("its \"Level\" = " + std::to_string(level) + " names no level");
        level = fixed;
        prefs.SetInt(keys::kLevel, level);
    }
    if (!prefs.HasKey(keys::ArrivalLiftGone(level))) prefs.SetInt(keys::ArrivalLiftGone(level), 0);
    RuntimeOf(*this).LoadScene(level);
}

}  // namespace game
