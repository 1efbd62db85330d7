// Internal to the shader backend: the feature set of a draw (ProgramKey) and the GLSL written
// for it. One source is written for every dialect; a short prelude maps its words (IN, OUT,
// FLAT, TEX2D, ...) onto GLSL ES 1.00 (WebGL 1, OpenGL ES 2), GLSL ES 3.00 (WebGL 2, OpenGL ES
// 3), GLSL 1.20 (an OpenGL 2.1 context) or GLSL 3.30 (a 3.3 core context). Please do not include
// this header outside platform/device/.
#pragma once

#include <cstdint>
#include <string>

#include "platform/device/device.h"

namespace gfx {
namespace detail {

// Attribute locations, bound before linking.
enum Attribute { kAttrPosition = 0, kAttrNormal, kAttrColor, kAttrUv0, kAttrUv1, kAttrCount };

// Everything that changes the code of a draw's program; the rest are uniforms.
struct ProgramKey {
  bool lighting = false;       // per-vertex lighting (mesh draws); else the vertex colour
  std::uint8_t lights = 0;     // bit i: light i is on
  std::uint8_t positional = 0; // bit i: light i has a position (point and spot lights)
  std::uint8_t spot = 0;       // bit i: light i has a cone
  bool color_material = false;
  bool flat = false;           // the provoking (last) vertex's colour for the whole triangle
  bool fog = false;
  bool alpha_test = false;
  int unit_count = 0;          // units 0 .. unit_count - 1 are described below
  struct Unit {
    bool on = false;
    bool cube = false;
    TexEnv env = TexEnv::kModulate;
    TexGen gen = TexGen::kNone;
    std::uint8_t coord_set = 0;
  } units[kMaxTextureUnits];

  std::string Id() const;  // a short string naming the set, for the program cache
  bool operator==(const ProgramKey& o) const;
};

struct ProgramSource {
  std::string vertex;
  std::string fragment;
};

// glsl_version: 100, 120, 300 or 330. Where the dialect has no flat qualifier, a flat program's
// colour is smooth and the backend gives each triangle corner the provoking vertex's values.
ProgramSource WriteProgram(const ProgramKey& key, int glsl_version);

// The two programs of the accumulation passes: a window-covering triangle that writes the
// sampled texture times u_weight (add) or as it is (return).
ProgramSource WriteAccumProgram(int glsl_version);

// Whether the dialect has flat varyings (3.00 and 3.30).
bool HasFlatVaryings(int glsl_version);

}  // namespace detail
}  // namespace gfx
