#include "game/core/Loading.h"

#include <cstdio>
#include <string>

#include "game/core/GameServices.h"

namespace game {

void Loading::Awake() {
    engine::PreferenceStore& prefs = Prefs(*this);
    if (!prefs.HasKey("Level")) prefs.SetInt("Level", 1);
    int level = prefs.GetInt("Level");
    // A damaged save could name a level that does not exist; the loading scene
    // would then load itself for ever. Fall back to the nearest real level.
    if (level < kFirstLevel || level > kLastLevel) {
        int fixed = level < kFirstLevel ? kFirstLevel : kLastLevel;
        std::fprintf(stderr, "sushiya: the save names level %d, which does not exist; starting level %d\n", level, fixed);
        level = fixed;
        prefs.SetInt("Level", level);
    }
    if (!prefs.HasKey("Level_dt" + std::to_string(level))) prefs.SetInt("Level_dt" + std::to_string(level), 0);
    RuntimeOf(*this).LoadScene(level);
}

}  // namespace game
