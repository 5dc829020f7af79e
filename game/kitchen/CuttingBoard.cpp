#include "game/kitchen/CuttingBoard.h"
