// Accessor reading for the glTF reader. Every element is located inside its buffer view, and
// every view inside its buffer, before a byte is read; values are read with memcpy (glTF data
// is little-endian, as are the machines the engine runs on), so unaligned data is fine.
#include "engine/model/gltf_accessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

namespace gltf {

namespace {

// Numbers per element. Read compares this with the count its caller expects, so the 0 for an
// unknown type ends in an error there.
int Components(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
      return 4;
    case TINYGLTF_TYPE_MAT2:
      return 4;
    case TINYGLTF_TYPE_MAT3:
      return 9;
    case TINYGLTF_TYPE_MAT4:
      return 16;
    default:
      return 0;
  }
}

// Bytes per component, 0 for types that are not read. Read rejects a 0 before the size serves as a
// stride, which Locate divides by.
int ComponentSize(int component_type) {
  switch (component_type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    default:
      return 0;
  }
}

bool IsUnsigned(int component_type) {
  return component_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
         component_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
         component_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

// The start of count elements of elem bytes, stride bytes apart, from offset into bytes; the
// load fails unless all of them lie inside.
const std::uint8_t* Locate(Bytes bytes, std::size_t offset, std::size_t count, std::size_t stride,
                           std::size_t elem, const std::string& where) {
  // With no elements nothing is read, so the offset does not matter. Returning here also keeps
  // count - 1 below from wrapping round.
  if (count == 0) return bytes.data;
  // Each subtraction follows the test that keeps it from wrapping. The last element needs only
  // elem bytes, not a full stride. For 100 bytes, offset 4, elem 12 and stride 16, (100 - 4 - 12)
  // / 16 = 5, so up to 6 elements fit, the sixth ending at byte 96.
  if (offset > bytes.size || elem > bytes.size - offset ||
      count - 1 > (bytes.size - offset - elem) / stride) {
    Fail(where + ": " + std::to_string(count) + " elements of " + std::to_string(elem) +
         " bytes from byte " + std::to_string(offset) + " run past the end of its " +
         std::to_string(bytes.size) + "-byte buffer view");
  }
  return bytes.data + offset;
}

// Decodes count elements of n components of type C, stride bytes apart, through convert.
template <typename C, typename T, typename Convert>
void DecodeAs(const std::uint8_t* p, std::size_t stride, std::size_t count, int n, T* out,
              Convert& convert) {
  // The stride skips interleaved data between elements while out is filled without gaps: component
  // k of element i lands at out[i * n + k].
  for (std::size_t i = 0; i < count; ++i, p += stride) {
    for (int k = 0; k < n; ++k) {
      C v;
      std::memcpy(&v, p + k * sizeof(C), sizeof(C));
      *out++ = convert(v);
    }
  }
}

// Turns the run-time component type into a C++ type, so convert receives each value in its stored
// type and can tell, for example, a signed byte from an unsigned one.
template <typename T, typename Convert>
void Decode(int component_type, const std::uint8_t* p, std::size_t stride, std::size_t count, int n,
            T* out, Convert& convert) {
  switch (component_type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
      DecodeAs<std::int8_t>(p, stride, count, n, out, convert);
      break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      DecodeAs<std::uint8_t>(p, stride, count, n, out, convert);
      break;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
      DecodeAs<std::int16_t>(p, stride, count, n, out, convert);
      break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      DecodeAs<std::uint16_t>(p, stride, count, n, out, convert);
      break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      DecodeAs<std::uint32_t>(p, stride, count, n, out, convert);
      break;
    // Only floats get here: Read has already refused component types of unknown size, and sparse
    // indices must be unsigned.
    default:
      DecodeAs<float>(p, stride, count, n, out, convert);
      break;
  }
}

}  // namespace

// Both indices come from the file, so each is tested for being negative before the cast to an
// unsigned type.
Bytes Accessors::View(int index, const std::string& what) const {
  if (index < 0 || static_cast<std::size_t>(index) >= model_.bufferViews.size()) {
    Fail(what + ": buffer view " + std::to_string(index) + " does not exist");
  }
  const tinygltf::BufferView& view = model_.bufferViews[static_cast<std::size_t>(index)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model_.buffers.size()) {
    Fail(what + ": buffer " + std::to_string(view.buffer) + " does not exist");
  }
  const std::vector<unsigned char>& data =
      model_.buffers[static_cast<std::size_t>(view.buffer)].data;
  // The length is compared with what remains after the offset, because offset + length could wrap.
  // In a 100-byte buffer, offset 90 leaves 10 bytes, so a length of 20 fails.
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset) {
    Fail(what + ": buffer view " + std::to_string(index) + " runs past the end of buffer " +
         std::to_string(view.buffer));
  }
  // This points into the model's buffer without a copy, so it is valid only while that buffer
  // stays unchanged.
  return {data.data() + view.byteOffset, view.byteLength};
}

