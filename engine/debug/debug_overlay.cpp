// The debug overlay (TDebugOverlay::DebugOverlay) and the entity under the mouse pointer.
//
// Everything is drawn after the frame's cameras, in window pixels with a projection of its
// own, through the device's user draws: the lines of the 3D shapes are the camera's projection
// of their ends (clipped at its near plane), drawn as thin quads, so they look the same on
// every backend. The device's state block is put back as it was.
#include "engine/debug/debug_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/collision/colcore.h"
#include "engine/core/world.h"
#include "engine/debug/debug_text.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"
#include "engine/terrain/terrain.h"
#include "engine/terrain/terrain_grid.h"
#include "platform/device/device.h"
#include "platform/device/view_math.h"
#include "platform/draw2d.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

constexpr int kHistory = static_cast<int>(sizeof g_world.overlay_frame_ms / sizeof(float));
constexpr float kGraphMs = 50;  // the graph's full height
constexpr float kMargin = 8, kLine = 1.5f;

// A value shown with two decimals: one that rounds to zero is 0 (never "-0.00").
double Shown(double v) { return std::fabs(v) < 0.005 ? 0.0 : v; }

// A count with thin spaces in the thousands: 83 556.
std::string Count(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

double Megabytes(long long bytes) { return static_cast<double>(bytes) / (1 << 20); }

std::string NameOf(const TEntity* e) {
  return (e->name.empty() ? std::string("(no name)") : "\"" + e->name + "\"") + " " + e->class_name;
}

const char* PickModeName(int mode) {
  switch (mode) {
    case 1:
      return "sphere";
    case 2:
      return "polygons";
    case 3:
      return "box";
    default:
      return "?";
  }
}

// What the overlay draws: triangles in window pixels (y down), two a quad.
struct Canvas {
  std::vector<gfx::UserVertex> vertices;

  // The quad a, b, d, e (in order round it).
  void Quad(const float (&x)[4], const float (&y)[4], const float (&c)[4]) {
    for (int k : {0, 1, 2, 0, 2, 3})
      vertices.push_back({x[k], y[k], 0, c[0], c[1], c[2], c[3], 0, 0});
  }
  void Rect(float x, float y, float w, float h, const float (&c)[4]) {
    Quad({x, x, x + w, x + w}, {y, y + h, y + h, y}, c);
  }
  // A line kLine pixels wide.
  void Line(float x0, float y0, float x1, float y1, const float (&c)[4]) {
    const float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0)) return;
    const float nx = -dy / len * kLine * 0.5f, ny = dx / len * kLine * 0.5f;
    Quad({x0 + nx, x0 - nx, x1 - nx, x1 + nx}, {y0 + ny, y0 - ny, y1 - ny, y1 + ny}, c);
  }
};

// The camera's last view: world points (engine space) to window pixels, clipped at its near
// plane.
class View {
 public:
  explicit View(const TCamera& camera) : c_(camera) {}

  void Segment(Canvas& canvas, const ColVec& a, const ColVec& b, const float (&colour)[4]) const {
    double ea[4], eb[4];
    Eye(a, ea);
    Eye(b, eb);
    // Eye space looks along -z; keep the part in front of the near plane.
    const double z_near = -c_.range_near;
    if (ea[2] > z_near && eb[2] > z_near) return;
    if (ea[2] > z_near || eb[2] > z_near) {
      double* behind = ea[2] > z_near ? ea : eb;
      const double* front = ea[2] > z_near ? eb : ea;
      const double t = (z_near - front[2]) / (behind[2] - front[2]);
      for (int k = 0; k < 3; ++k) behind[k] = front[k] + (behind[k] - front[k]) * t;
    }
    float xa, ya, xb, yb;
    if (Window(ea, xa, ya) && Window(eb, xb, yb)) canvas.Line(xa, ya, xb, yb, colour);
  }

 private:
  void Eye(const ColVec& p, double (&out)[4]) const {
    const double in[4] = {p.x, p.y, -p.z, 1};  // matrix space
    for (int r = 0; r < 4; ++r) {
      out[r] = 0;
      for (int k = 0; k < 4; ++k) out[r] += c_.mod_mat[k * 4 + r] * in[k];
    }
  }
  bool Window(const double (&eye)[4], float& x, float& y) const {
    double clip[4];
    for (int r = 0; r < 4; ++r) {
      clip[r] = 0;
      for (int k = 0; k < 3; ++k) clip[r] += c_.proj_mat[k * 4 + r] * eye[k];
      clip[r] += c_.proj_mat[12 + r];
    }
    if (!(clip[3] > 0)) return false;
    const double nx = clip[0] / clip[3], ny = clip[1] / clip[3];
    x = static_cast<float>(c_.viewport[0] + (nx + 1) * 0.5 * c_.viewport[2]);
    y = static_cast<float>(g_world.screen_height -
                           (c_.viewport[1] + (ny + 1) * 0.5 * c_.viewport[3]));
    return std::isfinite(x) && std::isfinite(y);
  }
  const TCamera& c_;
};

