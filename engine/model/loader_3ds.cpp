// The 3DS reader: triangle meshes, mapping coordinates and material texture maps of a 3DS
// file, read into one static mesh with one surface per triangle-mesh chunk. Object names,
// hierarchy, material colours, cameras, lights and keyframes are not read.
//
// A 3DS file is a tree of chunks (16-bit id, 32-bit length counting the 6-byte header). The
// reader enters the chunks it knows, reads the content of the leaf chunks it uses and skips
// every other chunk by its length. Coordinates are taken as stored in the file.
//
// Malformed files: a wrong header gives none and "No 3DS File"; a truncated chunk or a length
// that would step backwards raises a TModelError naming the file, with the partial mesh freed;
// vertex indices out of range and data outside a triangle mesh or material are ignored with
// one debug-log line per kind of fault.
#include "engine/model/loader_3ds.h"

#include <iostream>

#include "engine/mesh/brush.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/texture.h"
#include "engine/model/b3d.h"
#include "engine/model/named_file.h"
#include "platform/files.h"
#include "engine/core/load_budget.h"
#include "platform/log.h"

namespace {

enum ChunkIds : unsigned short {
  kMain = 0x4D4D,
  kEditor = 0x3D3D,
  kNamedObject = 0x4000,
  kTriMesh = 0x4100,
  kVertexList = 0x4110,
  kFaceList = 0x4120,
  kFaceMatList = 0x4130,
  kMapCoords = 0x4140,
  kMaterial = 0xAFFF,
  kMatName = 0xA000,
  kMatAmbient = 0xA010,
  kMatDiffuse = 0xA020,
  kMatSpecular = 0xA030,
  kMatShininess = 0xA040,
  kTexMap1 = 0xA200,
  kTexMap2 = 0xA33A,
  kMapFile = 0xA300,
  kMapVScale = 0xA354,
  kMapUScale = 0xA356,
  kMapUOffset = 0xA358,
  kMapVOffset = 0xA35A,
  kMapRotation = 0xA35C,
};

enum WarningKind { kNoSurface, kVertexIndex, kNoBrush, kNoTexture };

// Each kind of malformed data is reported once per load.
void WarnOnce(T3DSLoader& loader, WarningKind kind, const std::string& detail) {
  if (loader.warned & (1u << kind)) return;
  loader.warned |= 1u << kind;
  platform::DebugLog(loader.Stream.Name() + ": " + detail + " (ignored; not reported again)");
}

void SetMapParameter(T3DSLoader& loader, int id, float value) {
  TTexture* tex = loader.Texture;
  if (tex == nullptr) {
    WarnOnce(loader, kNoTexture, "map parameters outside a texture map");
    return;
  }
  switch (id) {
    case kMapVScale: tex->v_scale = value; break;
    case kMapUScale: tex->u_scale = value; break;
    case kMapUOffset: tex->u_pos = value; break;
    case kMapVOffset: tex->v_pos = value; break;
    default: tex->angle = value; break;
  }
}

// The chunks inside the editor chunk, to the end of the file.
void ReadChunks(T3DSLoader& l) {
  while (!l.Stream.Eof()) {
    l.ReadChunk();
    switch (l.ChunkID) {
      case kNamedObject: l.ReadCString(); break;  // the name; sub-chunks follow
      case kTriMesh: l.ReadTriMesh(); break;
      case kVertexList: l.ReadVertexList(); break;
      case kFaceList: l.ReadFaceList(); break;
      case kFaceMatList: l.ReadFaceMatList(); break;
      case kMapCoords: l.ReadTexCoords(); break;
      case kMaterial: l.ReadBrushBlock(); break;
      case kMatName: {
        const std::string name = l.ReadCString();
        if (l.Brush != nullptr) {
          l.Brush->name = name;
        } else {
          WarnOnce(l, kNoBrush, "material data outside a material");
        }
        break;
      }
      // Entered; their colour and percentage sub-chunks are skipped as unknown chunks.
      case kMatAmbient:
      case kMatDiffuse:
      case kMatSpecular:
      case kMatShininess: break;
      case kTexMap1:
      case kTexMap2: l.ReadMap(l.ChunkID); break;
      case kMapFile: l.LoadMap(); break;
      case kMapVScale:
      case kMapUScale:
      case kMapUOffset:
      case kMapVOffset:
      case kMapRotation: SetMapParameter(l, l.ChunkID, l.Stream.ReadFloat()); break;
      default: l.ScipChunk();
    }
  }
}

}  // namespace

