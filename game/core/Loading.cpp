#include "game/core/Loading.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/core/GameServices.h"

namespace game {

void Loading::Awake() {
    engine::PreferenceStore& prefs = Prefs(*this);
    // "Level" stored as a float or text (a save editor) reads as missing; it is about
    // to be written over, so the store keeps the file as it was.
    if (prefs.HasKey("Level") && prefs.GetInt("Level") == 0 &&
        (prefs.GetFloat("Level") != 0.0f || !prefs.GetString("Level").empty())) {
        std::fprintf(stderr, "sushiya: the save's \"Level\" is not stored as a whole number; starting level %d\n",
                     kFirstLevel);
        prefs.KeepCopy("its \"Level\" is not stored as a whole number and the game starts level 1");
        prefs.SetInt("Level", kFirstLevel);
    }
    if (!prefs.HasKey("Level")) prefs.SetInt("Level", 1);
    int level = prefs.GetInt("Level");
    // A damaged save could name a level that does not exist; the loading scene
    // would then load itself for ever. Fall back to the nearest real level.
    // A content folder may add floors after the fifth.
    const int lastLevel = std::max(static_cast<int>(RuntimeOf(*this).GetResources().SceneFiles().size()) - 1, kLastLevel);
    if (level < kFirstLevel || level > lastLevel) {
        int fixed = level < kFirstLevel ? kFirstLevel : lastLevel;
        std::fprintf(stderr, "sushiya: the save names level %d, which does not exist; starting level %d\n", level, fixed);
        prefs.KeepCopy("its \"Level\" = " + std::to_string(level) + " names no level");
        level = fixed;
        prefs.SetInt("Level", level);
    }
    if (!prefs.HasKey("Level_dt" + std::to_string(level))) prefs.SetInt("Level_dt" + std::to_string(level), 0);
    RuntimeOf(*this).LoadScene(level);
}

}  // namespace game
