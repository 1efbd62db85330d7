// TModelObj: the Wavefront OBJ reader, with its MTL materials. An OBJ file is one static mesh;
// its groups and materials become surfaces. Malformed files end the load with a TModelError
// naming the file. What is read and how: see obj.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TEntity;
class TMesh;

class TModelObj {
 public:
  static TMesh* LoadObj(const std::string& file, TEntity* parent);
  // The same reader without files: obj_text is the model and mtl_text, when given, the text of
  // every material library it names (none is found without it). `name` stands for the file in
  // messages. Textures are looked up from the current folder.
  static TMesh* LoadObjText(const std::string& obj_text, const std::optional<std::string>& mtl_text,
                            const std::string& name, TEntity* parent);
};

namespace obj_detail {

using Point3 = std::array<double, 3>;

// Cuts polygons into triangles by ear clipping in each polygon's plane (obj_triangulate.cpp).
class EarClipper {
 public:
  // test_budget: point-in-triangle tests allowed over all polygons; once they are spent, what is
  // left of each polygon is cut as a fan, which is right for convex polygons only.
  explicit EarClipper(std::int64_t test_budget) : budget_(test_budget) {}

  // 3 * (n - 2) corner numbers for a polygon of n corners (none for fewer than three), each
  // triangle turning the same way round as the polygon. The result lives until the next call.
  const std::vector<int>& Triangulate(const std::vector<Point3>& corners);
  // Whether some polygon was cut as a fan because the test budget ran out.
  bool GaveUp() const { return gave_up_; }

 private:
  struct Point2 {
    double x, y;
  };
  bool Project(const std::vector<Point3>& corners);
  double Turn(int i) const;
  bool IsEar(int i);
  void Clip(int i);
  void ClipAnyVertex();
  void Fan(int from);

  std::int64_t budget_;
  bool gave_up_ = false;
  int start_ = 0;  // a corner still in the polygon
  std::vector<Point2> p_;
  std::vector<int> prev_, next_;
  std::vector<double> turn_;  // > 0 convex, 0 no area, < 0 reflex
  std::vector<char> in_polygon_;
  std::vector<int> not_convex_;  // corners whose turn was <= 0 when last looked at
  std::vector<int> candidates_;  // corners to try as ears
  std::vector<int> out_;
};

}  // namespace obj_detail
