// TModel: the B3D model loader. LoadAnimMesh keeps the file's hierarchy (meshes, pivot meshes,
// bones); LoadMesh collapses it into one static mesh. The reader (b3d_reader.cpp) fills a model
// description that the model builder makes entities from. Malformed files end the load with
// TModelError ("Invalid b3d file", "Invalid b3d file version", or a message naming the file);
// the current directory is restored on every exit path.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/model_desc.h"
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

namespace b3d {

// Reads a B3D file into a description (b3d_reader.cpp), charging the load's budget for what it
// makes. Throws TModelError for a malformed file and platform::StreamError for one that ends
// inside a chunk.
TModelDesc ReadModel(platform::ReadStream& stream, const std::string& file);

// Whether a little-endian tag code is one of the nine chunk tags the reader knows.
bool IsKnownTag(std::uint32_t code);

}  // namespace b3d
