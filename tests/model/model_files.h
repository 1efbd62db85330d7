// Helpers shared by the model tests: small B3D and 3DS files built in memory, loading them
// from memory or from a scratch folder, and a fixture that checks each test leaves the world
// and the current directory as it found them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/model/b3d.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/stream.h"
#include "engine/model/b3d_writer.h"
#include "tests/support/scratch.h"

namespace model_test {

using Bytes = std::vector<std::uint8_t>;

// A unit quad in the plane z = z0: vertices (-1,-1) (-1,1) (1,1) (1,-1), optionally with normals
// (0, 0, -1) and one coordinate set of two components.
inline b3d::VertexBlock Quad(float z0, bool normals, float x_offset = 0) {
  b3d::VertexBlock v;
  v.flags = normals ? b3d::kVertexNormals : 0;
  v.tc_sets = 1;
  v.tc_size = 2;
  const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (const auto& p : xy) {
    v.positions.insert(v.positions.end(), {p[0] + x_offset, p[1], z0});
    if (normals) v.normals.insert(v.normals.end(), {0, 0, -1});
    v.tex_coords.insert(v.tex_coords.end(), {(p[0] + 1) / 2, (1 - p[1]) / 2});
  }
  return v;
}

// Two quads in one vertex block: vertices 0..3 at z = 0, 4..7 at z = 1.
inline b3d::VertexBlock TwoQuads() {
  b3d::VertexBlock a = Quad(0, true), b = Quad(1, true);
  a.positions.insert(a.positions.end(), b.positions.begin(), b.positions.end());
  a.normals.insert(a.normals.end(), b.normals.begin(), b.normals.end());
  a.tex_coords.insert(a.tex_coords.end(), b.tex_coords.begin(), b.tex_coords.end());
  return a;
}

inline std::vector<std::int32_t> QuadTris(int first) {
  return {first, first + 1, first + 2, first, first + 2, first + 3};
}

inline b3d::NodeEntry Node(const std::string& name, float x = 0, float y = 0, float z = 0) {
  b3d::NodeEntry n;
  n.name = name;
  n.position = {x, y, z};
  return n;
}

// A NODE holding a MESH with one quad, closed.
inline void WriteQuadMesh(b3d::ChunkWriter& out, const b3d::NodeEntry& node, float x_offset = 0) {
  b3d::BeginNode(out, node);
  b3d::BeginMesh(out, -1);
  b3d::WriteVrts(out, Quad(0, true, x_offset));
  b3d::WriteTris(out, -1, QuadTris(0));
  out.End();
  out.End();
}

// One node named "root" holding a mesh with one quad: the smallest complete model.
inline Bytes QuadModel() {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  WriteQuadMesh(out, Node("root"));
  out.End();
  return out.Bytes();
}

// A model whose brush 0 holds the given texture entries in slots 0, 1, ...
inline Bytes TexturedQuad(const std::vector<b3d::TextureEntry>& textures) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::WriteTexs(out, textures);
  b3d::BrushEntry brush;
  brush.name = "textured";
  for (std::size_t i = 0; i < textures.size(); ++i) {
    brush.texture_ids.push_back(static_cast<std::int32_t>(i));
  }
  b3d::WriteBrus(out, static_cast<std::int32_t>(textures.size()), {brush});
  b3d::BeginNode(out, Node("root"));
  b3d::BeginMesh(out, 0);
  b3d::WriteVrts(out, Quad(0, true));
  b3d::WriteTris(out, 0, QuadTris(0));
  out.End();
  out.End();
  out.End();
  return out.Bytes();
}

inline void ExpectMatrixNear(const TMatrix& actual, const TMatrix& expected, float tolerance) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(actual.grid[i][j], expected.grid[i][j], tolerance) << "element " << i << "," << j;
    }
  }
}

