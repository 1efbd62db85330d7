// Writes the yard example's files into the folder given: the yard itself (a floor and four
// walls, with a raised platform), a crate, their textures, and four sounds. Everything is made
// here from numbers, so nothing has to be downloaded or drawn by hand.
//
//   yard_assets FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pixmap.h"
#include "engine/model/b3d_writer.h"

namespace {

constexpr float kPi = 3.14159265f;

struct V3 {
  float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Vertices and triangles of one surface.
struct Part {
  b3d::VertexBlock vertices;
  std::vector<std::int32_t> triangles;

  Part() {
    vertices.flags = b3d::kVertexNormals;
    vertices.tc_sets = 1;
    vertices.tc_size = 2;
  }
  // A quad with corners in order round its edge and normal n; texture coordinates run 0..us
  // along the first edge and 0..vs along the second. The triangles face along n.
  void Quad(const V3 (&c)[4], V3 n, float us, float vs) {
    const auto base = static_cast<std::int32_t>(vertices.Count());
    const float uv[4][2] = {{0, vs}, {us, vs}, {us, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
      vertices.positions.insert(vertices.positions.end(), {c[k].x, c[k].y, c[k].z});
      vertices.normals.insert(vertices.normals.end(), {n.x, n.y, n.z});
      vertices.tex_coords.insert(vertices.tex_coords.end(), {uv[k][0], uv[k][1]});
    }
    const bool forward = Dot(Cross(Sub(c[1], c[0]), Sub(c[2], c[0])), n) > 0;
    if (forward) {
      triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    } else {
      triangles.insert(triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
  }
  // An axis-aligned box from lo to hi, its faces outward, a texture repeat every tile units.
  void Box(V3 lo, V3 hi, float tile) {
    const float w = (hi.x - lo.x) / tile, h = (hi.y - lo.y) / tile, d = (hi.z - lo.z) / tile;
    Quad({{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}, {0, 0, -1}, w, h);
    Quad({{hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}}, {0, 0, 1}, w, h);
    Quad({{lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}}, {-1, 0, 0}, d, h);
    Quad({{hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}}, {1, 0, 0}, d, h);
    Quad({{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, {0, 1, 0}, w, d);
    Quad({{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}}, {0, -1, 0}, w, d);
  }
};

// A model of one node holding one mesh: a surface per part, part i painted with brush i, and
// one texture per brush.
bool WriteModel(const std::string& path, const std::vector<std::string>& textures,
                const std::vector<b3d::BrushEntry>& brushes, const std::vector<Part>& parts) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  std::vector<b3d::TextureEntry> texs;
  for (const std::string& file : textures) {
    b3d::TextureEntry t;
    t.file = file;
    t.flags = 1 | 8;  // colour, mipmapped
    texs.push_back(t);
  }
  b3d::WriteTexs(out, texs);
  b3d::WriteBrus(out, 1, brushes);
  b3d::NodeEntry node;
  node.name = "yard";
  b3d::BeginNode(out, node);
  b3d::BeginMesh(out, -1);
  b3d::VertexBlock all = parts[0].vertices;
  all.positions.clear();
  all.normals.clear();
  all.tex_coords.clear();
  std::vector<std::vector<std::int32_t>> tris;
  for (const Part& p : parts) {
    const auto base = static_cast<std::int32_t>(all.Count());
    all.positions.insert(all.positions.end(), p.vertices.positions.begin(), p.vertices.positions.end());
    all.normals.insert(all.normals.end(), p.vertices.normals.begin(), p.vertices.normals.end());
    all.tex_coords.insert(all.tex_coords.end(), p.vertices.tex_coords.begin(), p.vertices.tex_coords.end());
    tris.emplace_back();
    for (std::int32_t i : p.triangles) tris.back().push_back(base + i);
  }
  b3d::WriteVrts(out, all);
  for (std::size_t i = 0; i < tris.size(); ++i) b3d::WriteTris(out, static_cast<std::int32_t>(i), tris[i]);
  out.End();  // MESH
  out.End();  // NODE
  out.End();  // file
  return out.Save(path);
}

b3d::BrushEntry Brush(const char* name, int texture) {
  b3d::BrushEntry b;
  b.name = name;
  b.texture_ids = {texture};
  return b;
}

// A square image of size x size pixels, each from colour(x, y) as 0..1 red, green, blue.
template <class Colour>
bool WriteImage(const std::string& path, int size, Colour colour) {
  auto image = platform::Pixmap::Create(size, size, platform::PixelFormat::kRGB888);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const V3 c = colour(x, y);
      std::uint8_t* p = image->Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(std::fmin(std::fmax(c.x, 0.0f), 1.0f) * 255);
      p[1] = static_cast<std::uint8_t>(std::fmin(std::fmax(c.y, 0.0f), 1.0f) * 255);
      p[2] = static_cast<std::uint8_t>(std::fmin(std::fmax(c.z, 0.0f), 1.0f) * 255);
    }
  }
  return platform::SavePixmapPNG(*image, path);
}

// A 16-bit mono WAV at 22 050 Hz of seconds of sound(t), t in seconds, full scale -1..1.
template <class Sound>
bool WriteWav(const std::string& path, double seconds, Sound sound) {
  constexpr int kRate = 22050;
  const auto frames = static_cast<std::uint32_t>(seconds * kRate);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  auto u32 = [&](std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](std::uint32_t v) {
    const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + 2 * frames);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(2 * kRate);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(2 * frames);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double s = std::fmax(-1.0, std::fmin(1.0, sound(static_cast<double>(i) / kRate)));
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767))));
  }
  return std::fclose(f) == 0;
}

