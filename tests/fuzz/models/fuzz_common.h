// Shared by the model fuzz targets: what must hold after every input, loaded or rejected.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/model/animation.h"
#include "platform/files.h"

namespace model_fuzz {

// A loaded model is posed (when it is animated) and baked the way LoadMesh does it, so its
// bones, keys, weights and surfaces are all read; then everything is freed. A rejected one
// must have freed what it made already.
inline void CheckAndFree(TMesh* mesh, bool rejected) {
  if (rejected && !g_world.all_entities.empty()) {
    std::fprintf(stderr, "a failed load left %zu entities in the world\n",
                 g_world.all_entities.size());
    std::abort();
  }
  if (mesh != nullptr) {
    if (mesh->anim != 0) {
      const int last = mesh->anim_seqs_last[0];
      TAnimation::AnimateMesh(mesh, 0.0f, 0, last);
      TAnimation::AnimateMesh(mesh, static_cast<float>(last) * 0.5f, 0, last);
    }
    mesh->MQ_Update();
    TMesh* baked = mesh->CollapseAnimMesh(nullptr);
    baked->GetBounds();
    baked->FreeEntity();
  }
  while (!g_world.all_entities.empty()) g_world.all_entities.front()->FreeEntity();
}

// The current directory must be where it was before the load.
inline void CheckDirectory(const std::string& before) {
  if (platform::CurrentDir() != before) {
    std::fprintf(stderr, "the load left the current directory at %s\n",
                 platform::CurrentDir().c_str());
    std::abort();
  }
}

}  // namespace model_fuzz
