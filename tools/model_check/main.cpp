// model_check: loads every model file under the folders it is given and writes what the loaders
// made, one record per line, so that two builds of the engine can be compared file by file:
//
//   model_check [--textures] DIR... > report.txt      describe every model under DIR
//   model_check --compare OLD NEW                      compare two reports
//
// Per file: every entity of LoadAnimMesh's tree (class, name, local transform, global matrix,
// sequences), every surface (vertex, triangle, colour, coordinate and weight arrays as a hash,
// with sums and bounds beside it), its brush and textures, bones (rest pose and bind matrix);
// LoadMesh's collapsed mesh; and for animated meshes, the world-space vertices of everything in
// the tree at three times of every sequence. With --textures a window is opened first, so that
// textures load (run under xvfb-run without a display).
//
// --compare matches records by key. A record that differs only in its numbers, within 1e-4 of
// the larger magnitude (at least 1e-4 absolute), is "close"; any other difference is listed. The
// summary says how many files and records are the same, close or different.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/texture.h"
#include "engine/model/bone.h"
#include "engine/model/model_error.h"
#include "platform/platform.h"

namespace {

// FNV-1a over bytes.
struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  template <typename T>
  void Array(const std::vector<T>& v, std::size_t n) {
    n = std::min(n, v.size());
    Bytes(&n, sizeof n);
    if (n > 0) Bytes(v.data(), n * sizeof(T));
  }
  std::string Hex() const {
    char s[18];
    std::snprintf(s, sizeof s, "x%016llx", static_cast<unsigned long long>(h));
    return s;
  }
};

std::string Num(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.6g", v);
  return s;
}

std::string Nums(std::initializer_list<double> values) {
  std::string out;
  for (double v : values) out += (out.empty() ? "" : ",") + Num(v);
  return out;
}

// Sum, minimum and maximum of each of `per` components over n elements.
std::string Stats(const std::vector<float>& a, std::size_t n, int per) {
  n = std::min(n, a.size() / static_cast<std::size_t>(per));
  std::string out;
  for (int c = 0; c < per; ++c) {
    double sum = 0, lo = 0, hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double v = a[i * per + c];
      sum += v;
      lo = i == 0 ? v : std::min(lo, v);
      hi = i == 0 ? v : std::max(hi, v);
    }
    out += (c ? "," : "") + Nums({sum, lo, hi});
  }
  return out;
}

std::string MatrixText(const TMatrix& m) {
  std::string out;
  for (int i = 0; i < 16; ++i) out += (i ? "," : "") + Num(m.Data()[i]);
  return out;
}

std::string TextureText(const TTexture* t) {
  if (t == nullptr) return "-";
  Hash h;
  if (t->pixmap) {
    for (int y = 0; y < t->pixmap->height; ++y) {
      h.Bytes(t->pixmap->Row(y), static_cast<std::size_t>(t->pixmap->width) * 4);
    }
  }
  std::string file = t->file;
  // Only the name: the folder a model was loaded from differs between runs.
  const std::size_t sep = file.find_last_of("/\\");
  if (sep != std::string::npos) file = file.substr(sep + 1);
  return "[" + file + " flags=" + std::to_string(t->flags) + " blend=" + std::to_string(t->blend) +
         " coords=" + std::to_string(t->coords) + " uv=" +
         Nums({t->u_pos, t->v_pos, t->u_scale, t->v_scale, t->angle}) + " size=" +
         std::to_string(t->width) + "x" + std::to_string(t->height) +
         " frames=" + std::to_string(t->no_frames) + " px=" + h.Hex() + "]";
}

std::string BrushText(const TBrush* b) {
  if (b == nullptr) return "none";
  std::string out = "name=" + b->name + " rgba=" + Nums({b->red, b->green, b->blue, b->alpha}) +
                    " shine=" + Num(b->shine) + " blend=" + std::to_string(b->blend) +
                    " fx=" + std::to_string(b->fx) + " texs=" + std::to_string(b->no_texs);
  for (int i = 0; i < TBrush::kSlots; ++i) {
    if (b->tex[i]) out += " t" + std::to_string(i) + "=" + TextureText(b->tex[i].get());
  }
  return out;
}

