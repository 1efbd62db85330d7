// Accessor reading for the glTF reader. Every element is located inside its buffer view, and
// every view inside its buffer, before a byte is read; values are read with memcpy (glTF data
// is little-endian, as are the machines the engine runs on), so unaligned data is fine.
#include "engine/model/gltf_accessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace gltf {

namespace {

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
  if (count == 0) return bytes.data;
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
  for (std::size_t i = 0; i < count; ++i, p += stride) {
    for (int k = 0; k < n; ++k) {
      C v;
      std::memcpy(&v, p + k * sizeof(C), sizeof(C));
      *out++ = convert(v);
    }
  }
}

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
    default:
      DecodeAs<float>(p, stride, count, n, out, convert);
      break;
  }
}

}  // namespace

Budget::Budget(std::int64_t input_bytes)
    : input_bytes_(input_bytes), budget_(LimitFor(input_bytes)) {}

void Budget::Charge(std::int64_t count, std::int64_t bytes_each, const std::string& what) {
  if (budget_.Charge(count, bytes_each)) return;
  Fail(what + " needs more memory than a model of " + std::to_string(input_bytes_) +
       " bytes may use (" + std::to_string(budget_.Limit() >> 20) + " MiB)");
}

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
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset) {
    Fail(what + ": buffer view " + std::to_string(index) + " runs past the end of buffer " +
         std::to_string(view.buffer));
  }
  return {data.data() + view.byteOffset, view.byteLength};
}

template <typename T, typename Convert>
std::vector<T> Accessors::Read(int index, int components, const std::string& what,
                               Convert convert) const {
  if (index < 0 || static_cast<std::size_t>(index) >= model_.accessors.size()) {
    Fail(what + ": accessor " + std::to_string(index) + " does not exist");
  }
  const tinygltf::Accessor& a = model_.accessors[static_cast<std::size_t>(index)];
  const std::string where = what + ": accessor " + std::to_string(index);
  if (Components(a.type) != components) {
    Fail(where + " has " + std::to_string(Components(a.type)) + " numbers per element, " +
         std::to_string(components) + " expected");
  }
  const std::size_t size = static_cast<std::size_t>(ComponentSize(a.componentType));
  if (size == 0) Fail(where + ": unknown component type " + std::to_string(a.componentType));
  const std::size_t elem = size * static_cast<std::size_t>(components);
  budget_.Charge(static_cast<std::int64_t>(
                     std::min<std::uint64_t>(a.count, std::numeric_limits<std::int64_t>::max())),
                 components * static_cast<std::int64_t>(sizeof(T)), where);
  // Without a buffer view the elements are zeros (sparse entries may set some).
  std::vector<T> out(a.count * static_cast<std::size_t>(components), T{});
  if (a.bufferView >= 0) {
    const Bytes view = View(a.bufferView, where);
    const std::size_t set = model_.bufferViews[static_cast<std::size_t>(a.bufferView)].byteStride;
    const std::size_t stride = set != 0 ? set : elem;
    if (stride < elem) {
      Fail(where + ": byte stride " + std::to_string(stride) + " is less than an element");
    }
    const std::uint8_t* p = Locate(view, a.byteOffset, a.count, stride, elem, where);
    Decode(a.componentType, p, stride, a.count, components, out.data(), convert);
  }
  if (!a.sparse.isSparse) return out;

  const auto count = static_cast<std::size_t>(std::max(a.sparse.count, 0));
  if (a.sparse.count < 0 || count > a.count || a.sparse.indices.byteOffset < 0 ||
      a.sparse.values.byteOffset < 0 || !IsUnsigned(a.sparse.indices.componentType)) {
    Fail(where + ": malformed sparse entries");
  }
  budget_.Charge(static_cast<std::int64_t>(count),
                 4 + components * static_cast<std::int64_t>(sizeof(T)), where);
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
                out.begin() + static_cast<std::ptrdiff_t>(targets[i] * components));
  }
  return out;
}

std::vector<float> Accessors::Floats(int index, int components, const std::string& what) const {
  const bool normalized = index >= 0 && static_cast<std::size_t>(index) < model_.accessors.size() &&
                          model_.accessors[static_cast<std::size_t>(index)].normalized;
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
  return Read<float>(index, components, what, convert);
}

std::vector<std::uint32_t> Accessors::Uints(int index, int components,
                                            const std::string& what) const {
  if (index >= 0 && static_cast<std::size_t>(index) < model_.accessors.size() &&
      !IsUnsigned(model_.accessors[static_cast<std::size_t>(index)].componentType)) {
    Fail(what + ": accessor " + std::to_string(index) + " must hold unsigned integers");
  }
  auto convert = [](auto v) -> std::uint32_t {
    if constexpr (std::is_integral_v<decltype(v)> && std::is_unsigned_v<decltype(v)>) {
      return static_cast<std::uint32_t>(v);
    } else {
      return 0;  // not reached: the component type was checked above
    }
  };
  return Read<std::uint32_t>(index, components, what, convert);
}

}  // namespace gltf