// The mesh's bounds in its own space, as eight corners in the world.
void BoundsCorners(TMesh* mesh, ColVec (&out)[8]) {
  mesh->GetBounds();
  for (int k = 0; k < 8; ++k) {
    float x = (k & 1) ? mesh->max_x : mesh->min_x, y = (k & 2) ? mesh->max_y : mesh->min_y,
          z = (k & 4) ? mesh->max_z : mesh->min_z;
    TEntity::TransformPoint(x, y, z, mesh, nullptr);
    out[k] = {x, y, z};
  }
}

bool HasBounds(const TMesh& mesh) { return mesh.min_x <= mesh.max_x; }

void DrawBounds(Canvas& canvas, const View& view, TMesh* mesh, const float (&colour)[4]) {
  ColVec c[8];
  BoundsCorners(mesh, c);
  if (!HasBounds(*mesh)) return;
  for (int k = 0; k < 8; ++k) {
    for (int bit : {1, 2, 4}) {
      if ((k & bit) == 0) view.Segment(canvas, c[k], c[k | bit], colour);
    }
  }
}

// The collision ellipsoid: three rings in the world's axis planes (the sweep's ellipsoid keeps
// the world's axes, whatever the entity's turn).
void DrawEllipsoid(Canvas& canvas, const View& view, TEntity* e, const float (&colour)[4]) {
  constexpr int kSegments = 32;
  const ColVec centre{e->EntityX(1), e->EntityY(1), e->EntityZ(1)};
  const float rx = e->radius_x, ry = e->radius_y;
  for (int ring = 0; ring < 3; ++ring) {
    ColVec last;
    for (int i = 0; i <= kSegments; ++i) {
      const float a = static_cast<float>(i) / kSegments * 6.2831853f;
      const float s = std::sin(a), c = std::cos(a);
      const ColVec p = ring == 0   ? ColVec{rx * c, ry * s, 0}
                       : ring == 1 ? ColVec{0, ry * s, rx * c}
                                   : ColVec{rx * c, 0, rx * s};
      const ColVec at = centre + p;
      if (i > 0) view.Segment(canvas, last, at, colour);
      last = at;
    }
  }
}

