// The draw of one mesh (TMesh::Update) through the camera whose view matrix is current: per
// surface, the entity brush merged with the surface brush becomes blend, effect, material and
// texture state, and the surface's triangles go to OpenGL in one glDrawElements call, from
// client arrays or, for surfaces of 250 triangles and more, from buffer objects.
//
// Every OpenGL state the draw sets is written out in DrawSurface, in the order it is set.
//
// Safety: a surface is drawn only when every index its triangles name lies inside every array
// (or buffer) the draw reads, so triangles left naming removed vertices (ClearSurface(1, 0))
// are not drawn; a texture without frames (freed) leaves its slot untextured, and a frame
// number outside the texture's frames is clamped.
#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/texture.h"

namespace {

// Surfaces with at least this many triangles are drawn from buffer objects.
constexpr int kBufferedTris = 250;

// The entity brush and the surface brush merged for one surface.
struct MergedBrush {
  float red, green, blue, alpha, shine;
  int blend, fx;
};

MergedBrush MergeBrushes(const TBrush& e, const TBrush& b, float fade_alpha) {
  MergedBrush m;
  m.red = e.red * b.red;
  m.green = e.green * b.green;
  m.blue = e.blue * b.blue;
  m.alpha = e.alpha * b.alpha - fade_alpha;
  if (b.shine == 0) {
    m.shine = e.shine;
  } else if (e.shine == 0) {
    m.shine = b.shine;
  } else {
    m.shine = e.shine * b.shine;
  }
  m.blend = e.blend != 0 ? e.blend : b.blend;
  m.fx = e.fx | b.fx;
  return m;
}

// One texture slot as drawn: the texture (from the entity brush when it has one there, else
// from the surface brush) and the frame, or none for an untextured slot.
struct DrawSlot {
  TTexture* tex = nullptr;
  int frame = 0;
};

// Fills slots 0 .. n - 1 and returns n, the larger of the two brushes' slot counts.
int CollectSlots(const TBrush& e, const TBrush& b, DrawSlot (&slots)[TBrush::kSlots]) {
  const int n = std::clamp(std::max(e.no_texs, b.no_texs), 0, TBrush::kSlots);
  for (int i = 0; i < n; ++i) {
    TTexture* tex = e.tex[i] ? e.tex[i].get() : b.tex[i].get();
    const int frame = e.tex[i] ? e.tex_frame : b.tex_frame;
    slots[i] = DrawSlot{};
    if (tex == nullptr || tex->gltex.empty()) continue;  // a freed texture has no frames
    slots[i].tex = tex;
    slots[i].frame = std::clamp(frame, 0, static_cast<int>(tex->gltex.size()) - 1);
  }
  return n;
}

// True when a buffer no longer holds as many elements as its array: the array grew (or shrank)
// without its bit in reset_vbo being set.
bool BuffersOutOfDate(const TSurface& s) {
  const int held[6] = {
      TSurface::Held(s.vert_coords.size(), 3, s.no_verts),
      TSurface::Held(s.vert_tex_coords0.size(), 2, s.no_verts),
      TSurface::Held(s.vert_tex_coords1.size(), 2, s.no_verts),
      TSurface::Held(s.vert_norm.size(), 3, s.no_verts),
      TSurface::Held(s.vert_col.size(), 4, s.no_verts),
      TSurface::Held(s.tris.size(), 3, s.no_tris),
  };
  for (int i = 0; i < 6; ++i) {
    if (held[i] != s.vbo_count[i]) return true;
  }
  return false;
}

// Uploads what changed since the last upload, and everything on the first.
void PrepareBuffers(TSurface& s) {
  if (s.reset_vbo != 0) {
    s.UpdateVBO();
  } else if (s.vbo_id[0] == 0) {
    s.reset_vbo = -1;
    s.UpdateVBO();
  } else if (BuffersOutOfDate(s)) {
    s.UpdateVBO();
  }
}

// What one surface draw reads: the surface, the surface whose coordinates are drawn (its
// animated partner while the mesh is posed), and whether buffer objects are used.
struct SurfaceDraw {
  TSurface* surf;
  TSurface* coords;
  bool vbo;
};

// The number of vertices every array (or buffer) the draw reads really holds, and the number
// of triangles it can draw; the surface is drawn only when no index reaches past the first.
bool IndicesInRange(const SurfaceDraw& d, const DrawSlot* slots, int n, int& tri_count) {
  const TSurface& s = *d.surf;
  bool set_used[2] = {false, false};
  for (int i = 0; i < n; ++i) {
    if (slots[i].tex) set_used[slots[i].tex->coords == 0 ? 0 : 1] = true;
  }
  int verts = s.no_verts;
  if (d.vbo) {
    verts = std::min({verts, d.coords->vbo_count[0], s.vbo_count[3], s.vbo_count[4]});
    if (set_used[0]) verts = std::min(verts, s.vbo_count[1]);
    if (set_used[1]) verts = std::min(verts, s.vbo_count[2]);
    tri_count = std::min(s.vbo_count[5], TSurface::Held(s.tris.size(), 3, s.no_tris));
  } else {
    verts = std::min({verts, static_cast<int>(d.coords->vert_coords.size() / 3),
                      static_cast<int>(s.vert_norm.size() / 3),
                      static_cast<int>(s.vert_col.size() / 4)});
    if (set_used[0]) verts = std::min(verts, static_cast<int>(s.vert_tex_coords0.size() / 2));
    if (set_used[1]) verts = std::min(verts, static_cast<int>(s.vert_tex_coords1.size() / 2));
    tri_count = TSurface::Held(s.tris.size(), 3, s.no_tris);
  }
  const std::uint16_t* idx = s.tris.data();
  const std::uint16_t* end = idx + static_cast<std::size_t>(tri_count) * 3;
  int max_index = -1;
  for (; idx != end; ++idx) max_index = std::max(max_index, static_cast<int>(*idx));
  return max_index < verts;
}

// A vertex-array pointer: an offset into the bound buffer object, or client memory.
const void* ArrayPointer(bool vbo, const std::vector<float>& array) {
  return vbo ? nullptr : static_cast<const void*>(array.data());
}

void BindArrayBuffer(bool vbo, unsigned name) {
  if (vbo) glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
}

void SetBlendFunction(int blend) {
  switch (blend) {
    case 0:
    case 1:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case 2:  // multiply
      glBlendFunc(GL_DST_COLOR, GL_ZERO);
      break;
    case 3:  // add
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    default:  // unknown blend: the previous function stays
      break;
  }
}

void SetTextureEnvironment(int blend) {
  switch (blend) {
    case 0:
    case 1:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      break;
    case 2:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      break;
    case 3:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
      break;
    case 4:  // dot-3 bump mapping; the scale a modulate-2x slot left on the unit is reset
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB_EXT);
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
      break;
    case 5:  // modulate 2x
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
      break;
    default:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      break;
  }
}

