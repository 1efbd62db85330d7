// An OBJ load stays within 16 times the file's size plus 16 MiB (docs/conventions.md), faces of
// many corners included: the working arrays of a face are held within the bound by the cap on
// corners. This program counts every allocation (tests/support/alloc_count).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/model/obj.h"
#include "tests/support/alloc_count/alloc_count.h"

namespace {

std::int64_t Bound(std::size_t size) {
  return 16 * static_cast<std::int64_t>(size) + (std::int64_t{16} << 20);
}

// Three vertices and one face of `corners` corners, the third named again and again: the
// fewest bytes a corner can take.
std::string LongFace(int corners) {
  std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2";
  for (int i = 2; i < corners; ++i) obj += " 3";
  return obj + "\n";
}

TEST(ObjMemory, LongFacesStayWithinTheBound) {
  const struct Case {
    int corners;
    int triangles;  // 0: the face is skipped
  } cases[] = {{131072, 131070}, {131073, 0}, {1000002, 0}};
  for (const Case& c : cases) {
    const std::string obj = LongFace(c.corners);
    TMesh* mesh = nullptr;
    const std::int64_t peak = test_support::PeakDuring(
        [&] { mesh = TModelObj::LoadObjText(obj, std::nullopt, "long.obj", nullptr); });
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->CountTriangles(), c.triangles) << c.corners;
    EXPECT_LE(peak, Bound(obj.size()))
        << c.corners << " corners: " << (peak >> 20) << " MiB against "
        << (Bound(obj.size()) >> 20);
    FreeEntity(mesh);
  }
}

}  // namespace
