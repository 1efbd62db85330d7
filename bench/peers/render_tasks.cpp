// Frames of n lit, coloured 2 x 2 x 2 cubes in a square grid that fills the view at depths 60 to
// 100 (the layout of bench/render.cpp's visible cubes), one directional light, ambient 0.5, a
// clear to (0, 0, 64), 800 x 600. Each side draws in its own window, one after the other in
// this process: ours opened by Graphics3D (SDL), Irrlicht's by its own X11 device with its
// OpenGL driver; the window is opened and the scene built before each timed batch and both are
// freed after it, so the two never exist at the same time.
//
// One frame (the timed item):
//   ours      RenderWorld, platform::Flip (pacing off: just the buffer swap and event pump),
//             glFinish
//   Irrlicht  device->run (event pump), beginScene (clear), drawAll, endScene (buffer swap),
//             glFinish
// The camera matches ours on both: at the origin looking along +z, vertical field of view
// 2 atan(3 / 4) (our zoom 1 on a 4:3 view), range 1 to 1000. Before each batch, ten frames
// settle each side, and the back buffer of one more frame is read to count the pixels the cubes
// cover (printed as a check that both draw the same picture) and, on the first batch, saved.
#include <GL/gl.h>
#include <irrlicht.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/peers/tasks.h"
#include "engine/engine.h"
#include "platform/pixmap.h"
#include "platform/window.h"

namespace peers {

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kSettleFrames = 10;

std::array<float, 3> CubePosition(int i, int n) {
  int side = 1;
  while (side * side < n) ++side;
  const float x = (static_cast<float>(i % side) / static_cast<float>(side) - 0.5f) * 100.0f;
  const float y = (static_cast<float>(i / side) / static_cast<float>(side) - 0.5f) * 70.0f;
  return {x, y, 60.0f + static_cast<float>(i % 7) * 6.0f};
}

// Reads the current context's back buffer: the share of pixels that are not the clear colour;
// saves it as a PNG when a path is given.
double CoveredShare(const std::string& png) {
  auto pixmap = platform::Pixmap::Create(kWidth, kHeight, platform::PixelFormat::kRGBA8888);
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  long covered = 0;
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* src = rows.data() + static_cast<std::size_t>(kHeight - 1 - y) * kWidth * 4;
    std::uint8_t* dst = pixmap->Row(y);
    for (int x = 0; x < kWidth; ++x, src += 4, dst += 4) {
      dst[0] = src[0], dst[1] = src[1], dst[2] = src[2], dst[3] = 255;
      covered += !(src[0] == 0 && src[1] == 0 && src[2] == 64);
    }
  }
  if (!png.empty()) platform::SavePixmapPNG(*pixmap, png);
  return static_cast<double>(covered) / (kWidth * kHeight);
}

const char* Renderer() {
  const GLubyte* name = glGetString(GL_RENDERER);
  return name != nullptr ? reinterpret_cast<const char*>(name) : "?";
}

// What each side's begin reports once: renderer and covered pixels.
struct Inspection {
  bool done = false;
  void Report(const char* side, int cubes, const std::string& shot) {
    if (done) return;
    done = true;
    std::fprintf(stderr, "  check: %s, %d cubes, %s: cubes cover %.1f %% of the view%s%s\n", side,
                 cubes, Renderer(), 100.0 * CoveredShare(shot), shot.empty() ? "" : ", saved ",
                 shot.c_str());
  }
};

std::string ShotPath(const Paths& paths, const char* side, int cubes) {
  if (paths.shots.empty()) return "";
  return paths.shots + "/peers_" + side + "_" + std::to_string(cubes) + ".png";
}

class OurScene {
 public:
  OurScene(int cubes, std::string shot) : cubes_(cubes), shot_(std::move(shot)) {}

  void Begin() {
    Graphics3D(kWidth, kHeight, 0, 2, 0);
    platform::SetPacing(false);
    TCamera* camera = CreateCamera(nullptr);
    CameraClsColor(camera, 0, 0, 64);
    TLight* light = CreateLight(1, nullptr);
    RotateEntity(light, 30, 20, 0, 0);
    for (int i = 0; i < cubes_; ++i) {
      TMesh* cube = CreateCube(nullptr);
      const auto p = CubePosition(i, cubes_);
      PositionEntity(cube, p[0], p[1], p[2], 0);
      EntityColor(cube, 200, static_cast<float>(i % 255), 80);
    }
    for (int i = 0; i < kSettleFrames; ++i) Frame();
    RenderWorld();
    inspection_.Report("ours", cubes_, shot_);
    platform::Flip();
  }
  void Frame() {
    RenderWorld();
    platform::Flip();
    glFinish();
  }
  void End() {
    ClearWorld(1, 1, 1);
    platform::CloseWindow();
  }

