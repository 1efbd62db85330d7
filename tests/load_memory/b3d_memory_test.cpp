// The B3D loader's memory stays within 16 times the file's size plus 16 MiB, however the file
// is built. Crafted files that once asked for hundreds of megabytes (surfaces that each span the
// whole vertex store, animation chunks repeated on the same mesh) either load within the bound
// or end with an error before passing it. This program counts every allocation
// (tests/support/alloc_count), so the figure checked is what the load really asked for.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/model/b3d.h"
#include "tests/model/model_files.h"
#include "tests/support/alloc_count/alloc_count.h"

namespace {

using namespace model_test;

constexpr std::int64_t kStoreVertices = 65536;

// The bound the loader promises for a file of `size` bytes.
std::int64_t Bound(std::size_t size) {
  return 16 * static_cast<std::int64_t>(size) + (std::int64_t{16} << 20);
}

struct LoadResult {
  bool loaded = false;
  std::int64_t peak = 0;  // bytes above what was in use before the load
};

LoadResult MeasureLoad(const Bytes& bytes) {
  platform::ReadStream stream;
  stream.OpenMemory(bytes, "crafted.b3d");
  LoadResult result;
  result.peak = test_support::PeakDuring([&] {
    try {
      result.loaded = TModel::LoadAnimB3DFromStream(stream, "crafted.b3d", nullptr) != nullptr;
    } catch (const TModelError& e) {
      EXPECT_NE(std::string(e.what()).find("need more memory than a model of"), std::string::npos)
          << e.what();
    }
  });
  return result;
}

// One mesh over a store of 65 536 vertices, then `surfaces` TRIS chunks alternating between
// two brushes, each holding one triangle that spans the whole store, then `anims` ANIM chunks.
Bytes SpanningSurfaces(int surfaces, int anims) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::WriteBrus(out, 0, {b3d::BrushEntry{}, b3d::BrushEntry{}});
  b3d::BeginNode(out, Node("root"));
  b3d::BeginMesh(out, -1);
  b3d::VertexBlock store;
  store.tc_sets = 0;
  store.positions.assign(3 * kStoreVertices, 0.5f);
  b3d::WriteVrts(out, store);
  for (int i = 0; i < surfaces; ++i) {
    b3d::WriteTris(out, i % 2, {0, static_cast<int>(kStoreVertices / 2),
                                static_cast<int>(kStoreVertices - 1)});
  }
  out.End();
  for (int i = 0; i < anims; ++i) b3d::WriteAnim(out, 0, 10, 30);
  out.End();
  out.End();
  return out.Bytes();
}

using B3DMemory = ModelTest;

TEST_F(B3DMemory, CraftedFilesStayWithinTheBound) {
  struct Case {
    int surfaces, anims;
    bool loads;
  } cases[] = {
      {2, 1, true},  // two full-span surfaces and their animation partners fit
      {100, 0, false},  // these three once asked for 0.7 GB to terabytes through LoadMesh
      {10, 20, false},
      {1000, 1000, false},
  };
  for (const Case& c : cases) {
    const Bytes bytes = SpanningSurfaces(c.surfaces, c.anims);
    ASSERT_LT(bytes.size(), 1u << 20);
    const LoadResult r = MeasureLoad(bytes);
    EXPECT_EQ(r.loaded, c.loads) << c.surfaces << " surfaces, " << c.anims << " anims";
    EXPECT_LE(r.peak, Bound(bytes.size()))
        << c.surfaces << " surfaces, " << c.anims << " anims: peak " << (r.peak >> 20) << " MiB";
    ClearWorld(1, 0, 0);
  }
}

TEST_F(B3DMemory, RepeatedAnimChunksGiveEachSurfaceOnePartner) {
  TMesh* mesh = LoadB3D(SpanningSurfaces(2, 5));
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->surf_list->size(), 2u);
  EXPECT_EQ(mesh->anim_surf_list.size(), 2u);
}

}  // namespace
