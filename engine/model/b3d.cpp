// The B3D loader's entry points (TModel): a file or stream read into a model description
// (b3d_reader.cpp) and built into entities (model_builder.cpp), inside the model's folder and
// one load budget; and the reader's small helpers the format's description names.
//
// Memory: a load may use kBudgetPerFileByte times the file's size plus kBudgetSlack; real models
// need two to eight times their file size (a vertex of 12 to 48 bytes in the file is 56 bytes in
// a surface, plus its animation partner).
#include "engine/model/b3d.h"

#include <algorithm>
#include <cstring>

#include "engine/core/load_budget.h"
#include "engine/mesh/surface.h"
#include "engine/model/model_builder.h"
#include "platform/log.h"
#include "platform/stream.h"

namespace {

constexpr std::int64_t kBudgetPerFileByte = 16;
constexpr std::int64_t kBudgetSlack = std::int64_t{16} << 20;

}  // namespace

TMesh* TModel::LoadAnimB3D(const std::string& file, TEntity* parent) {
  platform::ReadStream stream;
  std::string why;
  if (!stream.Open(file, &why)) {
    platform::DebugLog("Cannot read model: " + why);
    return nullptr;
  }
  return LoadAnimB3DFromStream(stream, file, parent);
}

TMesh* TModel::LoadAnimB3DFromStream(platform::ReadStream& stream, const std::string& file,
                                     TEntity* parent) {
  TModelFolder folder(file);
  TLoadBudget budget(kBudgetPerFileByte * stream.Size() + kBudgetSlack);
  TModelDesc desc;
  try {
    desc = b3d::ReadModel(stream, file);
  } catch (const platform::StreamError& e) {
    stream.Close();
    throw TModelError(std::string("Truncated b3d file: ") + e.what());
  } catch (...) {
    stream.Close();
    throw;
  }
  stream.Close();
  return TModelBuilder::Build(desc, parent);
}

int TModel::TrimVerts(TSurface* surf) {
  if (surf == nullptr || surf->no_tris == 0) return 0;
  const int lo = surf->vmin, hi = surf->vmax;
  if (lo < 0 || lo > hi || hi >= surf->no_verts) return 0;
  const int count = hi - lo + 1;
  auto keep = [&](std::vector<float>& a, int per) {
    if (a.size() < static_cast<std::size_t>(hi + 1) * per) return;
    a.erase(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(lo) * per);
    a.resize(static_cast<std::size_t>(count + 1) * per, 0.0f);
  };
  keep(surf->vert_coords, 3);
  keep(surf->vert_norm, 3);
  keep(surf->vert_col, 4);
  keep(surf->vert_tex_coords0, 2);
  keep(surf->vert_tex_coords1, 2);
  const std::size_t n = std::min(surf->tris.size(), static_cast<std::size_t>(surf->no_tris) * 3);
  for (std::size_t i = 0; i < n; ++i) {
    surf->tris[i] = static_cast<std::uint16_t>(surf->tris[i] - lo);
  }
  surf->no_verts = count;
  surf->vert_array_size = count + 1;
  surf->reset_vbo = -1;
  return 0;
}

std::string TModel::b3dReadString(platform::ReadStream& stream) {
  return stream.ReadCString();
}

std::string TModel::ReadTag(platform::ReadStream& stream) {
  const std::int64_t pos = stream.Pos();
  const std::int64_t n = std::min<std::int64_t>(4, stream.Size() - pos);
  std::string tag(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), '\0');
  if (n > 0) stream.ReadBytes(tag.data(), n);
  stream.Seek(pos);
  return tag;
}

int TModel::NewTag(const std::string& tag) {
  if (tag.size() != 4) return 0;
  std::uint32_t code = 0;
  for (int i = 3; i >= 0; --i) code = code << 8 | static_cast<unsigned char>(tag[i]);
  return b3d::IsKnownTag(code) ? 1 : 0;
}
