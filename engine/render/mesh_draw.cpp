// The draw of one mesh (TMesh::Update) through the camera being rendered: per surface, the
// entity brush merged with the surface brush becomes the device's state block, material and
// texture units, and the surface's triangles go to the render device in one draw, from memory
// or, for surfaces of 250 triangles and more, from buffer objects.
//
// Everything a surface draw sets is written out in DrawSurface (its arrays) and BrushState (the
// state block, material and texture units, shared with the terrain's draw), in the order set.
//
// Safety: a surface is drawn only when every index its triangles name lies inside every array
// (or buffer) the draw reads, so triangles left naming removed vertices (ClearSurface(1, 0))
// are not drawn; a texture without frames (freed) leaves its slot untextured, and a frame
// number outside the texture's frames is clamped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/texture.h"
#include "engine/render/mesh_draw.h"
#include "platform/device/view_math.h"
#include "platform/device/device.h"

namespace {

// Surfaces with at least this many triangles are drawn from buffer objects; where the device
// would upload arrays from memory at every draw (the shader backend), every surface is.
constexpr int kBufferedTris = 250;

int BufferedTris() { return gfx::GetCaps().client_arrays ? kBufferedTris : 1; }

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
bool IndicesInRange(const SurfaceDraw& d, const DrawSlot* slots, int n, int& tri_count,
                    int& vert_count) {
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
  vert_count = verts;
  return max_index < verts;
}

// Blend modes 0 to 3 choose the blend function; any other value leaves the previous one.
void SetBlendFunction(int blend, gfx::State& state) {
  using gfx::BlendFactor;
  switch (blend) {
    case 0:
    case 1:
      state.src = BlendFactor::kSrcAlpha;
      state.dst = BlendFactor::kOneMinusSrcAlpha;
      break;
    case 2:  // multiply
      state.src = BlendFactor::kDstColor;
      state.dst = BlendFactor::kZero;
      break;
    case 3:  // add
      state.src = BlendFactor::kSrcAlpha;
      state.dst = BlendFactor::kOne;
      break;
    default:
      break;
  }
}

gfx::TexEnv TextureEnvironment(int blend) {
  switch (blend) {
    case 0:
    case 1:
      return gfx::TexEnv::kReplace;
    case 3:
      return gfx::TexEnv::kAdd;
    case 4:  // dot-3 bump mapping
      return gfx::TexEnv::kDot3;
    case 5:
      return gfx::TexEnv::kModulate2x;
    default:  // 2 and unknown modes
      return gfx::TexEnv::kModulate;
  }
}

// The texture matrix of a slot: translate by the position, turn by the angle, scale, and for
// generated coordinates the flips (and, for cube maps, the view's inverse rotation, which turns
// eye-space reflection vectors into world directions so the cube map stays fixed in the world
// as the camera turns).
view_math::Mat4 TextureMatrix(const TTexture& tex) {
  view_math::Mat4 m;
  if (tex.u_pos != 0 || tex.v_pos != 0) view_math::Translate(m, tex.u_pos, tex.v_pos, 0);
  if (tex.angle != 0) view_math::RotateZ(m, tex.angle);
  if (tex.u_scale != 0 || tex.v_scale != 0) view_math::Scale(m, tex.u_scale, tex.v_scale, 1);
  if ((tex.flags & kTexSphereMap) != 0) view_math::Scale(m, 1, -1, -1);
  if ((tex.flags & kTexCubeMap) != 0) {
    view_math::Scale(m, 1, -1, -1);
    const view_math::Mat4 inverse_rotation = view_math::RotationTranspose(g_world.camera_view);
    m = view_math::Multiply(m.m, inverse_rotation.m);
  }
  return m;
}

// One texture slot as a device unit: the texture's frame, flags, environment, coordinate set
// and matrix.
gfx::TextureUnit UnitOf(const DrawSlot& slot) {
  const TTexture& tex = *slot.tex;
  const int flags = tex.flags;
  gfx::TextureUnit u;
  u.texture = tex.gltex[static_cast<std::size_t>(slot.frame)];
  u.cube = (flags & kTexCubeMap) != 0;
  u.mipmapped = (flags & kTexMipmapped) != 0;
  u.clamp_u = (flags & kTexClampU) != 0;
  u.clamp_v = (flags & kTexClampV) != 0;
  u.env = TextureEnvironment(tex.blend);
  u.coord_set = tex.coords == 0 ? 0 : 1;
  if (u.cube) {
    // Cube modes other than 1 and 2 leave the generation mode as it was.
    u.gen = tex.cube_mode == 1   ? gfx::TexGen::kReflection
            : tex.cube_mode == 2 ? gfx::TexGen::kNormal
                                 : gfx::TexGen::kKeep;
  } else if ((flags & kTexSphereMap) != 0) {
    u.gen = gfx::TexGen::kSphere;
  }
  const view_math::Mat4 m = TextureMatrix(tex);
  std::copy(m.m, m.m + 16, u.matrix);
  return u;
}

// The surface's own part of a draw: its arrays (or buffers) and triangles.
void DrawSurface(TMesh& mesh, const SurfaceDraw& d, bool& alpha_test) {
  const TSurface& s = *d.surf;
  static const TBrush kDefaultBrush;
  const BrushDraw brushes = CollectBrushes(mesh, s.brush ? *s.brush : kDefaultBrush);
  int tri_count = 0, vert_count = 0;
  if (!IndicesInRange(d, brushes.slots, brushes.n, tri_count, vert_count) || tri_count == 0) {
    return;
  }

  gfx::MeshDraw draw;
  // Vertex data.
  draw.position = StreamOf(d.vbo, d.coords->vbo_id[0], d.coords->vert_coords);
  draw.normal = StreamOf(d.vbo, s.vbo_id[3], s.vert_norm);
  draw.color = StreamOf(d.vbo, s.vbo_id[4], s.vert_col);
  draw.uv[0] = StreamOf(d.vbo, s.vbo_id[1], s.vert_tex_coords0);
  draw.uv[1] = StreamOf(d.vbo, s.vbo_id[2], s.vert_tex_coords1);
  if (d.vbo) draw.index_buffer = s.vbo_id[5];
  draw.indices = s.tris.data();
  draw.index_count = tri_count * 3;
  draw.vertex_count = vert_count;

  gfx::SetState(BrushState(mesh, brushes, s.alpha_enable == 1, alpha_test, draw));
  // Geometry: a sprite is drawn with the matrix that turns it to the camera.
  draw.model = mesh.AsSprite() ? mesh.mat_sp.Data() : mesh.mat.Data();
  gfx::DrawMesh(draw);
}

}  // namespace