// Binds one texture to unit i with its flags, environment, coordinate array and matrix.
void BindTextureSlot(int i, const DrawSlot& slot, const SurfaceDraw& d) {
  const TTexture& tex = *slot.tex;
  const TSurface& s = *d.surf;
  const int flags = tex.flags;
  const GLuint name = tex.gltex[static_cast<std::size_t>(slot.frame)];
  const bool cube = (flags & kTexCubeMap) != 0;

  glActiveTextureARB(GL_TEXTURE0_ARB + i);
  glClientActiveTextureARB(GL_TEXTURE0_ARB + i);
  // A cube map's name is bound to the cube-map target only: binding it to the 2D target would
  // fail and leave the filter and wrap settings below on another texture.
  const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  if (!cube) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
  }

  if ((flags & kTexMasked) != 0) {
    glEnable(GL_ALPHA_TEST);  // function GL_GEQUAL 0.5, set at start-up
  } else {
    glDisable(GL_ALPHA_TEST);
  }
  if ((flags & kTexMipmapped) != 0) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  glTexParameteri(target, GL_TEXTURE_WRAP_S, (flags & kTexClampU) != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, (flags & kTexClampV) != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  if ((flags & kTexSphereMap) != 0) {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
  } else if (!cube) {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
  }
  if (cube) {
    glEnable(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    const GLenum mode = tex.cube_mode == 1 ? GL_REFLECTION_MAP : tex.cube_mode == 2 ? GL_NORMAL_MAP : 0;
    if (mode != 0) {  // other modes leave the generation mode as it was
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
    }
  } else {
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_R);
  }

  SetTextureEnvironment(tex.blend);

  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  if (tex.coords == 0) {
    BindArrayBuffer(d.vbo, s.vbo_id[1]);
    glTexCoordPointer(2, GL_FLOAT, 0, ArrayPointer(d.vbo, s.vert_tex_coords0));
  } else {
    BindArrayBuffer(d.vbo, s.vbo_id[2]);
    glTexCoordPointer(2, GL_FLOAT, 0, ArrayPointer(d.vbo, s.vert_tex_coords1));
  }

  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  if (tex.u_pos != 0 || tex.v_pos != 0) glTranslatef(tex.u_pos, tex.v_pos, 0);
  if (tex.angle != 0) glRotatef(tex.angle, 0, 0, 1);
  if (tex.u_scale != 0 || tex.v_scale != 0) glScalef(tex.u_scale, tex.v_scale, 1);
  if ((flags & kTexSphereMap) != 0) glScalef(1, -1, -1);
  if (cube) {
    // The transpose of the view's rotation turns eye-space reflection vectors into world
    // directions, so the cube map stays fixed in the world as the camera turns.
    GLfloat view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    GLfloat inverse_rotation[16] = {};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) inverse_rotation[c * 4 + r] = view[r * 4 + c];
    }
    inverse_rotation[15] = 1;
    glScalef(1, -1, -1);
    glMultMatrixf(inverse_rotation);
  }
  glMatrixMode(GL_MODELVIEW);
}

