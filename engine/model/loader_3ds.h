// T3DSLoader: reads the triangle meshes, texture coordinates and material texture maps of a
// 3DS file into a model description (model_desc.h) of one static mesh, one surface per
// triangle-mesh chunk, which the model builder makes into a TMesh. The reader makes no entity:
// where the format's loader holds the surface, material and texture it is filling, this one
// holds their places in the description.
#pragma once

#include <list>
#include <string>

#include "engine/model/model_desc.h"
#include "platform/stream.h"

class TMesh;

class T3DSLoader {
 public:
  // Texture when a map is being read but no file has been loaded for it: its parameters are
  // taken and dropped.
  static constexpr int kBlankTexture = -2;

  platform::ReadStream Stream;
  unsigned short ChunkID = 0;
  int ChunkSize = 0;
  int Surface = -1;        // the current triangle mesh's surface in Model.meshes[0]; -1 none
  int VertexCount = 0;
  int TriangleCount = 0;
  TModelDesc Model;        // the result
  int Brush = -1;          // the material being read, in Model.materials; -1 none
  std::list<int> Brushs;   // every material read, in file order
  int TextureLayer = 0;
  int Texture = -1;        // the texture of the map being read, in Model.textures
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
