// TModelObj: the Wavefront OBJ reader, with its MTL materials. An OBJ file is one static mesh;
// its groups and materials become surfaces. Malformed files end the load with a TModelError
// naming the file.
#pragma once

#include <string>

class TEntity;
class TMesh;

class TModelObj {
 public:
  static TMesh* LoadObj(const std::string& file, TEntity* parent);
};