// When the line o + d t (t 0 .. 1, engine world space) enters the mesh: its bounds' box in its
// own space, or for a terrain the full-detail surface; false when it misses.
bool EnterTime(TMesh* mesh, const ColVec& o, const ColVec& d, float& t) {
  ColVec a = o, b = o + d;
  TEntity::TransformPoint(a.x, a.y, a.z, nullptr, mesh);
  TEntity::TransformPoint(b.x, b.y, b.z, nullptr, mesh);
  const ColLine local{a, b - a};
  if (TTerrain* terrain = mesh->AsTerrain()) {
    ColHit hit;
    if (!CollideHeightField(terrain->grid->field, true, 0, local, 0, ColTransform{}, hit,
                            nullptr)) {
      return false;
    }
    t = hit.time;
    return true;
  }
  mesh->GetBounds();
  if (!HasBounds(*mesh)) return false;
  const float lo[3] = {mesh->min_x, mesh->min_y, mesh->min_z};
  const float hi[3] = {mesh->max_x, mesh->max_y, mesh->max_z};
  const float from[3] = {local.o.x, local.o.y, local.o.z},
              dir[3] = {local.d.x, local.d.y, local.d.z};
  float t0 = 0, t1 = 1;
  for (int k = 0; k < 3; ++k) {
    if (dir[k] == 0) {
      if (from[k] < lo[k] || from[k] > hi[k]) return false;
      continue;
    }
    float ta = (lo[k] - from[k]) / dir[k], tb = (hi[k] - from[k]) / dir[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  if (!(t0 <= t1)) return false;
  t = t0;
  return true;
}

}  // namespace

TEntity* TDebugOverlay::EntityUnder(TCamera* camera, int x, int y) {
  // The line through the pixel from the near plane to the far one, as CameraPick makes it.
  const double wy = g_world.screen_height - y;
  double near_point[3] = {0, 0, 0}, far_point[3] = {0, 0, 0};
  const double near_win[3] = {static_cast<double>(x), wy, 0.0},
               far_win[3] = {static_cast<double>(x), wy, 1.0};
  if (!view_math::UnProject(near_win, camera->mod_mat, camera->proj_mat, camera->viewport,
                            near_point) ||
      !view_math::UnProject(far_win, camera->mod_mat, camera->proj_mat, camera->viewport,
                            far_point)) {
    return nullptr;
  }
  const ColVec o{static_cast<float>(near_point[0]), static_cast<float>(near_point[1]),
                 static_cast<float>(-near_point[2])};
  const ColVec d = ColVec{static_cast<float>(far_point[0]), static_cast<float>(far_point[1]),
                          static_cast<float>(-far_point[2])} -
                   o;
  TEntity* best = nullptr;
  float best_t = INFINITY;
  for (TEntity* e : g_world.all_entities) {
    TMesh* mesh = e->AsMesh();
    if (mesh == nullptr || mesh->Hidden()) continue;
    float t;
    if (EnterTime(mesh, o, d, t) && t < best_t) {
      best_t = t;
      best = mesh;
    }
  }
  return best;
}

std::string TDebugOverlay::Describe(TEntity* e) {
  std::string s;
  AppendLine(s, "%s", NameOf(e).c_str());
  AppendLine(s, "position %.2f  %.2f  %.2f", Shown(e->EntityX(1)), Shown(e->EntityY(1)),
             Shown(e->EntityZ(1)));
  AppendLine(s, "rotation %.2f  %.2f  %.2f  (pitch yaw roll)", Shown(e->EntityPitch(1)),
             Shown(e->EntityYaw(1)), Shown(e->EntityRoll(1)));
  AppendLine(s, "scale    %.2f  %.2f  %.2f", Shown(e->EntityScaleX(1)), Shown(e->EntityScaleY(1)),
             Shown(e->EntityScaleZ(1)));
  AppendLine(s, "parent   %s", e->parent ? NameOf(e->parent).c_str() : "none");
  if (TMesh* mesh = e->AsMesh()) {
    mesh->GetBounds();
    if (HasBounds(*mesh)) {
      AppendLine(s, "bounds   %.2f  %.2f  %.2f  to  %.2f  %.2f  %.2f", Shown(mesh->min_x),
                 Shown(mesh->min_y), Shown(mesh->min_z), Shown(mesh->max_x), Shown(mesh->max_y),
                 Shown(mesh->max_z));
    } else {
      AppendLine(s, "bounds   none (no vertices)");
    }
  }
  if (e->pick_mode == 0) {
    AppendLine(s, "pick     off");
  } else {
    AppendLine(s, "pick     mode %d (%s), obscurer %d%s", e->pick_mode, PickModeName(e->pick_mode),
               e->obscurer, e->two_sided ? ", both sides" : "");
  }
  if (e->collision_type == 0) {
    AppendLine(s, "collide  type 0 (none)");
  } else {
    // EntityRadius's radii, and those the sweep uses (grown with the entity's scale).
    AppendLine(s, "collide  type %d, %d contacts in the last update", e->collision_type,
               e->CountCollisions());
    AppendLine(s, "radii    %.2f x %.2f (swept %.2f x %.2f)", Shown(e->radiusx), Shown(e->radiusy),
               Shown(e->radius_x), Shown(e->radius_y));
  }
  AppendLine(s, "box      %.2f  %.2f  %.2f  size  %.2f  %.2f  %.2f", Shown(e->box_x),
             Shown(e->box_y), Shown(e->box_z), Shown(e->box_w), Shown(e->box_h), Shown(e->box_d));
  if (TTerrain* t = e->AsTerrain()) {
    // The fields, not the commands' methods, so that a program without terrains does not link
    // the terrain's code for its overlay.
    AppendLine(s, "terrain  %d points a side, drawn last with", t->grid->Size());
    AppendLine(s, "         %s triangles, error %.2f px", Count(t->drawn_triangles).c_str(),
               static_cast<double>(t->drawn_error));
  }
  return s;
}

int TDebugOverlay::DebugOverlay(TCamera* camera, TEntity* entity, int shapes) {
  if (!GlReady("call DebugOverlay")) return 0;
  g_world.overlay_frame_ms[g_world.overlay_frames % kHistory] = platform::FrameMillisecs();
  ++g_world.overlay_frames;
  TEntity* target = entity ? entity : EntityUnder(camera, platform::MouseX(), platform::MouseY());

  Canvas canvas;
  const View view(*camera);
  const float green[4] = {0.3f, 1, 0.4f, 0.9f}, cyan[4] = {0.3f, 0.9f, 1, 0.9f};
  const float yellow[4] = {1, 0.9f, 0.2f, 1};
  for (TEntity* e : g_world.all_entities) {
    if (e->Hidden()) continue;
    TMesh* mesh = e->AsMesh();
    if ((shapes & kDebugBounds) != 0 && mesh != nullptr && e != target)
      DrawBounds(canvas, view, mesh, green);
    if ((shapes & kDebugEllipsoids) != 0 && e->collision_type != 0)
      DrawEllipsoid(canvas, view, e, cyan);
  }
  if (target != nullptr && target->AsMesh() != nullptr)
    DrawBounds(canvas, view, target->AsMesh(), yellow);

  // The panel: the frame, the device's counts of the last finished frame, the entity.
  const gfx::Stats& stats = gfx::LastFrameStats();
  const float ms = platform::FrameMillisecs();
  std::string text;
  AppendLine(text, "frame %.1f ms (%.0f a second)", ms, ms > 0 ? 1000.0 / ms : 0.0);
  AppendLine(text, "draw calls %s, triangles %s", Count(stats.draw_calls).c_str(),
             Count(stats.triangles).c_str());
  AppendLine(text, "textures %s (%.1f MB), buffers %s (%.1f MB)", Count(stats.textures).c_str(),
             Megabytes(stats.texture_bytes), Count(stats.buffers).c_str(),
             Megabytes(stats.buffer_bytes));
  AppendLine(text, "%s", "");
  text += target ? Describe(target) : std::string("no entity under the mouse\n");
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    from = end == std::string::npos ? text.size() : end + 1;
  }
  // The panel is measured and drawn in the default font whatever the program's text is in
  // (a large HUD font would push it off the window), and the program's font comes back after.
  platform::Font* program_font = platform::CurrentFont();
  platform::SetFont(nullptr);
  const float line_height = static_cast<float>(std::max(platform::TextHeight("Ag"), 12)) + 2;
  float width = 2 * kMargin + kHistory * 2;
  for (const std::string& line : lines) {
    width = std::max(width, 2 * kMargin + static_cast<float>(platform::TextWidth(line)));
  }
  const float graph_height = 2 * line_height;
  const float height = 2 * kMargin + line_height * static_cast<float>(lines.size()) + graph_height;
  // In the window's top right corner, where programs seldom put their own text.
  const int window_w = platform::WindowWidth(), window_h = platform::WindowHeight();
  const float left = std::max(0.0f, static_cast<float>(window_w) - width - kMargin);
  const float shade[4] = {0, 0, 0, 0.6f}, bar[4] = {0.4f, 0.8f, 1, 0.9f},
              slow[4] = {1, 0.4f, 0.3f, 0.9f};
  canvas.Rect(left, kMargin, width, height, shade);
  // The graph sits under the first line: one bar a frame, oldest first; a bar past 1/60 s is red.
  const float graph_bottom = 2 * kMargin + line_height + graph_height;
  const int shown = std::min(g_world.overlay_frames, kHistory);
  for (int i = 0; i < shown; ++i) {
    const float f = g_world.overlay_frame_ms[(g_world.overlay_frames - shown + i) % kHistory];
    const float h = std::min(f / kGraphMs, 1.0f) * graph_height;
    canvas.Rect(left + kMargin + 2.0f * i, graph_bottom - h, 1.5f, h, f > 17.5f ? slow : bar);
  }
  const float tick[4] = {1, 1, 1, 0.5f};
  const float at_60 = graph_bottom - 1000.0f / 60 / kGraphMs * graph_height;
  canvas.Rect(left + kMargin, at_60, kHistory * 2, 1, tick);

  const gfx::State saved = gfx::CurrentState();
  gfx::State state = saved;
  state.bits = gfx::kBlend;
  state.src = gfx::BlendFactor::kSrcAlpha;
  state.dst = gfx::BlendFactor::kOneMinusSrcAlpha;
  gfx::SetState(state);
  gfx::SetViewport(0, 0, window_w, window_h);
  const view_math::Mat4 pixels =
      view_math::Ortho(0, static_cast<float>(window_w), static_cast<float>(window_h), 0, -1, 1);
  const view_math::Mat4 identity;
  gfx::UserDraw draw;
  draw.projection = pixels.m;
  draw.modelview = identity.m;
  draw.vertices = canvas.vertices.data();
  draw.vertex_count = static_cast<int>(canvas.vertices.size());
  if (draw.vertex_count > 0) gfx::DrawUser(draw);
  float y = 2 * kMargin;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    platform::GLText(static_cast<int>(left + kMargin), static_cast<int>(y), lines[i]);
    y += line_height + (i == 0 ? graph_height : 0);
  }
  platform::SetFont(program_font);
  gfx::SetState(saved);
  return 0;
}