const tinygltf::Accessor& Accessors::Get(int index, int components, const std::string& what) const {
  if (index < 0 || static_cast<std::size_t>(index) >= model_.accessors.size()) {
    Fail(what + ": accessor " + std::to_string(index) + " does not exist");
  }
  const tinygltf::Accessor& a = model_.accessors[static_cast<std::size_t>(index)];
  if (Components(a.type) != components) {
    Fail(what + ": accessor " + std::to_string(index) + " has " + std::to_string(Components(a.type)) +
         " numbers per element, " + std::to_string(components) + " expected");
  }
  if (ComponentSize(a.componentType) == 0) {
    Fail(what + ": accessor " + std::to_string(index) + ": unknown component type " +
         std::to_string(a.componentType));
  }
  return a;
}

std::size_t Accessors::Count(int index, int components, const std::string& what) const {
  return Get(index, components, what).count;
}

Accessors::Plain Accessors::Elements(const tinygltf::Accessor& a, int components,
                                     const std::string& where) const {
  Plain out;
  const std::size_t elem = static_cast<std::size_t>(ComponentSize(a.componentType)) *
                           static_cast<std::size_t>(components);
  const Bytes view = View(a.bufferView, where);
  const std::size_t set = model_.bufferViews[static_cast<std::size_t>(a.bufferView)].byteStride;
  out.stride = set != 0 ? set : elem;
  if (out.stride < elem) {
    Fail(where + ": byte stride " + std::to_string(out.stride) + " is less than an element");
  }
  out.data = Locate(view, a.byteOffset, a.count, out.stride, elem, where);
  out.count = a.count;
  out.component_type = a.componentType;
  return out;
}

bool Accessors::PlainElements(int index, int components, const std::string& what,
                              Plain& out) const {
  const tinygltf::Accessor& a = Get(index, components, what);
  if (a.bufferView < 0 || a.sparse.isSparse) return false;
  out = Elements(a, components, what + ": accessor " + std::to_string(index));
  return true;
}

