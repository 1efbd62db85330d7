// glTF viewer: loads a .gltf or .glb model with LoadAnimMesh, frames it with a camera, lights it
// from above, lists its animations by name (on standard output) and plays them one after
// another, blending from each into the next and showing the name of the one playing, while the
// model turns slowly. Escape or closing the window quits.
//
//   gltf_viewer [MODEL] [--frames N] [--screenshot FILE] [--report] [--overlay]
//
// MODEL defaults to the tests' two-animation arm (tests/data/gltf/arm.gltf). --frames N stops
// after N frames (unpaced); --screenshot FILE saves the last frame as a PNG. Together they run
// unattended, for example under xvfb-run. --report prints the hardware report and ends;
// --overlay starts with the debug overlay on (F3 switches it at any time).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "platform/input.h"
#include "platform/keys.h"
#include "platform/window.h"

namespace {

constexpr int kSwitchEvery = 180;  // frames between sequence changes
constexpr int kBlendFrames = 20;   // length of the transition

struct Options {
  std::string model = GLTF_VIEWER_DEFAULT_MODEL;
  int frames = 0;  // 0: run until Escape
  std::string screenshot;
  bool report = false;   // print the hardware report and end
  bool overlay = false;  // the debug overlay (F3 switches it)
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--frames" && i + 1 < argc) {
      o.frames = std::atoi(argv[++i]);
    } else if (arg == "--screenshot" && i + 1 < argc) {
      o.screenshot = argv[++i];
    } else if (arg == "--report") {
      o.report = true;
    } else if (arg == "--overlay") {
      o.overlay = true;
    } else {
      o.model = arg;
    }
  }
  return o;
}

// The world-space box around every mesh of a tree, grown from lo and hi.
void GrowBounds(TEntity* entity, float lo[3], float hi[3]) {
  if (TMesh* mesh = entity->AsMesh(); mesh != nullptr && mesh->CountSurfaces() > 0) {
    mesh->GetBounds();
    for (int corner = 0; corner < 8; ++corner) {
      TFormPoint(corner & 1 ? mesh->max_x : mesh->min_x, corner & 2 ? mesh->max_y : mesh->min_y,
                 corner & 4 ? mesh->max_z : mesh->min_z, mesh, nullptr);
      const float p[3] = {TFormedX(), TFormedY(), TFormedZ()};
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
  }
  for (int i = 1; i <= CountChildren(entity); ++i) GrowBounds(GetChild(entity, i), lo, hi);
}

}  // namespace

int main(int argc, char** argv) {
  // Initialise: window, model, camera and light.
  Options options = ParseOptions(argc, argv);
  platform::SetAppTitle("glTF viewer");
  Graphics3D(800, 600, 0, 2, 60);
  if (options.report) {  // what this machine has, and end
    std::fputs(HardwareReport().c_str(), stdout);
    platform::CloseWindow();
    return 0;
  }
  if (options.frames > 0) platform::SetPacing(false);

  TMesh* model = nullptr;
  try {
    model = LoadAnimMesh(options.model, nullptr);
  } catch (const TModelError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (model == nullptr) {
    std::fprintf(stderr, "cannot read %s\n", options.model.c_str());
    return 1;
  }
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  GrowBounds(model, lo, hi);
  if (lo[0] > hi[0]) {  // nothing to draw: frame the origin
    std::fill(lo, lo + 3, -1.0f);
    std::fill(hi, hi + 3, 1.0f);
  }
  const float centre[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  const float size = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 0.01f});

  TCamera* camera = CreateCamera(nullptr);
  CameraClsColor(camera, 40, 50, 70);
  CameraRange(camera, size * 0.01f, size * 20);
  PositionEntity(camera, centre[0], centre[1] + size * 0.3f, centre[2] - size * 1.3f, 0);
  TPivot* target = CreatePivot(nullptr);
  PositionEntity(target, centre[0], centre[1], centre[2], 0);
  PointEntity(camera, target, 0);
  TLight* light = CreateLight(1, nullptr);
  RotateEntity(light, -45, 30, 0, 0);  // a negative pitch lowers the nose: it shines down

  // Sequence 0 is the whole timeline; 1 .. CountAnimSeqs are the file's animations, in its
  // order and with its names.
  const int sequences = CountAnimSeqs(model);
  std::printf("%s: %d animation%s\n", options.model.c_str(), sequences, sequences == 1 ? "" : "s");
  for (int s = 1; s <= sequences; ++s) {
    const std::string name = AnimSeqName(model, s);
    std::printf("  %d %s (%d frames)\n", s, name.empty() ? "(no name)" : name.c_str(),
                model->anim_seqs_last[s] - model->anim_seqs_first[s]);
  }
  int seq = sequences > 0 ? 1 : 0;
  if (model->anim != 0) Animate(model, 1, 1, seq, 0);
  for (int frame = 1;; ++frame) {
    if (platform::AppTerminate() || platform::KeyHit(platform::kKeyEscape)) break;

    // Update: turn the model, and every few seconds blend into the next sequence.
    TurnEntity(model, 0, 0.3f, 0, 0);
    if (sequences > 1 && frame % kSwitchEvery == 0) {
      seq = seq % sequences + 1;
      Animate(model, 1, 1, seq, kBlendFrames);
    }
    UpdateWorld(1);

    // Draw: the model, and the name of the animation playing; F3 switches the debug overlay.
    RenderWorld();
    if (sequences > 0) {
      const std::string name = AnimSeqName(model, seq);
      Text(10, 10, std::to_string(seq) + " " + (name.empty() ? "(no name)" : name));
    }
    if (platform::KeyHit(platform::kKeyF3)) options.overlay = !options.overlay;
    if (options.overlay) DebugOverlay(camera, nullptr, kDebugBounds);
    if (options.frames > 0 && frame >= options.frames) {
      if (!options.screenshot.empty()) platform::SaveScreenshot(options.screenshot);
      break;
    }
    platform::Flip();
  }

  // Close.
  ClearWorld(1, 1, 1);
  platform::CloseWindow();
  return 0;
}