// A hash of what a surface draws, whatever the order of its vertices and triangles: each
// triangle as its corners' data (coordinates, normal, colour, both coordinate pairs), turned
// round to start at its smallest corner, the triangles sorted. A surface without triangles (an
// animated partner) hashes its vertices' data with their bone numbers and weights, sorted.
std::string ShapeHash(const TSurface& s) {
  const int nv = std::max(s.no_verts, 0);
  auto corner = [&](int v) {
    std::vector<float> c;
    auto add = [&](const std::vector<float>& a, int per) {
      for (int k = 0; k < per; ++k) {
        const std::size_t i = static_cast<std::size_t>(v) * per + k;
        c.push_back(i < a.size() ? a[i] : 0.0f);
      }
    };
    add(s.vert_coords, 3);
    add(s.vert_norm, 3);
    add(s.vert_col, 4);
    add(s.vert_tex_coords0, 2);
    add(s.vert_tex_coords1, 2);
    for (const auto* a : {&s.vert_bone1_no, &s.vert_bone2_no, &s.vert_bone3_no, &s.vert_bone4_no}) {
      c.push_back(static_cast<std::size_t>(v) < a->size() ? static_cast<float>((*a)[v]) : 0.0f);
    }
    for (const auto* a : {&s.vert_weight1, &s.vert_weight2, &s.vert_weight3, &s.vert_weight4}) {
      c.push_back(static_cast<std::size_t>(v) < a->size() ? (*a)[v] : 0.0f);
    }
    return c;
  };
  std::vector<std::vector<float>> items;
  if (s.no_tris > 0) {
    for (int t = 0; t < s.no_tris && 3 * t + 2 < static_cast<int>(s.tris.size()); ++t) {
      std::vector<float> c[3] = {corner(s.tris[3 * t]), corner(s.tris[3 * t + 1]),
                                 corner(s.tris[3 * t + 2])};
      const int start = static_cast<int>(std::min_element(c, c + 3) - c);
      std::vector<float> item;
      for (int k = 0; k < 3; ++k) item.insert(item.end(), c[(start + k) % 3].begin(), c[(start + k) % 3].end());
      items.push_back(std::move(item));
    }
  } else {
    for (int v = 0; v < nv; ++v) items.push_back(corner(v));
  }
  std::sort(items.begin(), items.end());
  Hash h;
  for (const auto& item : items) h.Array(item, item.size());
  return h.Hex();
}

void SurfaceRecords(std::ostream& out, const std::string& key, const TSurface& s) {
  const auto nv = static_cast<std::size_t>(std::max(s.no_verts, 0));
  const auto nt = static_cast<std::size_t>(std::max(s.no_tris, 0));
  auto hash = [](const auto& array, std::size_t n) {
    Hash h;
    h.Array(array, n);
    return h.Hex();
  };
  Hash bones;
  for (const auto* a : {&s.vert_bone1_no, &s.vert_bone2_no, &s.vert_bone3_no, &s.vert_bone4_no}) {
    bones.Array(*a, nv);
  }
  for (const auto* a : {&s.vert_weight1, &s.vert_weight2, &s.vert_weight3, &s.vert_weight4}) {
    bones.Array(*a, nv);
  }
  // Each array's hash, so that a difference names the array; sums and bounds beside them.
  out << key << " | nv=" << nv << " nt=" << nt << " coords=" << hash(s.vert_coords, 3 * nv)
      << " norm=" << hash(s.vert_norm, 3 * nv) << " col=" << hash(s.vert_col, 4 * nv)
      << " uv0=" << hash(s.vert_tex_coords0, 2 * nv) << " uv1=" << hash(s.vert_tex_coords1, 2 * nv)
      << " tris=" << hash(s.tris, 3 * nt) << " weights=" << bones.Hex() << "\n";
  out << key << ".shape | " << ShapeHash(s) << "\n";
  out << key << ".stats | coords=" << Stats(s.vert_coords, nv, 3)
      << " norm=" << Stats(s.vert_norm, nv, 3) << " col=" << Stats(s.vert_col, nv, 4)
      << " uv0=" << Stats(s.vert_tex_coords0, nv, 2) << " uv1=" << Stats(s.vert_tex_coords1, nv, 2)
      << " w1=" << Stats(s.vert_weight1, nv, 1) << "\n";
  out << key << ".brush | " << BrushText(s.brush.get()) << "\n";
}