template <typename T, typename Convert>
void Accessors::Read(int index, int components, const std::string& what, Convert convert,
                     T* out) const {
  const tinygltf::Accessor& a = Get(index, components, what);
  const std::string where = what + ": accessor " + std::to_string(index);
  const std::size_t elem = static_cast<std::size_t>(ComponentSize(a.componentType)) *
                           static_cast<std::size_t>(components);
  // Without a buffer view the elements are zeros (sparse entries may set some).
  if (a.bufferView >= 0) {
    const Plain plain = Elements(a, components, where);
    Decode(a.componentType, plain.data, plain.stride, a.count, components, out, convert);
  } else {
    std::fill_n(out, a.count * static_cast<std::size_t>(components), T{});
  }
  if (!a.sparse.isSparse) return;

  const auto count = static_cast<std::size_t>(std::max(a.sparse.count, 0));
  if (a.sparse.count < 0 || count > a.count || a.sparse.indices.byteOffset < 0 ||
      a.sparse.values.byteOffset < 0 || !IsUnsigned(a.sparse.indices.componentType)) {
    Fail(where + ": malformed sparse entries");
  }
  desc_.Charge(where + " sparse entries", static_cast<std::int64_t>(count),
               4 + components * static_cast<std::int64_t>(sizeof(T)));
  const std::size_t index_size =
      static_cast<std::size_t>(ComponentSize(a.sparse.indices.componentType));
  const std::uint8_t* ip = Locate(View(a.sparse.indices.bufferView, where),
                                  static_cast<std::size_t>(a.sparse.indices.byteOffset), count,
                                  index_size, index_size, where);
  const std::uint8_t* vp =
      Locate(View(a.sparse.values.bufferView, where),
             static_cast<std::size_t>(a.sparse.values.byteOffset), count, elem, elem, where);
  std::vector<std::uint32_t> targets(count);
  auto as_index = [](auto v) { return static_cast<std::uint32_t>(v); };
  Decode(a.sparse.indices.componentType, ip, index_size, count, 1, targets.data(), as_index);
  std::vector<T> values(count * static_cast<std::size_t>(components));
  Decode(a.componentType, vp, elem, count, components, values.data(), convert);
  for (std::size_t i = 0; i < count; ++i) {
    if (targets[i] >= a.count) {
      Fail(where + ": sparse entry for element " + std::to_string(targets[i]) + " of " +
           std::to_string(a.count));
    }
    std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(i * components), components,
                out + static_cast<std::ptrdiff_t>(targets[i] * components));
  }
}

namespace {

// The floats of a packed array in a buffer as an iterator, each read with memcpy (any
// alignment), so that a vector is built from them in one pass.
class PackedFloats {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = float;
  using difference_type = std::ptrdiff_t;
  using pointer = const float*;
  using reference = float;

  explicit PackedFloats(const std::uint8_t* p) : p_(p) {}
  float operator*() const {
    float f;
    std::memcpy(&f, p_, sizeof f);
    return f;
  }
  PackedFloats& operator++() {
    p_ += sizeof(float);
    return *this;
  }
  PackedFloats operator++(int) {
    PackedFloats before = *this;
    p_ += sizeof(float);
    return before;
  }
  PackedFloats& operator--() {
    p_ -= sizeof(float);
    return *this;
  }
  PackedFloats& operator+=(difference_type k) {
    p_ += k * static_cast<difference_type>(sizeof(float));
    return *this;
  }
  difference_type operator-(const PackedFloats& o) const {
    return (p_ - o.p_) / static_cast<difference_type>(sizeof(float));
  }
  bool operator==(const PackedFloats& o) const { return p_ == o.p_; }
  bool operator!=(const PackedFloats& o) const { return p_ != o.p_; }

 private:
  const std::uint8_t* p_;
};

// Whether every value is finite: a float's exponent is all ones only when it is not, and
// adding one to the exponent of the value's magnitude then carries into the sign bit. Integer
// arithmetic the compiler runs several values at a time, on eight independent lanes.
bool AllFinite(const float* v, std::size_t n) {
  constexpr std::size_t kLanes = 8;
  std::uint32_t carry[kLanes] = {};
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    for (std::size_t k = 0; k < kLanes; ++k) {
      std::uint32_t bits;
      std::memcpy(&bits, v + i + k, sizeof bits);
      carry[k] |= (bits & 0x7FFFFFFFu) + 0x00800000u;
    }
  }
  std::uint32_t all = 0;
  for (; i < n; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, v + i, sizeof bits);
    all |= (bits & 0x7FFFFFFFu) + 0x00800000u;
  }
  for (std::uint32_t c : carry) all |= c;
  return (all & 0x80000000u) == 0;
}

}  // namespace

