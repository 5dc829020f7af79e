#include "game/core/Item.h"

// Item is plain data: the template sets it, the carry stack and stations read it.