// Undoes BindTextureSlot on units 0 .. n - 1 and leaves unit 0 active. Each unit's coordinate
// array is switched off, so no later draw reads through a pointer left from this surface.
void UnbindTextureSlots(int n) {
  for (int i = 0; i < n; ++i) {
    glActiveTextureARB(GL_TEXTURE0_ARB + i);
    glClientActiveTextureARB(GL_TEXTURE0_ARB + i);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glMatrixMode(GL_MODELVIEW);
  if (n > 0) {
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
}

// The whole state of one surface draw, in the order it is set.
void DrawSurface(TMesh& mesh, const SurfaceDraw& d, bool fog_was_on) {
  const TSurface& s = *d.surf;
  static const TBrush kDefaultBrush;
  const TBrush& e = mesh.brush ? *mesh.brush : kDefaultBrush;
  const TBrush& b = s.brush ? *s.brush : kDefaultBrush;
  const MergedBrush m = MergeBrushes(e, b, mesh.fade_alpha);
  DrawSlot slots[TBrush::kSlots];
  const int n = CollectSlots(e, b, slots);
  int tri_count = 0;
  if (!IndicesInRange(d, slots, n, tri_count) || tri_count == 0) return;

  // Blending: transparent surfaces are blended and leave the depth buffer alone.
  if (s.alpha_enable == 1) {
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  SetBlendFunction(m.blend);

  // Effects.
  const float ambient[4] = {
      (m.fx & kFxFullBright) != 0 ? 1.0f : g_world.ambient_red,
      (m.fx & kFxFullBright) != 0 ? 1.0f : g_world.ambient_green,
      (m.fx & kFxFullBright) != 0 ? 1.0f : g_world.ambient_blue,
      1.0f,
  };
  if ((m.fx & kFxVertexColors) != 0) {
    glEnable(GL_COLOR_MATERIAL);
  } else {
    glDisable(GL_COLOR_MATERIAL);
  }
  glShadeModel((m.fx & kFxFlatShaded) != 0 ? GL_FLAT : GL_SMOOTH);
  if ((m.fx & kFxNoFog) != 0) {
    glDisable(GL_FOG);
  } else if (fog_was_on) {
    glEnable(GL_FOG);  // a no-fog surface earlier in this mesh does not take fog from this one
  }
  if ((m.fx & kFxDoubleSided) != 0) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
  }

  // Vertex data.
  if (d.vbo) {
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, d.coords->vbo_id[0]);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, s.vbo_id[5]);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, s.vbo_id[3]);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, s.vbo_id[4]);
    glColorPointer(4, GL_FLOAT, 0, nullptr);
  } else {
    if (g_world.use_vbo) {  // without the extension there is nothing to unbind
      glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
      glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
    glVertexPointer(3, GL_FLOAT, 0, d.coords->vert_coords.data());
    glColorPointer(4, GL_FLOAT, 0, s.vert_col.data());
    glNormalPointer(GL_FLOAT, 0, s.vert_norm.data());
  }

  // Lighting and material.
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const float color[4] = {m.red, m.green, m.blue, m.alpha};
  const float specular[4] = {m.shine, m.shine, m.shine, m.shine};
  glMaterialfv(GL_FRONT, GL_AMBIENT, color);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, color);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 100.0f);

  // Textures.
  for (int i = 0; i < n; ++i) {
    if (slots[i].tex) BindTextureSlot(i, slots[i], d);
  }

  // Geometry: a sprite is drawn with the matrix that turns it to the camera.
  glPushMatrix();
  glMultMatrixf(mesh.AsSprite() ? mesh.mat_sp.Data() : mesh.mat.Data());
  glDrawElements(GL_TRIANGLES, tri_count * 3, GL_UNSIGNED_SHORT, d.vbo ? nullptr : s.tris.data());
  glPopMatrix();

  UnbindTextureSlots(n);
}

}  // namespace

