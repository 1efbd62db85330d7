// How picking and the collision pass see an entity: its local-to-world transform in the
// collision core's terms, its box and its triangle tree. Private to engine/collision/.
#pragma once

#include "engine/collision/colcore.h"

class TEntity;

// Local-to-world transform from the entity's current global matrix. The matrix holds z negated;
// the core works in the engine's world coordinates.
ColTransform EntityTransform(const TEntity* entity);
// The pick and collision box, in the entity's local frame.
ColBox EntityBox(const TEntity* entity);
// A mesh's tree, built or rebuilt first when needed; a terrain's names its grid (a height
// field); none for other entities.
const TriangleTree* EntityTree(TEntity* entity);
