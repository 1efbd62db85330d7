#include "game/game.h"

int RunGame(int, char**) { return 0; }
