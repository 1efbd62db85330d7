// Reading glTF accessors with every byte checked against its buffer view and buffer (tinygltf
// checks neither), and the memory budget of a glTF load. Internal to the glTF reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/gltf_document.h"
#include "engine/core/load_budget.h"
#include "platform/sizes.h"

namespace gltf {

// What one load may allocate from the file's counts (accessor copies, the B3D file it writes,
// animation keys): kBytesPerInputByte times the bytes read plus kSlackBytes. Past it the load
// fails, naming what asked for the memory.
class Budget {
 public:
  static constexpr std::int64_t kBytesPerInputByte = 32;
  static constexpr std::int64_t kSlackBytes = std::int64_t{16} << 20;

  // The limit for a load that read input_bytes (the model file and the files it names).
  static std::int64_t LimitFor(std::int64_t input_bytes) {
    return kBytesPerInputByte * input_bytes + kSlackBytes;
  }

  explicit Budget(std::int64_t input_bytes);
  void Charge(std::int64_t count, std::int64_t bytes_each, const std::string& what);
  std::int64_t InputBytes() const { return input_bytes_; }
  std::int64_t Left() const { return budget_.Left(); }

 private:
  std::int64_t input_bytes_;
  TLoadBudget budget_;  // the load's, when the glTF reader has opened it
};

struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

class Accessors {
 public:
  Accessors(const tinygltf::Model& model, Budget& budget) : model_(model), budget_(budget) {}

  // The elements of accessor `index`, `components` numbers each (its type must have that many),
  // with its sparse entries applied. Normalized integers become 0..1 (unsigned) or -1..1
  // (signed), other integers keep their value; floats must be finite. `what` names the use in
  // error messages ("mesh 0 primitive 1 NORMAL").
  std::vector<float> Floats(int index, int components, const std::string& what) const;
  // The same for unsigned integer accessors (indices, joint numbers).
  std::vector<std::uint32_t> Uints(int index, int components, const std::string& what) const;
  // The bytes of a buffer view.
  Bytes View(int index, const std::string& what) const;

 private:
  template <typename T, typename Convert>
  std::vector<T> Read(int index, int components, const std::string& what, Convert convert) const;

  const tinygltf::Model& model_;
  Budget& budget_;
};

}  // namespace gltf
