// T3DSLoader: reads the triangle meshes, texture coordinates and material texture maps of a
// 3DS file into one static mesh, one surface per triangle-mesh chunk.
#pragma once

#include <list>
#include <string>

#include "engine/core/object.h"
#include "platform/stream.h"

class TMesh;
class TSurface;
class TBrush;
class TTexture;

class T3DSLoader {
 public:
  platform::ReadStream Stream;
  unsigned short ChunkID = 0;
  int ChunkSize = 0;
  TSurface* Surface = nullptr;
  int VertexCount = 0;
  int TriangleCount = 0;
  TMesh* Mesh = nullptr;
  Ref<TBrush> Brush;
  std::list<Ref<TBrush>> Brushs;
  int TextureLayer = 0;
  Ref<TTexture> Texture;
  unsigned warned = 0;  // kinds of malformed data already reported in the debug log

  int ReadChunk();
  int ScipChunk();
  std::string ReadCString();
  int ReadRGB(int id, float& r, float& g, float& b);
  float ReadPercent(int id);
  int ReadVertexList();
  int ReadFaceList();
  int ReadFaceMatList();
  int ReadTexCoords();
  int LoadMap();
  int ReadMap(int id);
  int ReadTriMesh();
  int ReadBrushBlock();
  static TMesh* Load(const std::string& url);
};
