// Reading glTF accessors with every byte checked against its buffer view and buffer (tinygltf
// checks neither), and the memory budget of a glTF load. Internal to the glTF reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/gltf_document.h"
#include "engine/model/model_desc.h"

namespace gltf {

// What one load may allocate from the file's counts (accessor copies, surfaces, animation
// keys): kBudgetPerInputByte times the bytes read plus kBudgetSlack. Past it the load fails,
// naming what asked for the memory.
constexpr std::int64_t kBudgetPerInputByte = 32;
constexpr std::int64_t kBudgetSlack = std::int64_t{16} << 20;

// The limit for a load that read input_bytes (the model file and the files it names).
inline std::int64_t LoadBudgetFor(std::int64_t input_bytes) {
  return kBudgetPerInputByte * input_bytes + kBudgetSlack;
}

struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

class Accessors {
 public:
  // What the accessors copy is charged to desc's load.
  Accessors(const tinygltf::Model& model, const TModelDesc& desc) : model_(model), desc_(desc) {}

  // The element count of accessor `index`, whose type must have `components` numbers; the load
  // fails for an accessor that does not exist or has another type. `what` names the use in
  // error messages ("mesh 0 primitive 1 NORMAL").
  std::size_t Count(int index, int components, const std::string& what) const;
  // The elements, components numbers each, with their sparse entries applied. Normalized
  // integers become 0..1 (unsigned) or -1..1 (signed), other integers keep their value;
  // floats must be finite. Charged to the load.
  std::vector<float> Floats(int index, int components, const std::string& what) const;
  // The same for unsigned integer accessors (indices, joint numbers).
  std::vector<std::uint32_t> Uints(int index, int components, const std::string& what) const;
  // Floats into an array of Count() * components floats the caller has charged (a surface's).
  void FloatsInto(int index, int components, const std::string& what, float* out) const;
  // The same into a vector it sizes, written once (not zeroed first where the floats lie packed
  // in their buffer).
  void FloatsInto(int index, int components, const std::string& what,
                  std::vector<float>& out) const;
  // The bytes of a buffer view.
  Bytes View(int index, const std::string& what) const;

  // An accessor's elements as they lie in their buffer, when they can be read there: a buffer
  // view, no sparse entries. data is the first element; elements are stride bytes apart.
  struct Plain {
    const std::uint8_t* data = nullptr;
    std::size_t stride = 0;
    std::size_t count = 0;
    int component_type = 0;
  };
  bool PlainElements(int index, int components, const std::string& what, Plain& out) const;

 private:
  template <typename T, typename Convert>
  void Read(int index, int components, const std::string& what, Convert convert, T* out) const;
  const tinygltf::Accessor& Get(int index, int components, const std::string& what) const;
  Plain Elements(const tinygltf::Accessor& a, int components, const std::string& where) const;

  const tinygltf::Model& model_;
  const TModelDesc& desc_;
};

}  // namespace gltf