 private:
  int cubes_;
  std::string shot_;
  Inspection inspection_;
};

class PeerScene {
 public:
  PeerScene(int cubes, bool static_buffers, std::string shot)
      : cubes_(cubes), static_buffers_(static_buffers), shot_(std::move(shot)) {}

  void Begin() {
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_OPENGL;
    params.WindowSize = irr::core::dimension2d<irr::u32>(kWidth, kHeight);
    params.Bits = 32;
    params.ZBufferBits = 24;
    params.Doublebuffer = true;
    params.Vsync = false;
    params.AntiAlias = 0;
    Silence banner(1);
    banner.Begin();
    device_ = irr::createDeviceEx(params);
    banner.End();
    if (device_ == nullptr) {
      std::fprintf(stderr, "Irrlicht could not open an OpenGL window\n");
      std::exit(1);
    }
    device_->getLogger()->setLogLevel(irr::ELL_NONE);
    irr::scene::ISceneManager* smgr = device_->getSceneManager();
    irr::scene::ICameraSceneNode* camera =
        smgr->addCameraSceneNode(nullptr, {0, 0, 0}, {0, 0, 100});
    camera->setFOV(2 * std::atan(0.75f));
    camera->setAspectRatio(static_cast<float>(kWidth) / kHeight);
    camera->setNearValue(1);
    camera->setFarValue(1000);
    irr::scene::ILightSceneNode* light = smgr->addLightSceneNode();
    light->setLightType(irr::video::ELT_DIRECTIONAL);
    light->setRotation({30, 20, 0});
    smgr->setAmbientLight(irr::video::SColorf(0.5f, 0.5f, 0.5f));
    for (int i = 0; i < cubes_; ++i) {
      const auto p = CubePosition(i, cubes_);
      irr::scene::IMeshSceneNode* cube = smgr->addCubeSceneNode(2.0f, nullptr, -1, {p[0], p[1], p[2]});
      irr::video::SMaterial& m = cube->getMaterial(0);
      m.Lighting = true;
      m.ColorMaterial = irr::video::ECM_NONE;
      m.DiffuseColor = m.AmbientColor = irr::video::SColor(255, 200, static_cast<irr::u32>(i % 255), 80);
      if (static_buffers_) cube->getMesh()->setHardwareMappingHint(irr::scene::EHM_STATIC);
    }
    for (int i = 0; i < kSettleFrames; ++i) Frame();
    irr::video::IVideoDriver* driver = device_->getVideoDriver();
    driver->beginScene(true, true, kClear);
    smgr->drawAll();
    inspection_.Report(static_buffers_ ? "Irrlicht, static buffers" : "Irrlicht", cubes_, shot_);
    driver->endScene();
  }
  void Frame() {
    device_->run();
    irr::video::IVideoDriver* driver = device_->getVideoDriver();
    driver->beginScene(true, true, kClear);
    device_->getSceneManager()->drawAll();
    driver->endScene();
    glFinish();
  }
  void End() {
    device_->closeDevice();
    device_->run();
    device_->drop();
    device_ = nullptr;
  }

 private:
  static inline const irr::video::SColor kClear{255, 0, 0, 64};
  int cubes_;
  bool static_buffers_;
  std::string shot_;
  irr::IrrlichtDevice* device_ = nullptr;
  Inspection inspection_;
};

}  // namespace

void RunRenderTasks(const Settings& settings, int frames, const Paths& paths,
                    std::vector<Row>& rows) {
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "no DISPLAY (run under xvfb-run): rendering skipped\n");
    return;
  }
  for (int cubes : {1000, 5000}) {
    for (bool static_buffers : {false, true}) {
      OurScene ours(cubes, static_buffers ? "" : ShotPath(paths, "ours", cubes));
      PeerScene peer(cubes, static_buffers,
                     ShotPath(paths, static_buffers ? "irrlicht_static" : "irrlicht", cubes));
      const Side our_side{"RenderWorld", [&ours] { ours.Frame(); }, [&ours] { ours.Begin(); },
                          [&ours] { ours.End(); }};
      const Side peer_side{static_buffers ? "Irrlicht OpenGL driver, cube meshes hinted static"
                                          : "Irrlicht OpenGL driver, defaults",
                           [&peer] { peer.Frame(); }, [&peer] { peer.Begin(); },
                           [&peer] { peer.End(); }};
      rows.push_back(Compare(settings,
                             "frame of " + std::to_string(cubes) +
                                 " lit cubes, 800 x 600, software OpenGL",
                             "ms", our_side, peer_side, frames));
    }
  }
}

}  // namespace peers