void Accessors::FloatsInto(int index, int components, const std::string& what,
                           std::vector<float>& out) const {
  const tinygltf::Accessor& a = Get(index, components, what);
  const std::size_t n = a.count * static_cast<std::size_t>(components);
  Plain plain;
  if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT &&
      PlainElements(index, components, what, plain) &&
      plain.stride == 4 * static_cast<std::size_t>(components)) {
    bool finite = true;
    if (reinterpret_cast<std::uintptr_t>(plain.data) % alignof(float) == 0) {
      // Copied as bytes (the library's copy of a plain array is a memmove), a block at a time,
      // each block checked first, so that the copy reads it from the cache.
      constexpr std::size_t kBlock = 4096;
      const auto* first = reinterpret_cast<const float*>(plain.data);
      out.clear();
      out.reserve(n);
      for (std::size_t at = 0; at < n; at += kBlock) {
        const std::size_t len = std::min(kBlock, n - at);
        finite = AllFinite(first + at, len) && finite;
        out.insert(out.end(), first + at, first + at + len);
      }
    } else {
      out.assign(PackedFloats(plain.data), PackedFloats(plain.data + 4 * n));
      finite = AllFinite(out.data(), n);
    }
    if (!finite) {
      Fail(what + ": accessor " + std::to_string(index) + " holds a number that is not finite");
    }
    return;
  }
  out.resize(n);
  FloatsInto(index, components, what, out.data());
}

void Accessors::FloatsInto(int index, int components, const std::string& what, float* out) const {
  const tinygltf::Accessor& a = Get(index, components, what);
  const std::size_t n = a.count * static_cast<std::size_t>(components);
  Plain plain;
  if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && PlainElements(index, components, what, plain)) {
    // The common case, copied as it lies: at once when the elements are packed.
    const std::size_t elem = 4 * static_cast<std::size_t>(components);
    if (plain.stride == elem) {
      if (n > 0) std::memcpy(out, plain.data, 4 * n);
    } else {
      for (std::size_t i = 0; i < a.count; ++i) {
        std::memcpy(out + i * static_cast<std::size_t>(components), plain.data + i * plain.stride,
                    elem);
      }
    }
    if (!AllFinite(out, n)) {
      Fail(what + ": accessor " + std::to_string(index) + " holds a number that is not finite");
    }
    return;
  }
  const bool normalized = a.normalized;
  auto convert = [&](auto v) -> float {
    using C = decltype(v);
    if constexpr (std::is_same_v<C, float>) {
      if (!std::isfinite(v)) {
        Fail(what + ": accessor " + std::to_string(index) + " holds a number that is not finite");
      }
      return v;
    } else {
      if (!normalized) return static_cast<float>(v);
      constexpr double kMax = static_cast<double>(std::numeric_limits<C>::max());
      return static_cast<float>(std::max(static_cast<double>(v) / kMax, -1.0));
    }
  };
  Read<float>(index, components, what, convert, out);
}

std::vector<float> Accessors::Floats(int index, int components, const std::string& what) const {
  const std::size_t count = Count(index, components, what);
  desc_.Charge(what + " values", static_cast<std::int64_t>(std::min<std::uint64_t>(
                                     count, std::numeric_limits<std::int64_t>::max())),
               components * static_cast<std::int64_t>(sizeof(float)));
  std::vector<float> out(count * static_cast<std::size_t>(components));
  FloatsInto(index, components, what, out.data());
  return out;
}

std::vector<std::uint32_t> Accessors::Uints(int index, int components,
                                            const std::string& what) const {
  const tinygltf::Accessor& a = Get(index, components, what);
  if (!IsUnsigned(a.componentType)) {
    Fail(what + ": accessor " + std::to_string(index) + " must hold unsigned integers");
  }
  desc_.Charge(what + " values", static_cast<std::int64_t>(std::min<std::uint64_t>(
                                     a.count, std::numeric_limits<std::int64_t>::max())),
               components * static_cast<std::int64_t>(sizeof(std::uint32_t)));
  std::vector<std::uint32_t> out(a.count * static_cast<std::size_t>(components));
  auto convert = [](auto v) -> std::uint32_t {
    if constexpr (std::is_integral_v<decltype(v)> && std::is_unsigned_v<decltype(v)>) {
      return static_cast<std::uint32_t>(v);
    } else {
      return 0;  // not reached: the component type was checked above
    }
  };
  Read<std::uint32_t>(index, components, what, convert, out.data());
  return out;
}

}  // namespace gltf