void EntityRecords(std::ostream& out, const std::string& key, TEntity* e) {
  out << key << " | class=" << e->class_name << " name=" << e->name
      << " p=" << Nums({e->px, e->py, e->pz}) << " s=" << Nums({e->sx, e->sy, e->sz})
      << " r=" << Nums({e->rx, e->ry, e->rz}) << " q=" << Nums({e->qw, e->qx, e->qy, e->qz})
      << " rot=" << MatrixText(e->rotmat) << " mat=" << MatrixText(e->mat)
      << " hide=" << e->hide << " children=" << e->child_list.size() << "\n";
  if (e->anim != 0 || e->no_seqs != 0) {
    out << key << ".anim | anim=" << e->anim << " seqs=" << e->no_seqs;
    for (std::size_t s = 0; s < e->anim_seqs_first.size() && s < e->anim_seqs_last.size(); ++s) {
      out << " " << e->anim_seqs_first[s] << ".." << e->anim_seqs_last[s];
    }
    out << "\n";
  }
  out << key << ".ebrush | " << BrushText(e->brush.get()) << "\n";
  if (TMesh* m = e->AsMesh()) {
    int k = 0;
    for (const Ref<TSurface>& s : *m->surf_list) SurfaceRecords(out, key + ".s" + std::to_string(k++), *s);
    k = 0;
    for (const Ref<TSurface>& s : m->anim_surf_list) {
      SurfaceRecords(out, key + ".a" + std::to_string(k++), *s);
    }
    out << key << ".bones | n=" << m->bones.size();
    for (TBone* b : m->bones) out << " " << (b ? b->name : "-");
    out << "\n";
  }
  if (TBone* b = e->AsBone()) {
    out << key << ".rest | p=" << Nums({b->n_px, b->n_py, b->n_pz})
        << " s=" << Nums({b->n_sx, b->n_sy, b->n_sz}) << " r=" << Nums({b->n_rx, b->n_ry, b->n_rz})
        << " q=" << Nums({b->n_qw, b->n_qx, b->n_qy, b->n_qz}) << " inv=" << MatrixText(b->inv_mat)
        << " keys=" << (b->keys ? 1 : 0) << "\n";
  }
  int i = 0;
  for (TEntity* child : e->child_list) {
    EntityRecords(out, key + "/" + std::to_string(i++) + ":" + child->name, child);
  }
}

