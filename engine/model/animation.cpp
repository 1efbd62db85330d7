// Temporary: skeletal posing lands with the animation subsystem, which replaces this file.
#include "engine/model/animation.h"

int TAnimation::AnimateMesh(TEntity*, float, int, int) { return 0; }
int TAnimation::AnimateMesh2(TEntity*, float, int, int) { return 0; }
int TAnimation::VertexDeform(TMesh*) { return 0; }
