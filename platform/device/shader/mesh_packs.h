// Internal to the shader backend: small meshes packed into shared buffers, so that several can
// be drawn with one call and none needs vertex arrays set up of its own.
//
// A mesh draw whose vertex arrays and indices all come from small buffers (those the device
// keeps in memory, gl_resources.h) gets a place in a pack: its vertices interleaved in the
// pack's vertex buffer, each carrying the pack slot it belongs to, and its indices, offset by
// where its vertices start, in the pack's index buffer. A pack has at most `slots` meshes (the
// length of the packed programs' u_slots) and 65 536 vertices, so the indices stay 16-bit.
// Places are keyed by the index buffer and follow the buffers' versions: a mesh whose arrays
// were uploaded again is written again, in place when it still fits. A mesh written again on
// almost every draw (an animated one) is left to its own buffers.
//
// Please do not include this header outside platform/device/.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/device/device.h"
#include "platform/device/gl/gl_api.h"

namespace gfx {
namespace detail {

class MeshPacks {
 public:
  // The interleaved vertex: position, normal, colour, two coordinate sets, slot.
  static constexpr int kFloats = 15;
  static constexpr int kStride = kFloats * 4;
  static constexpr int kNormalAt = 3, kColorAt = 6, kUv0At = 10, kUv1At = 12, kSlotAt = 14;
  static constexpr int kMaxVertices = 2048;  // the largest mesh packed
  // The largest buffer kept in memory: a colour array of the largest mesh packed.
  static constexpr std::size_t kShadowLimit = std::size_t{kMaxVertices} * 16;

  struct Place {
    int pack = -1;
    int slot = 0;
    int first_index = 0;  // in the pack's index buffer
    int index_count = 0;
  };
  enum class Result {
    kPlaced,      // place says where the draw's mesh is
    kFlushFirst,  // writing it would change a pack whose draws are held: send them, then ask again
    kNotPacked,   // draw it from its own buffers
  };

  void Open(int slots);  // slots per pack
  void Close();          // the context goes: every pack and place is forgotten

  Result Prepare(const MeshDraw& draw, Place* place);
  // Held draws: a pack with held draws is not laid out again; a held mesh is not rewritten.
  void Hold(Buffer index_buffer);
  void ReleaseHeld();
  bool IsHeld(Buffer index_buffer) const;
  void Forget(Buffer index_buffer);  // the index buffer is being deleted

  GLuint VertexBuffer(int pack) const { return packs_[static_cast<std::size_t>(pack)].vertices; }
  GLuint IndexBuffer(int pack) const { return packs_[static_cast<std::size_t>(pack)].indices; }

 private:
  struct Entry {
    Buffer streams[5] = {};          // position, normal, colour, uv0, uv1 (0: absent)
    std::uint64_t versions[6] = {};  // theirs and the index buffer's, as written
    int vertex_count = 0, index_count = 0;
    int pack = -1, slot = -1;
    int first_vertex = 0, vertex_room = 0;
    int first_index = 0, index_room = 0;
    bool held = false;
    bool dynamic = false;            // rewritten too often: not packed
    int draws_since_write = 0;
    int quick_rewrites = 0;          // rewrites in a row after at most one draw
  };
  struct Pack {
    GLuint vertices = 0, indices = 0;
    int vertex_capacity = 0, index_capacity = 0;  // elements
    int vertex_end = 0, index_end = 0;            // where the next place starts
    int live_vertices = 0, live_indices = 0;
    std::uint64_t slots_used = 0;
    int held = 0;
    std::vector<Buffer> members;                  // index buffers of its entries
  };

  enum class Room { kYes, kHeld, kFull };

  bool Packable(const MeshDraw& draw, Entry* wanted) const;
  bool Current(const Entry& e, const Entry& wanted) const;
  // A place for e (its counts set) in some pack, making one if none has room; false when the
  // pack last placed in has held draws and would have to be laid out again.
  bool Allocate(Buffer index_buffer, Entry& e);
  void Release(Buffer index_buffer, Entry& e);
  // Room at the pack's end, growing its buffers (or closing its gaps) when it has no held draws.
  Room Reserve(int pack, int vertices, int indices);
  void Layout(int pack, int vertex_capacity, int index_capacity);  // writes every member again
  void Write(Buffer index_buffer, const Entry& e);
  int NewPack();
  std::uint64_t SlotMask() const;

  int slots_ = 0;
  std::vector<Pack> packs_;
  std::unordered_map<Buffer, Entry> entries_;  // by index buffer
  int current_ = -1;                           // the pack places were last taken from
  std::vector<Buffer> held_;
  std::vector<float> vertices_;                // scratch for writes
  std::vector<std::uint16_t> indices_;
};

}  // namespace detail
}  // namespace gfx