gfx::Stream StreamOf(bool vbo, unsigned buffer, const std::vector<float>& array) {
  gfx::Stream stream;
  if (vbo) stream.buffer = buffer;
  stream.data = array.empty() ? nullptr : array.data();
  return stream;
}

BrushDraw CollectBrushes(const TMesh& mesh, const TBrush& surface_brush) {
  static const TBrush kDefaultBrush;
  const TBrush& e = mesh.brush ? *mesh.brush : kDefaultBrush;
  BrushDraw out;
  out.merged = MergeBrushes(e, surface_brush, mesh.fade_alpha);
  out.n = CollectSlots(e, surface_brush, out.slots);
  return out;
}

// The whole state of one draw, in the order it is set.
gfx::State BrushState(const TMesh& mesh, const BrushDraw& brushes, bool blended,
                      bool& alpha_test, gfx::MeshDraw& draw) {
  const MergedBrush& m = brushes.merged;
  gfx::State state = gfx::CurrentState();
  std::uint32_t bits = state.bits & ~(gfx::kBlend | gfx::kDepthTest | gfx::kDepthWrite |
                                      gfx::kCullBack | gfx::kColorMaterial | gfx::kFlatShade |
                                      gfx::kFog | gfx::kAlphaTest | gfx::kWireframe);
  bits |= gfx::kLighting | gfx::kScissor;
  // Ordered meshes draw over everything: no depth test.
  if (mesh.order == 0) bits |= gfx::kDepthTest;
  // Blending: transparent surfaces are blended and leave the depth buffer alone.
  bits |= blended ? gfx::kBlend : gfx::kDepthWrite;
  SetBlendFunction(m.blend, state);

  // Effects. A no-fog surface leaves the camera's fog to the next one.
  if ((m.fx & kFxVertexColors) != 0) bits |= gfx::kColorMaterial;
  if ((m.fx & kFxFlatShaded) != 0) bits |= gfx::kFlatShade;
  if ((m.fx & kFxNoFog) == 0 && g_world.camera_fog) bits |= gfx::kFog;
  if ((m.fx & kFxDoubleSided) == 0) bits |= gfx::kCullBack;
  if (g_world.wireframe) bits |= gfx::kWireframe;

  // Lighting and material: full bright lights with a white ambient colour.
  const bool full_bright = (m.fx & kFxFullBright) != 0;
  draw.material.ambient_light[0] = full_bright ? 1.0f : g_world.ambient_red;
  draw.material.ambient_light[1] = full_bright ? 1.0f : g_world.ambient_green;
  draw.material.ambient_light[2] = full_bright ? 1.0f : g_world.ambient_blue;
  draw.material.color[0] = m.red;
  draw.material.color[1] = m.green;
  draw.material.color[2] = m.blue;
  draw.material.color[3] = m.alpha;
  draw.material.specular = m.shine;
  draw.material.shininess = 100.0f;

  // Textures: a masked texture switches the alpha test on (reference 0.5), any other off.
  draw.unit_count = brushes.n;
  for (int i = 0; i < brushes.n; ++i) {
    if (!brushes.slots[i].tex) continue;
    draw.units[i] = UnitOf(brushes.slots[i]);
    alpha_test = (brushes.slots[i].tex->flags & kTexMasked) != 0;
  }
  if (alpha_test) bits |= gfx::kAlphaTest;
  state.bits = bits;
  state.alpha_ref = 0.5f;
  return state;
}

int TMesh::Update() {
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

  bool alpha_test = false;  // off at the start of each mesh
  for (const Pair& p : pairs) {
    TSurface& s = *p.surf;
    TSurface* partner = anim != 0 ? p.anim : nullptr;
    // The partner holds coordinates only (no triangles), so the surface decides for both.
    const bool vbo = s.no_tris >= BufferedTris() && g_world.use_vbo == 1;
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
    DrawSurface(*this, SurfaceDraw{&s, coords, vbo}, alpha_test);
  }
  return 0;
}
