// TModel: the B3D model reader. LoadAnimMesh keeps the file's hierarchy (meshes, pivot meshes,
// bones); LoadMesh collapses it into one static mesh. Malformed files end the load with
// TModelError ("Invalid b3d file", "Invalid b3d file version", or a message naming the file);
// the current directory is restored on every exit path.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/model/model_error.h"

class TEntity;
class TMesh;
class TSurface;
namespace platform {
class Pixmap;
class ReadStream;
}

class TModel {
 public:
  // Decoded images by texture name: a TEXS entry whose name is a key here becomes a texture
  // made from that pixel map instead of a file (the glTF reader hands over its images so).
  using TexturePixmaps = std::map<std::string, std::shared_ptr<platform::Pixmap>>;

  static TMesh* LoadAnimB3D(const std::string& file, TEntity* parent);
  static TMesh* LoadAnimB3DFromStream(platform::ReadStream& stream, const std::string& file,
                                      TEntity* parent, const TexturePixmaps* pixmaps = nullptr);
  static int TrimVerts(TSurface* surf);
  static std::string b3dReadString(platform::ReadStream& stream);
  static std::string ReadTag(platform::ReadStream& stream);
  static int NewTag(const std::string& tag);
};
