#include "game/extras.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "game/game.h"
#include "game/planet.h"
#include "game/player.h"
#include "game/text2d.h"
#include "platform/platform.h"
#include "tools/assetgen/asset_names.h"

const char* const kKeysHint = "Arrow keys or stick: move   Space: start   Esc: quit";

namespace {

constexpr float kSkyRadius = 400;  // far beyond the decorations (5 to 10 units out), inside the camera's range
constexpr float kStride = 0.3f;    // world units walked between footsteps
constexpr float kBeamLength = 1.8f;
// Mix levels: the music peaks at full scale (half scale at volume 2.0); every effect file peaks
// at half scale, so these keep the effects under it.
constexpr float kStartVolume = 0.7f;
constexpr float kStepVolume = 0.45f;
constexpr float kFallVolume = 0.8f;
constexpr float kWinVolume = 0.9f;
// The listener hears a sound at full volume up to this distance (about the camera's height over
// the cone), then fading as distance / (distance + (d - distance)).
constexpr float kHearingDistance = 7;
// Texture flags: colour, mipmapped; colour, clamped (the ramp's ends must not wrap).
constexpr int kColourMipmapped = 1 + 8;
constexpr int kColourClamped = 1 + 16 + 32;
constexpr float kDegrees = 57.29577951308232f;

struct Vec {
  float x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Unit(Vec a) {
  const float len = std::sqrt(Dot(a, a));
  return len > 0 ? a * (1 / len) : a;
}
Vec Where(TEntity* e) { return {EntityX(e, 1), EntityY(e, 1), EntityZ(e, 1)}; }
Vec CheeseDirection(const basicExtrudedSpherical& level) {
  TFormVector(0, 0, 1, level.cheesepiv, nullptr);
  return Unit({TFormedX(), TFormedY(), TFormedZ()});
}

// Whether an asset file is there; one debug-log line when not (the game then goes without it).
bool Present(const char* file) {
  if (platform::FileType(file) == 1) return true;
  platform::DebugLog(std::string("game: ") + file + " is missing; played without it");
  return false;
}

TMesh* LoadHidden(const char* file) {
  if (!Present(file)) return nullptr;
  TMesh* mesh = LoadMesh(file, nullptr);
  HideEntity(mesh);
  return mesh;
}

TTexture* LoadTextureIfPresent(const char* file, int flags) { return Present(file) ? LoadTexture(file, flags) : nullptr; }

platform::Sound* LoadSoundIfPresent(const char* file) { return Present(file) ? platform::LoadSound(file, 0) : nullptr; }

// An arrow head: two bars meeting at the tip (x, y), pointing along the screen angle (degrees,
// clockwise from right), drawn at the current colour and alpha.
void DrawArrowHead(float x, float y, float angle, float length, float thickness) {
  for (float side : {-38.0f, 38.0f}) {
    const float back = (angle + 180 + side) / kDegrees;
    // Rotation turns the bar about its corner; start half a thickness off the centre line.
    const float cx = x + std::sin(back) * thickness / 2, cy = y - std::cos(back) * thickness / 2;
    platform::SetRotation(back * kDegrees);
    platform::DrawRect(cx, cy, length, thickness);
  }
  platform::SetRotation(0);
}

}  // namespace

void GameExtras::StartUp(TCamera* camera) {
  camera_ = camera;
  using namespace assetgen;
  sky_ = LoadHidden(kSkyModel);
  if (sky_ != nullptr) {
    ShowEntity(sky_);
    ScaleEntity(sky_, kSkyRadius, kSkyRadius, kSkyRadius, 0);
  }
  edgesTemplate_ = LoadHidden(kEdgesModel);
  lightRamp_ = LoadTextureIfPresent(kLightRampTexture, kColourClamped);
  if (lightRamp_ != nullptr) TextureCoords(lightRamp_, 1);  // the level keeps its baked light in set 1
  halo_ = LoadTextureIfPresent(kHaloTexture, kColourMipmapped);
  beam_ = LoadTextureIfPresent(kBeamTexture, kColourMipmapped);
  startSound_ = LoadSoundIfPresent(kStartSound);
  stepSound_ = LoadSoundIfPresent(kStepSound);
  fallSound_ = LoadSoundIfPresent(kFallSound);
  winSound_ = LoadSoundIfPresent(kWinSound);
  SoundListener(camera, kHearingDistance, 1, 0);
}

void GameExtras::ShutDown() {
  for (platform::Sound** sound : {&startSound_, &stepSound_, &fallSound_, &winSound_}) {
    platform::FreeSound(*sound);
    *sound = nullptr;
  }
  SoundListener(nullptr, 1, 1, 1);
}

void GameExtras::NewLevel(basicExtrudedSpherical& level) {
  // The baked light: every surface full bright in white, so the lit colour is exactly 1, times
  // the light ramp at the vertex's set-1 coordinates. The single light no longer shades the level.
  if (lightRamp_ != nullptr) {
    for (int i = 1; i <= CountSurfaces(level.mainMesh); ++i) {
      TSurface* surface = GetSurface(level.mainMesh, i);
      TBrush* brush = GetSurfaceBrush(surface);
      BrushColor(brush, 255, 255, 255);
      BrushFX(brush, 1);
      BrushTexture(brush, lightRamp_, 0, 1);
      PaintSurface(surface, brush);
      FreeBrush(brush);
    }
  }
  // Kerbs and the core's glow ride on the level mesh (freed with it) and are never picked.
  if (edgesTemplate_ != nullptr) CopyMesh(edgesTemplate_, level.mainMesh);

  // The cheese: full bright, a halo round it and a beam standing over it, seen across the planet.
  EntityFX(level.theCheese, 1);
  const float top = level.planetRadius + 0.15f;  // the cheese's height over the centre
  haloSprite_ = nullptr;
  if (halo_ != nullptr) {
    haloSprite_ = CreateSprite(level.cheesepiv);
    PositionEntity(haloSprite_, 0, 0, top + 0.02f, 0);
    ScaleSprite(haloSprite_, 0.3f, 0.3f);
    EntityTexture(haloSprite_, halo_, 0, 0);
    EntityBlend(haloSprite_, 3);
    EntityFX(haloSprite_, 1 + 8);
  }
  if (beam_ != nullptr) {
    TMesh* beam = CreateCylinder(12, 0, level.cheesepiv);
    PositionEntity(beam, 0, 0, top + kBeamLength / 2, 0);
    // The cylinder's Y axis, and with it the texture's fade, along the cheese's bearing.
    RotateEntity(beam, -90, 0, 0, 0);
    ScaleEntity(beam, 0.04f, kBeamLength / 2, 0.04f, 0);
    EntityTexture(beam, beam_, 0, 0);
    EntityBlend(beam, 3);
    EntityFX(beam, 1 + 8 + 16);
  }
  walked_ = 0;
  steps_ = 0;
  fallHeard_ = false;
  newBest_ = false;
}

void GameExtras::Play(platform::Sound* sound, float volume) {
  if (sound == nullptr) return;
  const int channel = platform::PlaySoundOnFreeChannel(sound);
  platform::SetChannelVolume(channel, volume);
}

void GameExtras::AttemptStarted() { Play(startSound_, kStartVolume); }

void GameExtras::AfterPlayStep(const basicExtrudedSpherical& level, const player& thePlayer) {
  if (haloSprite_ != nullptr) {
    ++haloFrame_;
    const float pulse = 0.3f + 0.04f * std::sin(haloFrame_ * 0.1f);
    ScaleSprite(haloSprite_, pulse, pulse);
  }
  if (thePlayer.allowMove == 0) {
    // Heard from where the cone leaves the surface.
    if (!fallHeard_ && fallSound_ != nullptr) EmitSound(thePlayer.piv, fallSound_, kFallVolume, 1);
    fallHeard_ = true;
    return;
  }
  const Vec now = Where(thePlayer.piv);
  const Vec step = now - Vec{thePlayer.lastX, thePlayer.lasty, thePlayer.lastz};
  // Only the part along the surface counts: the drop onto the level at the start is no walk.
  const Vec up = Unit(now - Where(level.centerPivot));
  const Vec along = step - up * Dot(step, up);
  walked_ += std::sqrt(Dot(along, along));
  if (walked_ >= kStride) {
    walked_ = 0;
    ++steps_;
    if (stepSound_ != nullptr) {
      // Left and right feet a little apart in pitch; from the cone, so the listener places it.
      EmitSound(thePlayer.piv, stepSound_, kStepVolume, (stepCount_++ % 2) == 0 ? 0.94f : 1.06f);
    }
  }
}

void GameExtras::Won(int minutes, int seconds) {
  const int total = minutes * 60 + seconds;
  newBest_ = bestSeconds_ < 0 || total < bestSeconds_;
  if (newBest_) bestSeconds_ = total;
  Play(winSound_, kWinVolume);
}

void GameExtras::DrawTitle(int frameCounter) {
  // Comes in with the first showing of "Press Space" (frame 30) and then stays.
  if (frameCounter < 30) return;
  platform::SetScale(1, 1);
  drawTextCentred(kKeysHint, 400, 450, 1);
}

void GameExtras::DrawWayToCheese(TCamera* camera, const basicExtrudedSpherical& level, const player& thePlayer) {
  arrowShown_ = false;
  const Vec centre = Where(level.centerPivot);
  const Vec at = Where(thePlayer.piv);
  const Vec up = Unit(at - centre);
  const Vec cheese = CheeseDirection(level);
  // Near the cheese it is in plain view: no arrow.
  if (std::acos(std::clamp(Dot(up, cheese), -1.0f, 1.0f)) * kDegrees < 12) return;
  // The way along the surface: the great circle from the cone towards the cheese, as the
  // screen shows it.
  const Vec way = Unit(cheese - up * Dot(cheese, up));
  CameraProject(camera, at.x, at.y, at.z);
  const float x0 = ProjectedX(), y0 = ProjectedY();
  const Vec ahead = at + way * 0.3f;
  CameraProject(camera, ahead.x, ahead.y, ahead.z);
  const float dx = ProjectedX() - x0, dy = ProjectedY() - y0;
  const float len = std::hypot(dx, dy);
  if (len < 1e-3f) return;
  const float angle = std::atan2(dy, dx) * kDegrees;
  // On an ellipse near the window's edge, so it never covers the cone.
  arrowX_ = 400 + 330 * dx / len;
  arrowY_ = 300 + 230 * dy / len;
  arrowShown_ = true;
  platform::SetScale(1, 1);
  platform::SetColor(0, 0, 0);
  platform::SetAlpha(0.6f);
  DrawArrowHead(arrowX_, arrowY_, angle, 32, 11);
  platform::SetColor(255, 214, 64);
  platform::SetAlpha(1);
  DrawArrowHead(arrowX_, arrowY_, angle, 30, 6);
  platform::SetColor(255, 255, 255);
}

void GameExtras::DrawBestTime() {
  if (bestSeconds_ < 0) return;
  const std::string text =
      clockText(newBest_ ? "new best this session: " : "best this session: ", bestSeconds_ / 60, bestSeconds_ % 60);
  platform::SetScale(1.5f, 1.5f);
  if (newBest_) platform::SetColor(255, 214, 64);
  drawTextCentred(text, 400, 452, 1);
  platform::SetColor(255, 255, 255);
}
