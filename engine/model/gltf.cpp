#include "engine/model/gltf.h"

#include "engine/model/model_error.h"

TMesh* TModelGltf::LoadAnimGltf(const std::string& file, TEntity* /*parent*/) {
  throw TModelError(file + ": glTF files are not read yet");
}
