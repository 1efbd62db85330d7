// A glTF load has one budget, worked out from the bytes it read (docs/conventions.md), which
// covers reading its scene and everything the engine then makes from it: a file of a few
// hundred bytes whose keys span hours loads within it, its keys' memory following the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/model/gltf_accessor.h"
#include "tests/model/gltf_files.h"
#include "tests/support/alloc_count/alloc_count.h"

namespace {

using gltf_test::Bytes;

// Six nodes in a chain and one rotation channel keyed at 0 s and at `last` seconds.
Bytes LongChannel(float last) {
  gltf_test::GlbBuilder b;
  const int times = b.Accessor<float>({0, last}, gltf_test::kFloat, "SCALAR", 2,
                                      ",\"min\":[0],\"max\":[" + std::to_string(last) + "]");
  const int turns =
      b.Accessor<float>({0, 0, 0, 1, 0, 0.7071f, 0, 0.7071f}, gltf_test::kFloat, "VEC4", 2);
  std::string nodes;
  for (int i = 0; i < 6; ++i) {
    const std::string children = i < 5 ? "\"children\":[" + std::to_string(i + 1) + "]" : "";
    nodes += std::string(i ? "," : "") + "{" + children + "}";
  }
  return b.Build("\"nodes\":[" + nodes + "],\"scenes\":[{\"nodes\":[0]}],\"animations\":[{"
                 "\"samplers\":[{\"input\":" + std::to_string(times) + ",\"output\":" +
                 std::to_string(turns) + "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":5,"
                 "\"path\":\"rotation\"}}]}]");
}

TEST(GltfMemory, KeysOverHoursStayWithinTheLoadsBudget) {
  // Bones hold keys only where the file has them: the same two keys, whatever time lies between
  // them, take the same memory (a rotation channel is linear, so nothing is sampled).
  std::int64_t first_peak = 0;
  for (float last : {1.0f, 1000.0f, 7600.0f}) {
    const Bytes file = LongChannel(last);
    ASSERT_LT(file.size(), 1024u);
    const std::int64_t bound = gltf::LoadBudgetFor(static_cast<std::int64_t>(file.size()));
    TMesh* mesh = nullptr;
    std::string error;
    const std::int64_t peak = test_support::PeakDuring([&] {
      try {
        mesh = gltf_test::LoadBytes(file);
      } catch (const TModelError& e) {
        error = e.what();
      }
    });
    EXPECT_LE(peak, bound) << last << " s: " << (peak >> 20) << " MiB against " << (bound >> 20)
                           << " MiB";
    ASSERT_NE(mesh, nullptr) << error;
    if (first_peak == 0) first_peak = peak;
    EXPECT_LE(peak, first_peak + 4096) << last << " s";
    FreeEntity(mesh);
  }
}

}  // namespace