// Deterministic noise in -1..1.
double Noise(double t) {
  const double x = std::sin(t * 12.9898e3) * 43758.5453;
  return 2 * (x - std::floor(x)) - 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: yard_assets FOLDER\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";

  // The yard: a 40 x 40 floor, walls 3 high round it, a platform 1.2 high to jump onto.
  Part floor, walls, platform;
  floor.Quad({{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}}, {0, 1, 0}, 20, 20);
  walls.Box({-21, 0, -21}, {21, 3, -20}, 2);
  walls.Box({-21, 0, 20}, {21, 3, 21}, 2);
  walls.Box({-21, 0, -20}, {-20, 3, 20}, 2);
  walls.Box({20, 0, -20}, {21, 3, 20}, 2);
  platform.Box({8, 0, 8}, {16, 1.2f, 16}, 2);
  bool ok = WriteModel(dir + "yard.b3d", {"floor.png", "wall.png"},
                       {Brush("floor", 0), Brush("wall", 1), Brush("platform", 1)},
                       {floor, walls, platform});
  // A crate 1.6 on a side, resting on y = 0.
  Part crate;
  crate.Box({-0.8f, 0, -0.8f}, {0.8f, 1.6f, 0.8f}, 1.6f);
  ok = ok && WriteModel(dir + "crate.b3d", {"crate.png"}, {Brush("crate", 0)}, {crate});

  // Grass-green and moss-green squares with a thin darker grout; grey stone blocks; planks.
  ok = ok && WriteImage(dir + "floor.png", 64, [](int x, int y) -> V3 {
    const bool grout = x % 32 == 0 || y % 32 == 0;
    const bool light = (x / 32 + y / 32) % 2 == 0;
    const float k = grout ? 0.6f : light ? 1.0f : 0.85f;
    return {0.35f * k, 0.62f * k, 0.30f * k};
  });
  ok = ok && WriteImage(dir + "wall.png", 64, [](int x, int y) -> V3 {
    const int row = y / 16;
    const bool joint = y % 16 == 0 || (x + (row % 2) * 16) % 32 == 0;
    const float k = joint ? 0.45f : 0.7f + 0.1f * static_cast<float>(Noise(x * 0.37 + y * 1.7));
    return {k, k, k * 0.95f};
  });
  ok = ok && WriteImage(dir + "crate.png", 64, [](int x, int y) -> V3 {
    const bool edge = x < 5 || y < 5 || x >= 59 || y >= 59 || std::abs(x - y) < 4;
    const float grain = 0.08f * static_cast<float>(std::sin(y * 0.9 + std::sin(x * 0.2) * 2));
    const float k = edge ? 0.55f : 0.8f + grain;
    return {0.72f * k, 0.5f * k, 0.28f * k};
  });

  // Sounds: a bright two-note chime for a coin, a rising sweep for a jump, a dull knock for a
  // crate, and a steady hum (exactly 55 cycles of 110 Hz in half a second, so it loops cleanly)
  // for the generator in the corner.
  ok = ok && WriteWav(dir + "coin.wav", 0.3, [](double t) {
    const double f = t < 0.08 ? 988 : 1319;
    return 0.5 * std::sin(2 * kPi * f * t) * std::exp(-t * 9);
  });
  ok = ok && WriteWav(dir + "jump.wav", 0.2, [](double t) {
    return 0.4 * std::sin(2 * kPi * (220 * t + 900 * t * t)) * (1 - t / 0.2);
  });
  ok = ok && WriteWav(dir + "knock.wav", 0.25, [](double t) {
    return (0.6 * std::sin(2 * kPi * 90 * t) + 0.25 * Noise(t)) * std::exp(-t * 22);
  });
  ok = ok && WriteWav(dir + "hum.wav", 0.5, [](double t) {
    return 0.25 * std::sin(2 * kPi * 110 * t) + 0.1 * std::sin(2 * kPi * 220 * t) +
           0.05 * std::sin(2 * kPi * 330 * t);
  });
  if (!ok) {
    std::fprintf(stderr, "yard_assets: cannot write the files in %s\n", argv[1]);
    return 1;
  }
  return 0;
}