int T3DSLoader::ReadChunk() {
  ChunkID = Stream.ReadShort();
  ChunkSize = Stream.ReadInt();
  return 0;
}

int T3DSLoader::ScipChunk() {
  // A length below the header's own size would step back onto this header forever.
  if (ChunkSize < 6) {
    throw TModelError(Stream.Name() + ": chunk " + std::to_string(ChunkID) + " has length " +
                      std::to_string(ChunkSize));
  }
  Stream.Seek(Stream.Pos() + ChunkSize - 6);
  return 0;
}

std::string T3DSLoader::ReadCString() {
  std::string text;
  while (!Stream.Eof()) {
    const std::uint8_t c = Stream.ReadByte();
    if (c == 0) break;
    text += static_cast<char>(c);
  }
  return text;
}

int T3DSLoader::ReadRGB(int id, float& r, float& g, float& b) {
  switch (id) {
    case 0x10:
    case 0x13:
      r = Stream.ReadFloat();
      g = Stream.ReadFloat();
      b = Stream.ReadFloat();
      break;
    case 0x11:
    case 0x12:
      r = Stream.ReadByte() / 255.0f;
      g = Stream.ReadByte() / 255.0f;
      b = Stream.ReadByte() / 255.0f;
      break;
    default:
      ScipChunk();
  }
  return 0;
}

float T3DSLoader::ReadPercent(int id) {
  switch (id) {
    case 0x30:
      return static_cast<std::int16_t>(Stream.ReadShort()) / 100.0f;
    case 0x31:
      return Stream.ReadFloat() / 100.0f;
    default:
      ScipChunk();
      return 0;
  }
}

int T3DSLoader::ReadTriMesh() {
  Surface = Mesh->CreateSurface(nullptr);
  return 0;
}

int T3DSLoader::ReadBrushBlock() {
  Brush = TBrush::CreateBrush(255, 255, 255);
  Brushs.push_back(Brush);
  return 0;
}

int T3DSLoader::ReadMap(int id) {
  // Receives the map's parameters when no file is loaded for it.
  Texture = new TTexture;
  TextureLayer = id;
  return 0;
}

int T3DSLoader::ReadVertexList() {
  const int n = Stream.ReadShort();
  VertexCount = n;
  for (int i = 0; i < n; ++i) {
    const float x = Stream.ReadFloat(), y = Stream.ReadFloat(), z = Stream.ReadFloat();
    if (Surface != nullptr) Surface->AddVertex(x, y, z, 0, 0, 0);
  }
  if (Surface == nullptr && n > 0) WarnOnce(*this, kNoSurface, "data outside a triangle mesh");
  return 0;
}

int T3DSLoader::ReadFaceList() {
  const int n = Stream.ReadShort();
  TriangleCount = n;
  for (int i = 0; i < n; ++i) {
    const int a = Stream.ReadShort(), b = Stream.ReadShort(), c = Stream.ReadShort();
    Stream.ReadShort();  // edge and visibility flags
    if (Surface == nullptr) {
      WarnOnce(*this, kNoSurface, "data outside a triangle mesh");
    } else if (a >= Surface->no_verts || b >= Surface->no_verts || c >= Surface->no_verts) {
      WarnOnce(*this, kVertexIndex, "face naming a vertex beyond the vertex list");
    } else {
      Surface->AddTriangle(a, b, c);
    }
  }
  return 0;
}

