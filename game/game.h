// The game program: start-up, the frame loop and its states (title, playing, fell off, won).
#pragma once

int RunGame(int argc, char** argv);
