// Small meshes packed into shared buffers (mesh_packs.h). A pack's buffers grow by doubling;
// a mesh that no longer fits its place takes a new one at the end, and when the end is reached
// the pack is laid out again from the kept buffers, without the gaps.
#include "platform/device/shader/mesh_packs.h"

#include <algorithm>
#include <cstring>

#include "platform/device/gl/gl_resources.h"

namespace gfx {
namespace detail {
namespace {

constexpr int kPackVertices = 65536;  // 16-bit indices
constexpr int kFirstCapacity = 1024;
constexpr int kSizes[5] = {3, 3, 4, 2, 2};  // floats per vertex of each stream
constexpr int kOffsets[5] = {0, MeshPacks::kNormalAt, MeshPacks::kColorAt, MeshPacks::kUv0At,
                             MeshPacks::kUv1At};

// A doubling of capacity (from kFirstCapacity) that holds `wanted` with a quarter to spare.
int GrownCapacity(int capacity, int wanted) {
  int c = std::max(capacity, kFirstCapacity);
  while (c < wanted + wanted / 4) c *= 2;
  return c;
}

}  // namespace

void MeshPacks::Open(int slots) {
  Close();
  slots_ = std::clamp(slots, 0, 64);
}

void MeshPacks::Close() {
  for (Pack& p : packs_) {
    if (p.vertices) glDeleteBuffers(1, &p.vertices);
    if (p.indices) glDeleteBuffers(1, &p.indices);
    NoteBackendBufferBytes(-(std::int64_t{p.vertex_capacity} * kStride + std::int64_t{p.index_capacity} * 2), 0);
  }
  packs_.clear();
  entries_.clear();
  current_ = -1;
}

bool MeshPacks::Packable(const MeshDraw& d, Entry* wanted) const {
  if (slots_ == 0 || d.index_buffer == 0 || d.vertex_count <= 0 || d.vertex_count > kMaxVertices) {
    return false;
  }
  const BufferShadow index = Shadow(d.index_buffer);
  if (index.version == 0 || index.bytes < std::size_t{2} * static_cast<std::size_t>(d.index_count)) {
    return false;
  }
  const Stream* streams[5] = {&d.position, &d.normal, &d.color, &d.uv[0], &d.uv[1]};
  for (int k = 0; k < 5; ++k) {
    const Stream& s = *streams[k];
    if (s.buffer == 0) {
      // Absent arrays are packed as their constants; arrays only in memory are not packed.
      if (s.data != nullptr || k == 0) return false;
      wanted->streams[k] = 0;
      wanted->versions[k] = 0;
      continue;
    }
    const BufferShadow shadow = Shadow(s.buffer);
    if (shadow.version == 0) return false;
    wanted->streams[k] = s.buffer;
    wanted->versions[k] = shadow.version;
  }
  wanted->versions[5] = index.version;
  wanted->vertex_count = d.vertex_count;
  wanted->index_count = d.index_count;
  return true;
}

bool MeshPacks::Current(const Entry& e, const Entry& wanted) const {
  return e.pack >= 0 && e.vertex_count == wanted.vertex_count &&
         e.index_count == wanted.index_count &&
         std::memcmp(e.streams, wanted.streams, sizeof e.streams) == 0 &&
         std::memcmp(e.versions, wanted.versions, sizeof e.versions) == 0;
}

MeshPacks::Result MeshPacks::Prepare(const MeshDraw& d, Place* place) {
  Entry wanted;
  if (!Packable(d, &wanted)) return Result::kNotPacked;
  auto found = entries_.find(d.index_buffer);
  if (found != entries_.end()) {
    Entry& e = found->second;
    if (e.dynamic) return Result::kNotPacked;
    if (Current(e, wanted)) {
      e.draws_since_write += 1;
      *place = Place{e.pack, e.slot, e.first_index, e.index_count};
      return Result::kPlaced;
    }
    if (e.held) return Result::kFlushFirst;
  }
  // Every index must name one of the draw's vertices before the mesh shares a pack.
  const auto* indices = reinterpret_cast<const std::uint16_t*>(Shadow(d.index_buffer).data);
  for (int i = 0; i < d.index_count; ++i) {
    if (indices[i] >= d.vertex_count) return Result::kNotPacked;
  }
  Entry& e = entries_[d.index_buffer];
  if (e.pack >= 0 || e.vertex_count > 0) {
    // Written again after at most one draw, three times running: an animated mesh, better
    // drawn from its own buffers than written into the pack each frame.
    e.quick_rewrites = e.draws_since_write <= 1 ? e.quick_rewrites + 1 : 0;
    if (e.quick_rewrites >= 3) {
      Release(d.index_buffer, e);
      e.dynamic = true;
      return Result::kNotPacked;
    }
  }
  const bool fits = e.pack >= 0 && wanted.vertex_count <= e.vertex_room &&
                    wanted.index_count <= e.index_room;
  if (!fits) {
    Release(d.index_buffer, e);
    e.vertex_count = wanted.vertex_count;
    e.index_count = wanted.index_count;
    if (!Allocate(d.index_buffer, e)) return Result::kFlushFirst;
  }
  std::copy(wanted.streams, wanted.streams + 5, e.streams);
  std::copy(wanted.versions, wanted.versions + 6, e.versions);
  e.vertex_count = wanted.vertex_count;
  e.index_count = wanted.index_count;
  Write(d.index_buffer, e);
  e.draws_since_write = 1;
  *place = Place{e.pack, e.slot, e.first_index, e.index_count};
  return Result::kPlaced;
}

bool MeshPacks::Allocate(Buffer index_buffer, Entry& e) {
  const int n = e.vertex_count, m = e.index_count;
  // The pack places were last taken from first, so that meshes first drawn one after another
  // lie one after another; then any pack with room; then a new one.
  int chosen = -1;
  if (current_ >= 0) {
    switch (Reserve(current_, n, m)) {
      case Room::kYes: chosen = current_; break;
      case Room::kHeld: return false;
      case Room::kFull: break;
    }
  }
  for (int p = 0; chosen < 0 && p < static_cast<int>(packs_.size()); ++p) {
    if (p != current_ && Reserve(p, n, m) == Room::kYes) chosen = p;
  }
  if (chosen < 0) {
    chosen = NewPack();
    Reserve(chosen, n, m);
  }
  Pack& p = packs_[static_cast<std::size_t>(chosen)];
  const std::uint64_t free_slots = ~p.slots_used & SlotMask();
  e.pack = chosen;
  e.slot = __builtin_ctzll(free_slots);
  e.first_vertex = p.vertex_end;
  e.vertex_room = n;
  e.first_index = p.index_end;
  e.index_room = m;
  p.slots_used |= std::uint64_t{1} << e.slot;
  p.vertex_end += n;
  p.index_end += m;
  p.live_vertices += n;
  p.live_indices += m;
  p.members.push_back(index_buffer);
  current_ = chosen;
  return true;
}

void MeshPacks::Release(Buffer index_buffer, Entry& e) {
  if (e.pack < 0) return;
  Pack& p = packs_[static_cast<std::size_t>(e.pack)];
  if (e.held) p.held -= 1;
  e.held = false;
  p.slots_used &= ~(std::uint64_t{1} << e.slot);
  p.live_vertices -= e.vertex_room;
  p.live_indices -= e.index_room;
  p.members.erase(std::find(p.members.begin(), p.members.end(), index_buffer));
  // The last place in a pack is taken back at once.
  if (e.first_vertex + e.vertex_room == p.vertex_end) p.vertex_end = e.first_vertex;
  if (e.first_index + e.index_room == p.index_end) p.index_end = e.first_index;
  if (p.members.empty()) p.vertex_end = p.index_end = 0;
  e.pack = -1;
  e.slot = -1;
}

std::uint64_t MeshPacks::SlotMask() const {
  return slots_ >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << slots_) - 1;
}

MeshPacks::Room MeshPacks::Reserve(int pack, int vertices, int indices) {
  Pack& p = packs_[static_cast<std::size_t>(pack)];
  if ((p.slots_used & SlotMask()) == SlotMask()) return Room::kFull;
  if (p.vertex_end + vertices <= p.vertex_capacity && p.index_end + indices <= p.index_capacity) {
    return Room::kYes;
  }
  if (p.live_vertices + vertices > kPackVertices) return Room::kFull;
  if (p.held > 0) return Room::kHeld;
  const int vertex_capacity =
      std::min(GrownCapacity(p.vertex_capacity, p.live_vertices + vertices), kPackVertices);
  const int index_capacity = GrownCapacity(p.index_capacity, p.live_indices + indices);
  Layout(pack, vertex_capacity, index_capacity);
  return Room::kYes;
}

void MeshPacks::Layout(int pack, int vertex_capacity, int index_capacity) {
  Pack& p = packs_[static_cast<std::size_t>(pack)];
  const std::int64_t before = std::int64_t{p.vertex_capacity} * kStride + std::int64_t{p.index_capacity} * 2;
  if (vertex_capacity != p.vertex_capacity) {
    BindArrayBuffer(p.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_capacity) * kStride, nullptr, GL_STATIC_DRAW);
    p.vertex_capacity = vertex_capacity;
  }
  if (index_capacity != p.index_capacity) {
    BindElementBuffer(p.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index_capacity) * 2, nullptr, GL_STATIC_DRAW);
    p.index_capacity = index_capacity;
  }
  NoteBackendBufferBytes(std::int64_t{p.vertex_capacity} * kStride + std::int64_t{p.index_capacity} * 2 - before, 0);
  // Every member again, one after another, from the data kept.
  p.vertex_end = p.index_end = 0;
  for (Buffer member : p.members) {
    Entry& e = entries_[member];
    e.first_vertex = p.vertex_end;
    e.vertex_room = e.vertex_count;
    e.first_index = p.index_end;
    e.index_room = e.index_count;
    p.vertex_end += e.vertex_count;
    p.index_end += e.index_count;
    Write(member, e);
  }
  p.live_vertices = p.vertex_end;
  p.live_indices = p.index_end;
}

