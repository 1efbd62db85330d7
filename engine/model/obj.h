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
  // step_budget: steps allowed over all polygons (a try of a corner, a corner looked at in an ear
  // test); once they are spent, what is left of each polygon is cut as a fan, which is right for
  // convex polygons only.
  explicit EarClipper(std::int64_t step_budget) : budget_(step_budget) {}

  // 3 * (n - 2) corner numbers for a polygon of n corners (none for fewer than three), each
  // triangle turning the same way round as the polygon. The result lives until the next call.
  const std::vector<int>& Triangulate(const std::vector<Point3>& corners);
  // Whether some polygon was cut as a fan because the step budget ran out.
  bool GaveUp() const { return gave_up_; }

 private:
  struct Point2 {
    double x, y;
  };
  bool Project(const std::vector<Point3>& corners);
  // For a projected quad: whether the loop would cut corner 0 first (and then spends its steps).
  bool QuadFirstCornerIsEar();
  double Turn(int i) const;
  bool IsEar(int i);
  void Clip(int i);
  void Relist(int i);
  void ClipAnyVertex();
  void Fan(int from);

  std::int64_t budget_;
  bool gave_up_ = false;
  int start_ = 0;  // a corner still in the polygon
  std::vector<Point2> p_;
  std::vector<int> prev_, next_;
  std::vector<double> turn_;  // > 0 convex, 0 no area, < 0 reflex
  std::vector<char> in_polygon_;
  // The corners an ear may not hold, those still in the polygon whose turn is <= 0 (listed_),
  // as a list linked through listed_next_ and listed_prev_, whose slot n is its end.
  std::vector<char> listed_;
  std::vector<int> listed_next_, listed_prev_;
  std::vector<int> candidates_;  // corners to try as ears
  std::vector<int> out_;
};

}  // namespace obj_detail
