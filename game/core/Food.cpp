#include "game/core/Food.h"

// Food has no fields and no behaviour; it only marks food objects.
