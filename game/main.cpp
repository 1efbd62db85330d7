// Entry point of "Stay Aboard!": parses the run options and hands over to the game.
#include "game/game.h"

int main(int argc, char** argv) { return RunGame(argc, argv); }