void MeshPacks::Write(Buffer index_buffer, const Entry& e) {
  const Pack& p = packs_[static_cast<std::size_t>(e.pack)];
  const std::size_t n = static_cast<std::size_t>(e.vertex_count);
  vertices_.assign(n * kFloats, 0.0f);
  for (int k = 0; k < 5; ++k) {
    const BufferShadow s = e.streams[k] ? Shadow(e.streams[k]) : BufferShadow{};
    const std::size_t size = static_cast<std::size_t>(kSizes[k]);
    // Vertices past what the array holds keep the array's constant: white for colours, else 0.
    const std::size_t held = std::min(n, s.bytes / (size * sizeof(float)));
    const auto* from = reinterpret_cast<const float*>(s.data);
    for (std::size_t v = 0; v < n; ++v) {
      float* to = &vertices_[v * kFloats + static_cast<std::size_t>(kOffsets[k])];
      if (v < held) {
        std::memcpy(to, from + v * size, size * sizeof(float));
      } else if (k == 2) {
        std::fill(to, to + 4, 1.0f);
      }
    }
  }
  for (std::size_t v = 0; v < n; ++v) vertices_[v * kFloats + kSlotAt] = static_cast<float>(e.slot);
  BindArrayBuffer(p.vertices);
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(e.first_vertex) * kStride,
                  static_cast<GLsizeiptr>(n * kStride), vertices_.data());

  // The indices, offset by where the vertices start.
  const auto* from = reinterpret_cast<const std::uint16_t*>(Shadow(index_buffer).data);
  indices_.resize(static_cast<std::size_t>(e.index_count));
  for (std::size_t i = 0; i < indices_.size(); ++i) {
    // Prepare checked every index; one that a layout finds changed since (to be written again
    // at the mesh's next draw) names the mesh's first vertex rather than another mesh's.
    const int v = from[i] < e.vertex_count ? from[i] : 0;
    indices_[i] = static_cast<std::uint16_t>(e.first_vertex + v);
  }
  BindElementBuffer(p.indices);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(e.first_index) * 2,
                  static_cast<GLsizeiptr>(indices_.size() * 2), indices_.data());
  NoteBackendBufferBytes(0, static_cast<std::int64_t>(n * kStride + indices_.size() * 2));
}

