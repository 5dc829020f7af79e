#include "game/core/ThingsLink.h"

// ThingsLink only carries references set in the level design.
