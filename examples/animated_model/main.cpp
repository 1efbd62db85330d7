// Animated model: writes a skinned arm (a tube on two bones) with two sequences, "wave" and
// "bend", loads it with LoadAnimMesh and plays the sequences in turn, blending from one into
// the other. Escape or closing the window quits.
//
//   animated_model [--frames N] [--screenshot FILE] [--report] [--overlay]
//
// --frames N stops after N frames (unpaced); --screenshot FILE saves the last frame as a PNG.
// Together they run unattended, for example under xvfb-run. --report prints the hardware report
// and ends; --overlay starts with the debug overlay on (F3 switches it at any time).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/input.h"
#include "platform/window.h"
#include "engine/model/b3d_writer.h"

namespace {

constexpr int kEscape = 27;
constexpr int kSwitchEvery = 240;  // frames between sequence changes
constexpr int kBlendFrames = 20;   // length of the transition

b3d::Quat Turn(float degrees, float ax, float ay, float az) {
  const float h = degrees * 3.14159265f / 360.0f;
  return {std::cos(h), ax * std::sin(h), ay * std::sin(h), az * std::sin(h)};
}

b3d::AnimKey Key(int frame, b3d::Quat rotation) {
  b3d::AnimKey k;
  k.frame = frame;
  k.rotation = rotation;
  return k;
}

// A tube of radius 0.3 from y = 0 to y = 4 on a "shoulder" bone at the origin and an "elbow"
// bone at y = 2; rings near the elbow share their weight between the two. Frames 0 .. 30 wave
// the whole arm about Z; frames 31 .. 61 bend the elbow about X. Each range keys both bones at
// its ends, so neither borrows keys from the other.
bool WriteArm(const std::string& path) {
  constexpr int kRings = 17, kSides = 16;
  b3d::VertexBlock v;
  v.flags = b3d::kVertexNormals;
  v.tc_sets = 0;
  std::vector<b3d::BoneWeight> shoulder, elbow;
  for (int r = 0; r < kRings; ++r) {
    const float y = 4.0f * r / (kRings - 1);
    const float to_elbow = std::fmin(std::fmax((y - 1.5f) / 1.0f, 0.0f), 1.0f);
    for (int s = 0; s < kSides; ++s) {
      const float a = 2 * 3.14159265f * s / kSides;
      v.positions.insert(v.positions.end(), {0.3f * std::cos(a), y, 0.3f * std::sin(a)});
      v.normals.insert(v.normals.end(), {std::cos(a), 0, std::sin(a)});
      const int id = r * kSides + s;
      if (to_elbow < 1) shoulder.push_back({id, 1 - to_elbow});
      if (to_elbow > 0) elbow.push_back({id, to_elbow});
    }
  }
  std::vector<std::int32_t> tris;
  for (int r = 0; r + 1 < kRings; ++r) {
    for (int s = 0; s < kSides; ++s) {
      const int a = r * kSides + s, b = a + kSides;
      const int c = r * kSides + (s + 1) % kSides, d = c + kSides;
      tris.insert(tris.end(), {a, b, c, b, d, c});
    }
  }

  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::NodeEntry root;
  root.name = "arm";
  b3d::BeginNode(out, root);
  b3d::BeginMesh(out, -1);
  b3d::WriteVrts(out, v);
  b3d::WriteTris(out, -1, tris);
  out.End();  // MESH
  b3d::WriteAnim(out, 0, 61, 30);

  b3d::NodeEntry upper;
  upper.name = "shoulder";
  b3d::BeginNode(out, upper);
  b3d::WriteBone(out, shoulder);
  b3d::WriteKeys(out, b3d::kKeyRotation,
                 {Key(0, Turn(-30, 0, 0, 1)), Key(15, Turn(30, 0, 0, 1)),
                  Key(30, Turn(-30, 0, 0, 1)), Key(31, {}), Key(61, {})});
  b3d::NodeEntry lower;
  lower.name = "elbow";
  lower.position = {0, 2, 0};
  b3d::BeginNode(out, lower);
  b3d::WriteBone(out, elbow);
  b3d::WriteKeys(out, b3d::kKeyRotation,
                 {Key(0, {}), Key(30, {}), Key(31, {}), Key(46, Turn(90, 1, 0, 0)), Key(61, {})});
  out.End();  // elbow
  out.End();  // shoulder
  out.End();  // arm
  out.End();  // file
  return out.Save(path);
}

struct Options {
  int frames = 0;  // 0: run until Escape
  std::string screenshot;
  bool report = false;   // print the hardware report and end
  bool overlay = false;  // the debug overlay (F3 switches it)
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--frames" && i + 1 < argc) o.frames = std::atoi(argv[++i]);
    if (name == "--screenshot" && i + 1 < argc) o.screenshot = argv[++i];
    if (name == "--report") o.report = true;
    if (name == "--overlay") o.overlay = true;
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  // Initialise: window, model, sequences, camera and light.
  Options options = ParseOptions(argc, argv);
  platform::SetAppTitle("Animated model");
  Graphics3D(800, 600, 0, 2, 60);
  if (options.report) {  // what this machine has, and end
    std::fputs(HardwareReport().c_str(), stdout);
    platform::CloseWindow();
    return 0;
  }
  if (options.frames > 0) platform::SetPacing(false);

  const std::string file = (std::filesystem::temp_directory_path() / "animated_arm.b3d").string();
  if (!WriteArm(file)) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  TMesh* arm = LoadAnimMesh(file, nullptr);
  EntityColor(arm, 230, 160, 90);
  const int wave = ExtractAnimSeq(arm, 0, 30, 0);
  const int bend = ExtractAnimSeq(arm, 31, 61, 0);

  TCamera* camera = CreateCamera(nullptr);
  CameraClsColor(camera, 40, 50, 70);
  PositionEntity(camera, 0, 2, -8, 0);
  TLight* light = CreateLight(1, nullptr);
  RotateEntity(light, -30, 30, 0, 0);  // a negative pitch lowers the nose: it shines down

  Animate(arm, 1, 0.5f, wave, 0);
  for (int frame = 1;; ++frame) {
    if (platform::AppTerminate() || platform::KeyHit(kEscape)) break;

    // Update: every few seconds blend into the other sequence.
    if (frame % kSwitchEvery == 0) {
      Animate(arm, 1, 0.5f, AnimSeq(arm) == wave ? bend : wave, kBlendFrames);
    }
    UpdateWorld(1);

    // Draw; F3 switches the debug overlay.
    RenderWorld();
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
