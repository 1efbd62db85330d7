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

bool UsesNormal(const ProgramKey& k) {
  if (k.lighting) return true;
  for (int i = 0; i < k.unit_count; ++i) {
    const TexGen g = k.units[i].gen;
    if (k.units[i].on && (g == TexGen::kSphere || g == TexGen::kReflection || g == TexGen::kNormal)) {
      return true;
    }
  }
  return false;
}

// One light's diffuse and specular terms, added to lit and spec; a directional light has no
// attenuation, and only a light with a cone has its cone test.
std::string LightTerm(int i, bool positional, bool spot) {
  const std::string n = "[" + N(i) + "]";
  std::string t = "  {\n";
  if (positional) {
    t += "    vec3 d = u_light_position" + n + ".xyz / u_light_position" + n + ".w - eye.xyz;\n"
         "    float dist = length(d);\n"
         "    vec3 L = d / dist;\n"
         "    float att = 1.0 / (u_light_attenuation" + n + ".x + u_light_attenuation" + n + ".y * dist);\n";
  } else {
    t += "    vec3 L = normalize(u_light_position" + n + ".xyz);\n"
         "    float att = 1.0;\n";
  }
  if (spot) {
    t += "    float sd = dot(-L, normalize(u_light_spot" + n + ".xyz));\n"
         "    float e = u_light_exponent" + n + ";\n"
         "    att *= sd < u_light_spot" + n + ".w ? 0.0 : (e == 0.0 ? 1.0 : pow(sd, e));\n";
  }
  t += "    float ndl = dot(n, L);\n"
       "    if (ndl > 0.0) {\n"
       "      lit += att * ndl * u_light_diffuse" + n + " * base.rgb;\n"
       "      float ndh = max(dot(n, normalize(L + view_dir)), 0.0);\n"
       "      spec += att * pow(ndh, u_specular.y) * u_light_specular" + n + " * u_specular.x;\n"
       "    }\n"
       "  }\n";
  return t;
}

std::string TexCoord(const ProgramKey::Unit& u) {
  const std::string set = u.coord_set == 0 ? "a_uv0" : "a_uv1";
  switch (u.gen) {
    case TexGen::kSphere:
      return "    vec3 r = reflect(normalize(eye.xyz), n);\n"
             "    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));\n"
             "    tc = vec4(r.x / m + 0.5, r.y / m + 0.5, 0.0, 1.0);\n";
    case TexGen::kReflection:
      return "    tc = vec4(reflect(normalize(eye.xyz), n), 1.0);\n";
    case TexGen::kNormal:
      return "    tc = vec4(n, 1.0);\n";
    case TexGen::kKeep:  // eye linear with the start planes: s = x, t = y in eye space
      return "    tc = vec4(eye.x, eye.y, 0.0, 1.0);\n";
    case TexGen::kNone:
      break;
  }
  return "    tc = vec4(" + set + ", 0.0, 1.0);\n";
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
  id += color_material ? 'C' : '-';
  id += flat ? 'F' : '-';
  id += fog ? 'G' : '-';
  id += alpha_test ? 'A' : '-';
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
  }
  return id;
}

bool ProgramKey::operator==(const ProgramKey& o) const {
  if (lighting != o.lighting || lights != o.lights || positional != o.positional ||
      spot != o.spot || color_material != o.color_material ||
      flat != o.flat || fog != o.fog || alpha_test != o.alpha_test || unit_count != o.unit_count) {
    return false;
  }
  for (int i = 0; i < unit_count; ++i) {
    const Unit& a = units[i];
    const Unit& b = o.units[i];
    if (a.on != b.on) return false;
    if (a.on && (a.cube != b.cube || a.env != b.env || a.gen != b.gen || a.coord_set != b.coord_set)) {
      return false;
    }
  }
  return true;
}

ProgramSource WriteProgram(const ProgramKey& k, int glsl_version) {
  const bool normal = UsesNormal(k);
  // Flat shading takes the provoking vertex's colour where the dialect can; elsewhere the
  // backend gives every corner that vertex's values.
  const std::string color_qualifier = k.flat && HasFlatVaryings(glsl_version) ? "flat " : "";
  ProgramSource src;

  std::string& vs = src.vertex;
  vs = Prelude(glsl_version, false);
  vs += "IN vec3 a_position;\nIN vec4 a_color;\n";
  if (normal) vs += "IN vec3 a_normal;\n";
  vs += "IN vec2 a_uv0;\nIN vec2 a_uv1;\n";
  vs += "uniform mat4 u_projection;\nuniform mat4 u_modelview;\n";
  if (normal) vs += "uniform mat3 u_normal_matrix;\n";
  if (k.lighting) {
    vs += "uniform vec4 u_material;\nuniform vec3 u_ambient;\nuniform vec2 u_specular;\n";
    if (k.lights != 0) {
      vs += "uniform vec4 u_light_position[8];\nuniform vec3 u_light_diffuse[8];\n"
            "uniform vec3 u_light_specular[8];\nuniform vec2 u_light_attenuation[8];\n"
            "uniform vec4 u_light_spot[8];\nuniform float u_light_exponent[8];\n";
    }
  }
  if (k.unit_count > 0) vs += "uniform mat4 u_tex_matrix[" + N(k.unit_count) + "];\n";
  vs += color_qualifier + "OUT vec4 v_color;\n";
  // Texture matrices are affine (w stays 1): 2D units pass s and t, cube units s, t and r.
  for (int i = 0; i < k.unit_count; ++i) {
    if (k.units[i].on) vs += std::string("OUT ") + (k.units[i].cube ? "vec3" : "vec2") + " v_tex" + N(i) + ";\n";
  }
  if (k.fog) vs += "OUT float v_fog_depth;\n";
  vs += "void main() {\n";
  vs += "  vec4 eye = u_modelview * vec4(a_position, 1.0);\n";
  vs += "  gl_Position = u_projection * eye;\n";
  if (normal) vs += "  vec3 n = normalize(u_normal_matrix * a_normal);\n";
  if (k.lighting) {
    vs += k.color_material ? "  vec4 base = a_color;\n" : "  vec4 base = u_material;\n";
    vs += "  vec3 lit = u_ambient * base.rgb;\n  vec3 spec = vec3(0.0);\n";
    if (k.lights != 0) vs += "  vec3 view_dir = normalize(-eye.xyz);\n";
    for (int i = 0; i < kMaxLights; ++i) {
      const unsigned bit = 1u << i;
      if (k.lights & bit) vs += LightTerm(i, (k.positional & bit) != 0, (k.spot & bit) != 0);
    }
    vs += "  v_color = clamp(vec4(lit + spec, base.a), 0.0, 1.0);\n";
  } else {
    vs += "  v_color = a_color;\n";
  }
  for (int i = 0; i < k.unit_count; ++i) {
    if (!k.units[i].on) continue;
    vs += "  {\n    vec4 tc;\n" + TexCoord(k.units[i]);
    vs += "    v_tex" + N(i) + " = (u_tex_matrix[" + N(i) + "] * tc)." + (k.units[i].cube ? "xyz" : "xy") +
          ";\n  }\n";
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
