#include "game/core/Collect.h"

// Collect is plain data: the marker template sets it, the table reads it.
