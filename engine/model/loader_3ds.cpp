// The 3DS reader: triangle meshes, mapping coordinates and material texture maps of a 3DS
// file, read into a description (model_desc.h) of one static mesh with one surface per
// triangle-mesh chunk, which the model builder makes. Object names, hierarchy, material
// colours, cameras, lights and keyframes are not read.
//
// A 3DS file is a tree of chunks (16-bit id, 32-bit length counting the 6-byte header). The
// reader enters the chunks it knows, reads the content of the leaf chunks it uses and skips
// every other chunk by its length. Coordinates are taken as stored in the file (a vertex is
// what AddVertex would make of them); a face material list paints every surface read so far.
//
// Malformed files: a wrong header gives none and "No 3DS File"; a truncated chunk or a length
// that would step backwards raises a TModelError naming the file, and nothing is built;
// vertex indices out of range and data outside a triangle mesh or material are ignored with
// one debug-log line per kind of fault.
#include "engine/model/loader_3ds.h"

#include <iostream>

#include "engine/core/load_budget.h"
#include "engine/mesh/texture.h"
#include "engine/model/model_builder.h"
#include "engine/model/model_error.h"
#include "engine/model/named_file.h"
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
  if (loader.Texture == -1) {
    WarnOnce(loader, kNoTexture, "map parameters outside a texture map");
    return;
  }
  if (loader.Texture == T3DSLoader::kBlankTexture) return;
  TModelDesc::Texture& tex = loader.Model.textures[static_cast<std::size_t>(loader.Texture)];
  switch (id) {
    case kMapVScale: tex.v_scale = value; break;
    case kMapUScale: tex.u_scale = value; break;
    case kMapUOffset: tex.u_pos = value; break;
    case kMapVOffset: tex.v_pos = value; break;
    default: tex.angle = value; break;
  }
}

TModelDesc::Surface& CurrentSurface(T3DSLoader& l) {
  return l.Model.meshes[0].surfaces[static_cast<std::size_t>(l.Surface)];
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
        if (l.Brush >= 0) {
          l.Model.materials[static_cast<std::size_t>(l.Brush)].name = name;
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
  std::vector<TModelDesc::Surface>& surfaces = Model.meshes[0].surfaces;
  Surface = static_cast<int>(surfaces.size());
  surfaces.emplace_back();
  surfaces.back().smooth_normals = true;  // normals are always computed
  return 0;
}

int T3DSLoader::ReadBrushBlock() {
  Brush = static_cast<int>(Model.materials.size());
  Model.materials.emplace_back();
  Brushs.push_back(Brush);
  return 0;
}

int T3DSLoader::ReadMap(int id) {
  // Receives the map's parameters when no file is loaded for it.
  Texture = kBlankTexture;
  TextureLayer = id;
  return 0;
}

int T3DSLoader::ReadVertexList() {
  const int n = Stream.ReadShort();
  VertexCount = n;
  if (Surface < 0 && n > 0) WarnOnce(*this, kNoSurface, "data outside a triangle mesh");
  TModelDesc::Surface* s = Surface >= 0 ? &CurrentSurface(*this) : nullptr;
  if (s != nullptr) Model.Charge("vertices", n, kDescVertexBytes);
  for (int i = 0; i < n; ++i) {
    const float x = Stream.ReadFloat(), y = Stream.ReadFloat(), z = Stream.ReadFloat();
    if (s == nullptr) continue;
    // As AddVertex(x, y, z, 0, 0, 0) stores it.
    s->coords.insert(s->coords.end(), {x, y, -z});
    s->tex0.insert(s->tex0.end(), {0, 0});
    s->tex1.insert(s->tex1.end(), {0, 0});
  }
  return 0;
}

int T3DSLoader::ReadFaceList() {
  const int n = Stream.ReadShort();
  TriangleCount = n;
  TModelDesc::Surface* s = Surface >= 0 ? &CurrentSurface(*this) : nullptr;
  if (s != nullptr) Model.Charge("triangles", n, kDescTriangleBytes);
  for (int i = 0; i < n; ++i) {
    const int a = Stream.ReadShort(), b = Stream.ReadShort(), c = Stream.ReadShort();
    Stream.ReadShort();  // edge and visibility flags
    if (s == nullptr) {
      WarnOnce(*this, kNoSurface, "data outside a triangle mesh");
    } else if (a >= s->Vertices() || b >= s->Vertices() || c >= s->Vertices()) {
      WarnOnce(*this, kVertexIndex, "face naming a vertex beyond the vertex list");
    } else {
      // Stored corners reversed, as AddTriangle stores them.
      s->tris.insert(s->tris.end(), {static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(b),
                                     static_cast<std::uint16_t>(a)});
    }
  }
  return 0;
}

int T3DSLoader::ReadFaceMatList() {
  const std::string name = ReadCString();
  std::cout << name << '\n';
  for (int brush : Brushs) {
    if (Model.materials[static_cast<std::size_t>(brush)].name == name) {
      // Paints the whole mesh as it is so far.
      for (TModelDesc::Surface& s : Model.meshes[0].surfaces) s.material = brush;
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
    if (Surface < 0) {
      WarnOnce(*this, kNoSurface, "data outside a triangle mesh");
    } else if (i >= CurrentSurface(*this).Vertices()) {
      WarnOnce(*this, kVertexIndex, "mapping coordinates beyond the vertex list");
    } else {
      TModelDesc::Surface& s = CurrentSurface(*this);
      const auto at = 2 * static_cast<std::size_t>(i);
      s.tex0[at] = s.tex1[at] = u;
      s.tex0[at + 1] = s.tex1[at + 1] = -v;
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
  TModelDesc::Texture t;
  t.file = *path;
  t.flags = 4;
  Texture = static_cast<int>(Model.textures.size());
  Model.textures.push_back(std::move(t));
  if (Brush < 0) {
    WarnOnce(*this, kNoBrush, "texture map outside a material");
    return 0;
  }
  Model.materials[static_cast<std::size_t>(Brush)]
      .textures[TextureLayer == kTexMap2 ? 1 : 0] = Texture;
  return 0;
}

TMesh* T3DSLoader::Load(const std::string& url) {
  T3DSLoader loader;
  std::string why;
  if (!loader.Stream.Open(url, &why)) {
    platform::DebugLog("Cannot read model: " + why);
    return nullptr;
  }
  // The load's budget, with the figures of B3D files; the textures the file names are charged
  // to it too.
  TLoadBudget budget(16 * loader.Stream.Size() + (std::int64_t{16} << 20));
  loader.Model.file = url;
  loader.Model.file_bytes = loader.Stream.Size();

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

  TModelFolder folder(url);
  // One mesh node without a parent holds every surface.
  loader.Model.nodes.emplace_back();
  loader.Model.nodes[0].mesh = 0;
  loader.Model.meshes.emplace_back();
  try {
    ReadChunks(loader);
  } catch (const platform::StreamError& e) {
    throw TModelError(std::string("Truncated 3ds file: ") + e.what());
  }
  loader.Stream.Close();
  if (loader.Surface >= 0) {
    const TModelDesc::Surface& last = CurrentSurface(loader);
    std::cout << last.tris.size() << '\n' << last.Vertices() << '\n';
  }
  return TModelBuilder::Build(loader.Model, nullptr);
}
