/*
 * Each pixel of a view is turned straight into the unit direction it shows, which is then coloured
 * from the layout's distance, the pads and, through NearPath, the centre lines. The picture
 * therefore shows the plan itself, not the meshes built from it. Pixels share no state; what
 * matters is the order of the colour tests, where the first match wins.
 */
#include "tools/assetgen/level_preview.h"

#include <algorithm>
#include <cmath>

#include "platform/pixmap.h"

namespace assetgen {

namespace {

constexpr int kView = 256;

bool NearPath(const Path& path, Vec3 p, double within) {
  for (std::size_t i = 0; i + 1 < path.points.size(); ++i) {
    // The dot product with n is the sine of p's arc distance from the great circle through a and
    // b. The two cross products then keep p between the ends, which holds for arcs shorter than
    // half a circle.
    const Vec3 a = path.points[i], b = path.points[i + 1];
    const Vec3 n = Normalize(Cross(a, b));
    if (std::abs(Dot(p, n)) < within && Dot(Cross(a, p), n) >= 0 && Dot(Cross(p, b), n) >= 0) return true;
  }
  return false;
}

}  // namespace

bool WriteLevelPreview(const LevelLayout& layout, const std::string& path) {
  auto image = platform::Pixmap::Create(3 * kView, 2 * kView, platform::PixelFormat::kRGB888);
  // View k looks at the sphere from -axis direction: forward, right and up per view.
  const Vec3 forwards[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (int view = 0; view < 6; ++view) {
    const Vec3 f = forwards[view];
    // Looking along y, a y up vector would be parallel to f and the cross product zero.
    const Vec3 up = std::abs(f.y) > 0.5 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Vec3 right = Normalize(Cross(up, f));
    const Vec3 up2 = Cross(f, right);
    for (int y = 0; y < kView; ++y) {
      std::uint8_t* row = image->Row((view / 3) * kView + y) + 3 * (view % 3) * kView;
      for (int x = 0; x < kView; ++x) {
        const double sx = (x + 0.5) / kView * 2.4 - 1.2, sy = 1.2 - (y + 0.5) / kView * 2.4;
        const double rr = sx * sx + sy * sy;
        double rgb[3] = {0.05, 0.05, 0.1};
        if (rr < 1) {
          const Vec3 p = right * sx + up2 * sy - f * std::sqrt(1 - rr);  // visible side faces -f
          const double shade = 0.35 + 0.65 * std::sqrt(1 - rr);
          const double d = layout.Distance(p);
          // Tested first so the route shows across the pads too. At 2.4 / 256 units a pixel, 0.008
          // either side gives a line about 1.7 pixels wide.
          if (NearPath(layout.route, p, 0.008)) {
            rgb[0] = 1, rgb[1] = 1, rgb[2] = 1;
          } else if (d >= 0) {
            rgb[0] = 0.5, rgb[1] = 0.12, rgb[2] = 0.05;
          } else if (AngleBetween(p, layout.start_pad.centre) < layout.start_pad.radius) {
            rgb[0] = 0.3, rgb[1] = 0.5, rgb[2] = 1;
          } else if (AngleBetween(p, layout.cheese_pad.centre) < layout.cheese_pad.radius) {
            rgb[0] = 1, rgb[1] = 0.8, rgb[2] = 0.2;
          } else {
            bool dead_end = false;
            for (const Path& e : layout.dead_ends) dead_end = dead_end || NearPath(e, p, 0.008);
            rgb[0] = dead_end ? 1.0 : 0.55, rgb[1] = dead_end ? 0.3 : 0.6, rgb[2] = dead_end ? 0.3 : 0.5;
          }
          for (double& c : rgb) c *= shade;
        }
        for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(rgb[c] * 255.0, 0.0, 255.0));
      }
    }
  }
  return platform::SavePixmapPNG(*image, path);
}

}  // namespace assetgen
