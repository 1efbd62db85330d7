// The shader backend's GLSL, written from a draw's feature set. It does what the fixed-function
// pipeline does for the features the engine uses, in the same places: lighting per vertex (the
// eight lights with attenuation and spot cones, the ambient and material colours, specular
// added before texturing, a local viewer, colour material), texture coordinates per vertex
// (the set's own or generated: sphere map, reflection, normal, eye linear) through each unit's
// matrix, then per fragment the texture environments unit by unit, the alpha test and linear fog
// on the eye depth.
#include "platform/device/shader/shader_source.h"

#include <string>

namespace gfx {
namespace detail {
namespace {

std::string Prelude(int glsl_version, bool fragment) {
  std::string p;
  const bool modern = glsl_version >= 300;
  switch (glsl_version) {
    case 100: p = "#version 100\n"; break;
    case 120: p = "#version 120\n"; break;
    case 300: p = "#version 300 es\n"; break;
    default: p = "#version 330 core\n"; break;
  }
  if (glsl_version == 100 || glsl_version == 300) {
    p += fragment ? "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\n"
                    "precision mediump float;\n#endif\n"
                  : "precision highp float;\n";
  }
  if (modern) {
    p += fragment ? "#define IN in\nout vec4 frag_color;\n#define FRAG frag_color\n"
                    "#define TEX2D texture\n#define TEXCUBE texture\n"
                  : "#define IN in\n#define OUT out\n";
  } else {
    p += fragment ? "#define IN varying\n#define FRAG gl_FragColor\n#define TEX2D texture2D\n"
                    "#define TEXCUBE textureCube\n"
                  : "#define IN attribute\n#define OUT varying\n";
  }
  return p;
}

std::string N(int i) { return std::to_string(i); }

// u_lights[4 * i + k] as GLSL.
std::string LightVector(int i, int k) { return "u_lights[" + N(kLightVectors * i + k) + "]"; }

// One light's diffuse and, with specular, specular terms, added to lit and shine; a directional
// light has no attenuation, and only a light with a cone has its cone test.
std::string LightTerm(int i, bool positional, bool spot, bool specular) {
  std::string t = "  {\n";
  if (positional) {
    t += "    vec3 d = " + LightVector(i, 0) + ".xyz - eye.xyz;\n"
         "    float dist = length(d);\n"
         "    vec3 L = d / dist;\n"
         "    float att = 1.0 / (" + LightVector(i, 0) + ".w + " + LightVector(i, 1) + ".w * dist);\n";
  } else {
    t += "    vec3 L = " + LightVector(i, 0) + ".xyz;\n"
         "    float att = 1.0;\n";
  }
  if (spot) {
    t += "    float sd = dot(-L, " + LightVector(i, 3) + ".xyz);\n"
         "    float e = " + LightVector(i, 2) + ".w;\n"
         "    att *= sd < " + LightVector(i, 3) + ".w ? 0.0 : (e == 0.0 ? 1.0 : pow(sd, e));\n";
  }
  t += "    float ndl = dot(n, L);\n"
       "    if (ndl > 0.0) {\n"
       "      lit += att * ndl * " + LightVector(i, 1) + ".rgb * base.rgb;\n";
  if (specular) {
    t += "      float ndh = max(dot(n, normalize(L + view_dir)), 0.0);\n"
         "      shine += att * pow(ndh, u_material[1].x) * " + LightVector(i, 2) + ".rgb;\n";
  }
  t += "    }\n"
       "  }\n";
  return t;
}

// The unit's coordinates before its matrix, as a vec4 expression (generated ones need eye and n).
std::string TexCoord(const ProgramKey::Unit& u) {
  switch (u.gen) {
    case TexGen::kSphere:
      return "sphere_map(reflect(normalize(eye.xyz), n))";
    case TexGen::kReflection:
      return "vec4(reflect(normalize(eye.xyz), n), 1.0)";
    case TexGen::kNormal:
      return "vec4(n, 1.0)";
    case TexGen::kKeep:  // eye linear with the start planes: s = x, t = y in eye space
      return "vec4(eye.x, eye.y, 0.0, 1.0)";
    case TexGen::kNone:
      break;
  }
  return std::string("vec4(") + (u.coord_set == 0 ? "a_uv0" : "a_uv1") + ", 0.0, 1.0)";
}

std::string Environment(TexEnv env) {
  switch (env) {
    case TexEnv::kReplace:
      return "    c = t;\n";
    case TexEnv::kAdd:
      return "    c = vec4(min(c.rgb + t.rgb, 1.0), c.a * t.a);\n";
    case TexEnv::kDot3:
      return "    c = vec4(vec3(clamp(4.0 * dot(t.rgb - 0.5, c.rgb - 0.5), 0.0, 1.0)), c.a * t.a);\n";
    case TexEnv::kModulate2x:
      return "    c = vec4(min(c.rgb * t.rgb * 2.0, 1.0), c.a * t.a);\n";
    case TexEnv::kModulate:
      break;
  }
  return "    c = c * t;\n";
}

}  // namespace

bool HasFlatVaryings(int glsl_version) { return glsl_version >= 300; }

std::string ProgramKey::Id() const {
  std::string id;
  id += lighting ? 'L' : '-';
  for (std::uint8_t bits : {lights, positional, spot}) {
    id += static_cast<char>('a' + (bits & 15));
    id += static_cast<char>('a' + (bits >> 4));
  }
  id += specular ? 'S' : '-';
  id += color_material ? 'C' : '-';
  id += flat ? 'F' : '-';
  id += fog ? 'G' : '-';
  id += alpha_test ? 'A' : '-';
  id += packed ? 'P' : '-';
  for (int i = 0; i < unit_count; ++i) {
    const Unit& u = units[i];
    if (!u.on) {
      id += '.';
      continue;
    }
    id += u.cube ? 'c' : 't';
    id += static_cast<char>('0' + static_cast<int>(u.env));
    id += static_cast<char>('0' + static_cast<int>(u.gen));
    id += static_cast<char>('0' + u.coord_set);
    id += u.matrix ? 'm' : 'i';
  }
  return id;
}

bool ProgramKey::operator==(const ProgramKey& o) const {
  if (lighting != o.lighting || lights != o.lights || positional != o.positional ||
      spot != o.spot || specular != o.specular || color_material != o.color_material ||
      flat != o.flat || fog != o.fog || alpha_test != o.alpha_test || packed != o.packed ||
      unit_count != o.unit_count) {
    return false;
  }
  for (int i = 0; i < unit_count; ++i) {
    const Unit& a = units[i];
    const Unit& b = o.units[i];
    if (a.on != b.on) return false;
    if (a.on && (a.cube != b.cube || a.matrix != b.matrix || a.env != b.env || a.gen != b.gen ||
                 a.coord_set != b.coord_set)) {
      return false;
    }
  }
  return true;
}

bool ProgramKey::UsesNormal() const {
  if (lighting) return true;
  for (int i = 0; i < unit_count; ++i) {
    const TexGen g = units[i].gen;
    if (units[i].on && (g == TexGen::kSphere || g == TexGen::kReflection || g == TexGen::kNormal)) {
      return true;
    }
  }
  return false;
}

bool ProgramKey::UsesColor() const { return !lighting || color_material; }

bool ProgramKey::UsesSet(int set) const {
  for (int i = 0; i < unit_count; ++i) {
    if (units[i].on && units[i].gen == TexGen::kNone && units[i].coord_set == set) return true;
  }
  return false;
}

int ProgramKey::LightCount() const {
  int n = 0;
  for (int i = 0; i < kMaxLights; ++i) {
    if (lights & (1u << i)) n = i + 1;
  }
  return n;
}

ProgramSource WriteProgram(const ProgramKey& k, int glsl_version, int slots) {
  const bool normal = k.UsesNormal();
  // Flat shading takes the provoking vertex's colour where the dialect can; elsewhere the
  // backend gives every corner that vertex's values.
  const std::string color_qualifier = k.flat && HasFlatVaryings(glsl_version) ? "flat " : "";
  const int light_count = k.lighting ? k.LightCount() : 0;
  const bool specular = k.specular && light_count > 0;
  ProgramSource src;

  std::string& vs = src.vertex;
  vs = Prelude(glsl_version, false);
  vs += "IN vec3 a_position;\n";
  if (normal) vs += "IN vec3 a_normal;\n";
  if (k.UsesColor()) vs += "IN vec4 a_color;\n";
  for (int set = 0; set < 2; ++set) {
    if (k.UsesSet(set)) vs += "IN vec2 a_uv" + N(set) + ";\n";
  }
  if (k.packed) vs += "IN float a_slot;\n";
  vs += "uniform mat4 u_projection;\n";
  vs += k.packed ? "uniform vec4 u_slots[" + N(kSlotVectors * slots) + "];\n"
                 : "uniform vec4 u_draw[" + N(kDrawVectors) + "];\n";
  if (k.lighting) vs += "uniform vec4 u_material[2];\n";
  if (light_count > 0) vs += "uniform vec4 u_lights[" + N(kLightVectors * light_count) + "];\n";
  for (int i = 0; i < k.unit_count; ++i) {
    if (k.units[i].on && k.units[i].matrix) vs += "uniform mat4 u_tex_matrix" + N(i) + ";\n";
  }
  vs += color_qualifier + "OUT vec4 v_color;\n";
  // Texture matrices are affine (w stays 1): 2D units pass s and t, cube units s, t and r.
  bool sphere = false;
  for (int i = 0; i < k.unit_count; ++i) {
    if (!k.units[i].on) continue;
    vs += std::string("OUT ") + (k.units[i].cube ? "vec3" : "vec2") + " v_tex" + N(i) + ";\n";
    sphere = sphere || k.units[i].gen == TexGen::kSphere;
  }
  if (k.fog) vs += "OUT float v_fog_depth;\n";
  if (sphere) {
    vs += "vec4 sphere_map(vec3 r) {\n"
          "  float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));\n"
          "  return vec4(r.x / m + 0.5, r.y / m + 0.5, 0.0, 1.0);\n"
          "}\n";
  }
  vs += "void main() {\n";
  if (k.packed) {
    // The slot's rows of an affine modelview; the normal matrix is its inverse transpose, whose
    // rows are the rows' cross products over the determinant (only its sign matters here, as
    // the normal is made unit length).
    vs += "  int s = int(a_slot) * " + N(kSlotVectors) + ";\n"
          "  vec4 r0 = u_slots[s];\n  vec4 r1 = u_slots[s + 1];\n  vec4 r2 = u_slots[s + 2];\n"
          "  vec4 p = vec4(a_position, 1.0);\n"
          "  vec4 eye = vec4(dot(r0, p), dot(r1, p), dot(r2, p), 1.0);\n";
    if (normal) {
      vs += "  vec3 bc = cross(r1.xyz, r2.xyz);\n"
            "  vec3 ca = cross(r2.xyz, r0.xyz);\n"
            "  vec3 ab = cross(r0.xyz, r1.xyz);\n"
            "  vec3 n = normalize(vec3(dot(bc, a_normal), dot(ca, a_normal), dot(ab, a_normal)) *\n"
            "                     sign(dot(r0.xyz, bc)));\n";
    }
  } else {
    vs += "  vec4 eye = mat4(u_draw[0], u_draw[1], u_draw[2], u_draw[3]) * vec4(a_position, 1.0);\n";
    if (normal) {
      vs += "  vec3 n = normalize(mat3(u_draw[4].xyz, u_draw[5].xyz, u_draw[6].xyz) * a_normal);\n";
    }
  }
  vs += "  gl_Position = u_projection * eye;\n";
  if (k.lighting) {
    const std::string material = k.packed ? "u_slots[s + 3]" : "u_draw[" + N(kDrawColor) + "]";
    vs += "  vec4 base = " + (k.color_material ? std::string("a_color") : material) + ";\n";
    vs += "  vec3 lit = u_material[0].rgb * base.rgb;\n";
    if (specular) vs += "  vec3 shine = vec3(0.0);\n  vec3 view_dir = normalize(-eye.xyz);\n";
    for (int i = 0; i < light_count; ++i) {
      const unsigned bit = 1u << i;
      if (k.lights & bit) vs += LightTerm(i, (k.positional & bit) != 0, (k.spot & bit) != 0, specular);
    }
    vs += specular ? "  v_color = clamp(vec4(lit + shine * u_material[0].w, base.a), 0.0, 1.0);\n"
                   : "  v_color = clamp(vec4(lit, base.a), 0.0, 1.0);\n";
  } else {
    vs += "  v_color = a_color;\n";
  }
  for (int i = 0; i < k.unit_count; ++i) {
    const ProgramKey::Unit& u = k.units[i];
    if (!u.on) continue;
    const std::string tc = TexCoord(u);
    vs += "  v_tex" + N(i) + " = " + (u.matrix ? "(u_tex_matrix" + N(i) + " * " + tc + ")" : tc) +
          (u.cube ? ".xyz" : ".xy") + ";\n";
  }
  if (k.fog) vs += "  v_fog_depth = abs(eye.z);\n";
  vs += "}\n";

  std::string& fs = src.fragment;
  fs = Prelude(glsl_version, true);
  fs += color_qualifier + "IN vec4 v_color;\n";
  for (int i = 0; i < k.unit_count; ++i) {
    if (!k.units[i].on) continue;
    fs += std::string("IN ") + (k.units[i].cube ? "vec3" : "vec2") + " v_tex" + N(i) + ";\n";
    fs += std::string("uniform ") + (k.units[i].cube ? "samplerCube" : "sampler2D") + " u_tex" + N(i) + ";\n";
  }
  if (k.alpha_test) fs += "uniform float u_alpha_ref;\n";
  if (k.fog) fs += "IN float v_fog_depth;\nuniform vec3 u_fog_color;\nuniform vec2 u_fog_range;\n";
  fs += "void main() {\n  vec4 c = v_color;\n";
  for (int i = 0; i < k.unit_count; ++i) {
    const ProgramKey::Unit& u = k.units[i];
    if (!u.on) continue;
    fs += "  {\n";
    fs += std::string("    vec4 t = ") + (u.cube ? "TEXCUBE" : "TEX2D") + "(u_tex" + N(i) + ", v_tex" + N(i) + ");\n";
    fs += Environment(u.env) + "  }\n";
  }
  if (k.alpha_test) fs += "  if (c.a < u_alpha_ref) discard;\n";
  if (k.fog) {
    fs += "  float f = clamp((u_fog_range.y - v_fog_depth) / (u_fog_range.y - u_fog_range.x), 0.0, 1.0);\n"
          "  c.rgb = mix(u_fog_color, c.rgb, f);\n";
  }
  fs += "  FRAG = c;\n}\n";
  return src;
}

ProgramSource WriteAccumProgram(int glsl_version) {
  ProgramSource src;
  src.vertex = Prelude(glsl_version, false) +
               "IN vec3 a_position;\nOUT vec2 v_uv;\n"
               "void main() {\n  v_uv = a_position.xy * 0.5 + 0.5;\n"
               "  gl_Position = vec4(a_position.xy, 0.0, 1.0);\n}\n";
  src.fragment = Prelude(glsl_version, true) +
                 "IN vec2 v_uv;\nuniform sampler2D u_tex0;\nuniform float u_weight;\n"
                 "void main() {\n  FRAG = TEX2D(u_tex0, v_uv) * u_weight;\n}\n";
  return src;
}

}  // namespace detail
}  // namespace gfx