int T3DSLoader::ReadFaceMatList() {
  const std::string name = ReadCString();
  std::cout << name << '\n';
  for (const Ref<TBrush>& brush : Brushs) {
    if (brush->name == name) {
      Mesh->PaintMesh(brush);
      break;
    }
  }
  const int n = Stream.ReadShort();
  for (int i = 0; i < n; ++i) Stream.ReadShort();
  return 0;
}

int T3DSLoader::ReadTexCoords() {
  const int n = Stream.ReadShort();
  for (int i = 0; i < n; ++i) {
    const float u = Stream.ReadFloat(), v = Stream.ReadFloat();
    if (Surface == nullptr) {
      WarnOnce(*this, kNoSurface, "data outside a triangle mesh");
    } else if (i >= Surface->no_verts) {
      WarnOnce(*this, kVertexIndex, "mapping coordinates beyond the vertex list");
    } else {
      Surface->VertexTexCoords(i, u, -v, 0, 0);
      Surface->VertexTexCoords(i, u, -v, 0, 1);
    }
  }
  return 0;
}

int T3DSLoader::LoadMap() {
  const std::string name = ReadCString();
  std::cout << name << '\n';
  // The current folder is the model's (Load).
  const std::optional<std::string> path = ResolveNamedFile(Stream.Name(), "", name);
  if (!path) return 0;
  std::string found = *path;
  if (TTexture::FileFind(found) == 0) return 0;
  TTexture* loaded = TTexture::LoadTexture(*path, 4, nullptr);
  if (loaded == nullptr) return 0;
  Texture = loaded;
  if (Brush == nullptr) {
    WarnOnce(*this, kNoBrush, "texture map outside a material");
    return 0;
  }
  Brush->BrushTexture(Texture, 0, TextureLayer == kTexMap2 ? 1 : 0);
  return 0;
}

TMesh* T3DSLoader::Load(const std::string& url) {
  T3DSLoader loader;
  std::string why;
  if (!loader.Stream.Open(url, &why)) {
    platform::DebugLog("Cannot read model: " + why);
    return nullptr;
  }
  // The textures the file names are charged to its load, with the figures of B3D files.
  TLoadBudget budget(16 * loader.Stream.Size() + (std::int64_t{16} << 20));

  bool is_3ds = false;
  try {
    loader.ReadChunk();
    is_3ds = loader.ChunkID == kMain && loader.ChunkSize == loader.Stream.Size();
  } catch (const platform::StreamError&) {
  }
  if (!is_3ds) {
    loader.Stream.Close();
    std::cout << "No 3DS File\n";
    return nullptr;
  }

  try {
    while (!loader.Stream.Eof()) {
      loader.ReadChunk();
      if (loader.ChunkID == kEditor) break;
      loader.ScipChunk();
    }
  } catch (const platform::StreamError& e) {
    throw TModelError(std::string("Truncated 3ds file: ") + e.what());
  }

  {
    platform::DirGuard restore_dir;
    const std::size_t sep = url.find_last_of("\\/");
    if (sep != std::string::npos && sep > 0) platform::ChangeDir(url.substr(0, sep));

    loader.Mesh = TMesh::CreateMesh(nullptr);
    try {
      ReadChunks(loader);
    } catch (const platform::StreamError& e) {
      loader.Mesh->FreeEntity();
      throw TModelError(std::string("Truncated 3ds file: ") + e.what());
    } catch (...) {
      loader.Mesh->FreeEntity();
      throw;
    }
    loader.Stream.Close();
  }

  loader.Mesh->UpdateNormals();
  if (loader.Surface != nullptr) {
    std::cout << loader.Surface->tris.size() << '\n' << loader.Surface->no_verts << '\n';
  }
  return loader.Mesh;
}
