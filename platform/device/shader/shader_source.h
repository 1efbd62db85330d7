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

// Attribute locations, bound before linking. a_slot is the packed draws' slot number.
enum Attribute { kAttrPosition = 0, kAttrNormal, kAttrColor, kAttrUv0, kAttrUv1, kAttrSlot, kAttrCount };

// The uniforms a program may have, as vec4 arrays so that each goes up with one call:
//   u_draw[kDrawVectors]     one draw's own values: the modelview's four columns, the normal
//                            matrix's three (xyz) and the material colour
//   u_slots[4 * slots]       packed draws: per slot the modelview's first three rows and the
//                            material colour (the normal matrix is made from the rows)
//   u_material[2]            the light model's ambient colour and the specular level; shininess
//   u_lights[4 * n]          per light (n: the highest light on, plus one): position (already
//                            divided by w) or unit direction, constant attenuation; diffuse,
//                            linear attenuation; specular, spot exponent; unit spot direction,
//                            the cosine of the cone (-2: no cone)
constexpr int kDrawVectors = 8;
constexpr int kDrawNormal = 4;  // u_draw[4 .. 6]
constexpr int kDrawColor = 7;
constexpr int kSlotVectors = 4;
constexpr int kLightVectors = 4;

// Everything that changes the code of a draw's program; the rest are uniforms.
struct ProgramKey {
  bool lighting = false;       // per-vertex lighting (mesh draws); else the vertex colour
  std::uint8_t lights = 0;     // bit i: light i is on
  std::uint8_t positional = 0; // bit i: light i has a position (point and spot lights)
  std::uint8_t spot = 0;       // bit i: light i has a cone
  bool specular = false;       // the material has a specular level (else no highlight is worked out)
  bool color_material = false;
  bool flat = false;           // the provoking (last) vertex's colour for the whole triangle
  bool fog = false;
  bool alpha_test = false;
  bool packed = false;         // a packed draw: matrix and colour from u_slots[a_slot]
  int unit_count = 0;          // units 0 .. unit_count - 1 are described below
  struct Unit {
    bool on = false;
    bool cube = false;
    bool matrix = false;       // the texture matrix is not the identity
    TexEnv env = TexEnv::kModulate;
    TexGen gen = TexGen::kNone;
    std::uint8_t coord_set = 0;
  } units[kMaxTextureUnits];

  std::string Id() const;  // a short string naming the set, for the program cache
  bool operator==(const ProgramKey& o) const;
  bool operator!=(const ProgramKey& o) const { return !(*this == o); }
  bool UsesNormal() const;  // lighting or generated coordinates that need the eye-space normal
  bool UsesColor() const;   // the vertex colour is read
  bool UsesSet(int set) const;  // a unit reads coordinate set 0 or 1
  int LightCount() const;   // the highest light on, plus one (0: none)
};

struct ProgramSource {
  std::string vertex;
  std::string fragment;
};

// glsl_version: 100, 120, 300 or 330; slots: the length of u_slots in packed programs. Where the
// dialect has no flat qualifier, a flat program's colour is smooth and the backend gives each
// triangle corner the provoking vertex's values.
ProgramSource WriteProgram(const ProgramKey& key, int glsl_version, int slots);

// The accumulation passes' program: a window-covering triangle that writes the sampled texture
// times u_weight.
ProgramSource WriteAccumProgram(int glsl_version);

// Whether the dialect has flat varyings (3.00 and 3.30).
bool HasFlatVaryings(int glsl_version);

}  // namespace detail
}  // namespace gfx