int MeshPacks::NewPack() {
  Pack p;
  glGenBuffers(1, &p.vertices);
  glGenBuffers(1, &p.indices);
  packs_.push_back(p);
  return static_cast<int>(packs_.size()) - 1;
}

void MeshPacks::Hold(Buffer index_buffer) {
  Entry& e = entries_[index_buffer];
  if (e.held || e.pack < 0) return;
  e.held = true;
  packs_[static_cast<std::size_t>(e.pack)].held += 1;
  held_.push_back(index_buffer);
}

void MeshPacks::ReleaseHeld() {
  for (Buffer b : held_) {
    auto found = entries_.find(b);
    if (found == entries_.end() || !found->second.held) continue;
    found->second.held = false;
    if (found->second.pack >= 0) packs_[static_cast<std::size_t>(found->second.pack)].held -= 1;
  }
  held_.clear();
}

bool MeshPacks::IsHeld(Buffer index_buffer) const {
  auto found = entries_.find(index_buffer);
  return found != entries_.end() && found->second.held;
}

void MeshPacks::Forget(Buffer index_buffer) {
  auto found = entries_.find(index_buffer);
  if (found == entries_.end()) return;
  Release(index_buffer, found->second);
  entries_.erase(found);
}

}  // namespace detail
}  // namespace gfx