// Every mesh of the tree in world space: the surfaces drawn (the animated ones while posed).
void WorldRecord(std::ostream& out, const std::string& key, TEntity* root) {
  root->MQ_Update();
  std::vector<TEntity*> stack{root};
  std::vector<float> world;
  std::size_t tris = 0;
  double area = 0;
  while (!stack.empty()) {
    TEntity* e = stack.back();
    stack.pop_back();
    for (TEntity* c : e->child_list) stack.push_back(c);
    TMesh* m = e->AsMesh();
    if (m == nullptr) continue;
    const SurfaceList& list = m->anim_render != 0 ? m->anim_surf_list : *m->surf_list;
    const auto& g = m->mat.grid;
    for (const Ref<TSurface>& s : list) {
      const std::size_t first = world.size() / 3;
      for (int v = 0; v < s->no_verts && 3 * v + 2 < static_cast<int>(s->vert_coords.size()); ++v) {
        const float x = s->vert_coords[3 * v], y = s->vert_coords[3 * v + 1],
                    z = s->vert_coords[3 * v + 2];
        world.push_back(x * g[0][0] + y * g[1][0] + z * g[2][0] + g[3][0]);
        world.push_back(x * g[0][1] + y * g[1][1] + z * g[2][1] + g[3][1]);
        world.push_back(x * g[0][2] + y * g[1][2] + z * g[2][2] + g[3][2]);
      }
      // The triangles of the drawn surface are those of its bind-pose partner.
      const TSurface* tri_src = s.get();
      if (m->anim_render != 0) {
        const auto at = std::find(m->anim_surf_list.begin(), m->anim_surf_list.end(), s);
        const std::size_t k = static_cast<std::size_t>(at - m->anim_surf_list.begin());
        if (k < m->surf_list->size()) tri_src = (*m->surf_list)[k].get();
      }
      for (int t = 0; t < tri_src->no_tris; ++t) {
        double p[3][3];
        bool ok = true;
        for (int c = 0; c < 3; ++c) {
          const std::size_t v = first + tri_src->tris[3 * t + c];
          if (3 * v + 2 >= world.size()) {
            ok = false;
            break;
          }
          for (int k = 0; k < 3; ++k) p[c][k] = world[3 * v + k];
        }
        if (!ok) continue;
        const double a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
        area += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        ++tris;
      }
    }
  }
  out << key << " | nv=" << world.size() / 3 << " nt=" << tris << " area=" << Num(area)
      << " xyz=" << Stats(world, world.size() / 3, 3) << "\n";
}

void Describe(std::ostream& out, const std::string& path, const std::string& key) {
  std::ostringstream rec;
  try {
    TMesh* root = LoadAnimMesh(path, nullptr);
    if (root == nullptr) {
      out << key << "# | none\n";
      return;
    }
    EntityRecords(rec, key + "#", root);
    WorldRecord(rec, key + "#world rest", root);
    // Every animated mesh of the tree posed at the same share of the same sequence.
    std::vector<TEntity*> animated, stack{root};
    int seqs = 0;
    while (!stack.empty()) {
      TEntity* e = stack.back();
      stack.pop_back();
      for (TEntity* c : e->child_list) stack.push_back(c);
      if (e->anim != 0) {
        animated.push_back(e);
        seqs = std::max(seqs, e->no_seqs);
      }
    }
    for (int s = 0; !animated.empty() && s <= seqs; ++s) {
      for (double f : {0.0, 0.37, 1.0}) {
        for (TEntity* e : animated) {
          if (s > e->no_seqs) continue;
          const int len = e->anim_seqs_last[s] - e->anim_seqs_first[s];
          SetAnimTime(e, static_cast<float>(f * len), s);
        }
        WorldRecord(rec, key + "#world seq " + std::to_string(s) + " at " + Num(f), root);
      }
    }
    FreeEntity(root);
    TMesh* collapsed = LoadMesh(path, nullptr);
    if (collapsed != nullptr) {
      EntityRecords(rec, key + "#collapsed", collapsed);
      FreeEntity(collapsed);
    }
    out << rec.str();
  } catch (const std::exception& e) {
    out << rec.str() << key << "#error | " << e.what() << "\n";
  }
}

bool IsModel(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".b3d" || ext == ".3ds" || ext == ".obj" || ext == ".gltf" || ext == ".glb";
}

// ---- comparing two reports ----

// Splits a record's value into its numbers and the text around them.
void Split(const std::string& s, std::string& text, std::vector<double>& numbers) {
  text.clear();
  numbers.clear();
  const char* p = s.c_str();
  while (*p) {
    const bool starts_number =
        (std::isdigit(static_cast<unsigned char>(*p)) ||
         ((*p == '-' || *p == '.') && std::isdigit(static_cast<unsigned char>(p[1])))) &&
        (p == s.c_str() || std::strchr("=, .", p[-1]) != nullptr || p[-1] == '[');
    if (starts_number) {
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      if (end != p) {
        numbers.push_back(v);
        text += '#';
        p = end;
        continue;
      }
    }
    text += *p++;
  }
}