int TMesh::Update() {
  const bool fog_was_on = glIsEnabled(GL_FOG) == GL_TRUE;
  glDisable(GL_ALPHA_TEST);
  if (order != 0) {  // ordered meshes draw over everything and leave no depth
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }

  // Opaque surfaces first; an animated partner moves with its surface. stable_sort keeps
  // surf_list order within each group.
  struct Pair {
    TSurface* surf;
    TSurface* anim;
  };
  std::vector<Pair> pairs;
  pairs.reserve(surf_list->size());
  for (std::size_t i = 0; i < surf_list->size(); ++i) {
    TSurface* anim_surf = i < anim_surf_list.size() ? anim_surf_list[i].get() : nullptr;
    if ((*surf_list)[i]) pairs.push_back(Pair{(*surf_list)[i].get(), anim_surf});
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
    return a.surf->alpha_enable < b.surf->alpha_enable;
  });

  bool buffers_bound = false;
  for (const Pair& p : pairs) {
    TSurface& s = *p.surf;
    TSurface* partner = anim != 0 ? p.anim : nullptr;
    // The partner holds coordinates only (no triangles), so the surface decides for both.
    const bool vbo = s.no_tris >= kBufferedTris && g_world.use_vbo == 1;
    if (!vbo) {
      // The names are dropped with the buffers, so a surface that grows back to the threshold
      // gets new buffers and a full upload.
      if (s.vbo_id[0] != 0) s.FreeVBO();
      if (partner && partner->vbo_id[0] != 0) partner->FreeVBO();
    } else {
      PrepareBuffers(s);
      if (partner) PrepareBuffers(*partner);
    }
    TSurface* coords = (anim_render != 0 && partner) ? partner : &s;
    DrawSurface(*this, SurfaceDraw{&s, coords, vbo}, fog_was_on);
    buffers_bound = buffers_bound || vbo;
  }
  if (buffers_bound) {
    // Client-array drawing elsewhere (2D text, other modules) must not read through a bound
    // buffer.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  }

  if (fog_was_on) glEnable(GL_FOG);
  return 0;
}
