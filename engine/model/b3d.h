// TModel: the B3D model reader. LoadAnimMesh keeps the file's hierarchy (meshes, pivot meshes,
// bones); LoadMesh collapses it into one static mesh. Malformed files end the load with
// TModelError ("Invalid b3d file", "Invalid b3d file version", or a message naming the file);
// the current directory is restored on every exit path.
#pragma once

#include <string>

#include "engine/model/model_error.h"

class TEntity;
class TMesh;
class TSurface;
namespace platform {
class ReadStream;
}

class TModel {
 public:
  static TMesh* LoadAnimB3D(const std::string& file, TEntity* parent);
  static TMesh* LoadAnimB3DFromStream(platform::ReadStream& stream, const std::string& file,
                                      TEntity* parent);
  static int TrimVerts(TSurface* surf);
  static std::string b3dReadString(platform::ReadStream& stream);
  static std::string ReadTag(platform::ReadStream& stream);
  static int NewTag(const std::string& tag);
};