std::map<std::string, std::string> ReadReport(const std::string& file,
                                              std::vector<std::string>& order) {
  std::map<std::string, std::string> records;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t bar = line.find(" | ");
    if (bar == std::string::npos) continue;
    std::string key = line.substr(0, bar);
    if (records.count(key) == 0) order.push_back(key);
    records[key] = line.substr(bar + 3);
  }
  return records;
}

std::string FileOf(const std::string& key) { return key.substr(0, key.find('#')); }

int Compare(const std::string& old_file, const std::string& new_file) {
  std::vector<std::string> old_order, new_order;
  const auto a = ReadReport(old_file, old_order);
  const auto b = ReadReport(new_file, new_order);
  int same = 0, close = 0, differ = 0;
  std::map<std::string, int> file_state;  // 0 same, 1 close, 2 differs
  for (const std::string& key : old_order) file_state[FileOf(key)] = 0;
  for (const std::string& key : new_order) file_state[FileOf(key)] = 0;
  auto mark = [&](const std::string& key, int state) {
    int& f = file_state[FileOf(key)];
    f = std::max(f, state);
  };
  for (const std::string& key : old_order) {
    const auto it = b.find(key);
    if (it == b.end()) {
      std::cout << "only old: " << key << " | " << a.at(key) << "\n";
      ++differ;
      mark(key, 2);
      continue;
    }
    const std::string& x = a.at(key);
    const std::string& y = it->second;
    if (x == y) {
      ++same;
      continue;
    }
    std::string tx, ty;
    std::vector<double> nx, ny;
    Split(x, tx, nx);
    Split(y, ty, ny);
    double worst = 0;
    bool near = tx == ty && nx.size() == ny.size();
    for (std::size_t i = 0; near && i < nx.size(); ++i) {
      const double d = std::fabs(nx[i] - ny[i]);
      const double scale = std::max({1.0, std::fabs(nx[i]), std::fabs(ny[i])});
      worst = std::max(worst, d / scale);
      near = d <= 1e-4 * scale;
    }
    if (near) {
      ++close;
      mark(key, 1);
      std::cout << "close (" << Num(worst) << "): " << key << "\n";
    } else {
      ++differ;
      mark(key, 2);
      std::cout << "differs: " << key << "\n  old " << x << "\n  new " << y << "\n";
    }
  }
  for (const std::string& key : new_order) {
    if (a.count(key) == 0) {
      std::cout << "only new: " << key << " | " << b.at(key) << "\n";
      ++differ;
      mark(key, 2);
    }
  }
  int files[3] = {0, 0, 0};
  for (const auto& [file, state] : file_state) ++files[state];
  std::cout << "\nrecords: " << same << " same, " << close << " close, " << differ
            << " different\nfiles: " << files[0] << " same, " << files[1] << " close, "
            << files[2] << " different\n";
  for (const auto& [file, state] : file_state) {
    if (state == 2) std::cout << "  different: " << file << "\n";
  }
  return differ == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--compare") return Compare(args[1], args[2]);
  bool textures = false;
  if (!args.empty() && args[0] == "--textures") {
    textures = true;
    args.erase(args.begin());
  }
  if (args.empty() || args[0].rfind("-", 0) == 0) {
    std::cerr << "usage: model_check [--textures] DIR... | model_check --compare OLD NEW\n";
    return 2;
  }
  for (const std::string& dir : args) {
    if (!std::filesystem::is_directory(dir)) {
      std::cerr << "model_check: " << dir << " is not a folder\n";
      return 2;
    }
  }
  if (textures) Graphics3D(320, 240, 0, 2, 60);
  // Files in a stable order, keyed by their path below the folder given.
  for (const std::string& dir : args) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      if (entry.is_regular_file() && IsModel(entry.path())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    const std::string base = std::filesystem::path(dir).filename().string();
    for (const auto& file : files) {
      std::string key = base + ":" + std::filesystem::relative(file, dir).string();
      std::replace(key.begin(), key.end(), ' ', '_');
      std::cerr << key << "\n";
      Describe(std::cout, file.string(), key);
    }
  }
  return 0;
}
