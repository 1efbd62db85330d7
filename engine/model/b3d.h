// TModel: the B3D model reader. LoadAnimMesh keeps the file's hierarchy (meshes, pivot meshes,
// bones); LoadMesh collapses it into one static mesh. Malformed files end the load with
// TModelError ("Invalid b3d file", "Invalid b3d file version", or a message naming the file);
// the current directory is restored on every exit path.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/b3d_writer.h"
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

  // The geometry of one MESH chunk, handed over beside a file whose MESH chunks hold none: the
  // vertices its VRTS chunk would hold and, per TRIS chunk, the brush id and the corners.
  // Spares a writer (the glTF reader) encoding geometry only for the reader to decode it.
  struct MeshGeometry {
    b3d::VertexBlock vertices;
    std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> triangles;
  };

  static TMesh* LoadAnimB3D(const std::string& file, TEntity* parent);
  // With meshes, the k-th MESH chunk of the file takes meshes[k] as its vertices and triangles.
  static TMesh* LoadAnimB3DFromStream(platform::ReadStream& stream, const std::string& file,
                                      TEntity* parent, const TexturePixmaps* pixmaps = nullptr,
                                      const std::vector<MeshGeometry>* meshes = nullptr);
  static int TrimVerts(TSurface* surf);
  static std::string b3dReadString(platform::ReadStream& stream);
  static std::string ReadTag(platform::ReadStream& stream);
  static int NewTag(const std::string& tag);
};