inline TMesh* LoadB3D(const Bytes& bytes, const std::string& name = "memory.b3d",
                      TEntity* parent = nullptr) {
  platform::ReadStream stream;
  stream.OpenMemory(bytes, name);
  return TModel::LoadAnimB3DFromStream(stream, name, parent);
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A fresh scratch folder for one test, this process's own, removed when the test ends.
inline std::string ScratchDir() { return test_scratch::Folder("model_" + test_scratch::TestStem()); }

// 3DS chunks: 16-bit id, 32-bit length including the 6-byte header.
class Chunks3ds {
 public:
  void Begin(std::uint16_t id) {
    Short(id);
    open_.push_back(bytes_.size());
    Int(0);
  }
  void End() {
    const std::size_t at = open_.back();
    open_.pop_back();
    const auto length = static_cast<std::uint32_t>(bytes_.size() - at + 2);
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(length >> (8 * i));
  }
  void Short(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void Int(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Float(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Int(bits);
  }
  void String(const std::string& s) { bytes_.insert(bytes_.end(), s.c_str(), s.c_str() + s.size() + 1); }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  std::vector<std::size_t> open_;
};

// A 3DS file with a material "mat" whose texture map names `map`, and two triangle meshes using
// it; with bad_face, each has a second face that names vertex 7 of 3.
inline Bytes SmallScene3ds(const std::string& map, bool bad_face) {
  Chunks3ds c;
  c.Begin(0x4D4D);
  c.Begin(0x0002);  // version, skipped
  c.Int(3);
  c.End();
  c.Begin(0x3D3D);
  c.Begin(0xAFFF);
  c.Begin(0xA000);
  c.String("mat");
  c.End();
  c.Begin(0xA020);  // diffuse colour: entered, its colour chunk skipped
  c.Begin(0x0011);
  c.Short(0xFFFF);
  c.Short(0xFF);
  c.End();
  c.End();
  c.Begin(0xA200);
  c.Begin(0xA300);
  c.String(map);
  c.End();
  c.Begin(0xA354);
  c.Float(2);
  c.End();
  c.End();
  c.End();
  for (int object = 0; object < 2; ++object) {
    c.Begin(0x4000);
    c.String(object == 0 ? "first" : "second");
    c.Begin(0x4100);
    c.Begin(0x4110);
    c.Short(3);
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) c.Float(v + object);
    c.End();
    c.Begin(0x4140);
    c.Short(3);
    for (float v : {0.25f, 0.75f, 1.f, 0.f, 0.f, 1.f}) c.Float(v);
    c.End();
    c.Begin(0x4120);
    c.Short(bad_face ? 2 : 1);
    for (int i : {0, 1, 2, 0}) c.Short(static_cast<std::uint16_t>(i));
    if (bad_face) {
      for (int i : {0, 7, 2, 0}) c.Short(static_cast<std::uint16_t>(i));
    }
    c.Begin(0x4130);
    c.String("mat");
    c.Short(1);
    c.Short(0);
    c.End();
    c.End();
    c.End();
    c.End();
  }
  c.End();
  c.Begin(0xB000);  // keyframer: skipped
  c.Int(0);
  c.End();
  c.End();
  return c.bytes();
}

// Sets the main chunk's length (bytes 2..5) to the size of the file.
inline void FixMainLength(Bytes& bytes) {
  const auto n = static_cast<std::uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) bytes[2 + i] = static_cast<std::uint8_t>(n >> (8 * i));
}

// Frees every entity a test made, captures debug-log lines, and checks that the current
// directory is where the test started.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_dir_ = platform::CurrentDir();
    baseline_ = g_world.all_entities.size();
    platform::SetLogSink([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    EXPECT_EQ(platform::CurrentDir(), start_dir_);
    ClearWorld(1, 0, 0);
  }

  std::size_t NewEntities() const { return g_world.all_entities.size() - baseline_; }

  // Lines of the debug log that contain text.
  int LogCount(const std::string& text) const {
    int n = 0;
    for (const std::string& line : log_) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  std::string start_dir_;
  std::size_t baseline_ = 0;
  std::vector<std::string> log_;
};

}  // namespace model_test
