#include "examples/yard/yard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Collision types: the player, and everything the player stands on or bumps into.
constexpr int kPlayerType = 1;
constexpr int kSceneryType = 2;

constexpr float kWalkSpeed = 6;      // units a second
constexpr float kJumpSpeed = 6.5f;   // units a second, upwards
constexpr float kGravity = 18;       // units a second per second
constexpr float kMouseTurn = 0.15f;  // degrees per pixel the mouse moves
constexpr float kCoinReach = 1.3f;   // how close the player's middle must come to a coin
constexpr float kCrateReach = 10;    // crates further away cannot be knocked

// Where things are, on the floor plan (x, z); the yard spans -20 .. 20 both ways and the
// platform 8 .. 16 both ways, 1.2 high.
constexpr float kCoins[][3] = {{0, 1, -10}, {0, 1, -4},  {6, 1, -4},  {12, 2.2f, 12},
                               {-12, 1, 6}, {-15, 1, -15}, {15, 1, -15}, {-4, 1, 15}};
constexpr float kCrates[][2] = {{-6, -8}, {-8, 4}, {4, 6}, {-14, 14}, {4, 14}};
constexpr float kGenerator[3] = {17, 0.75f, 17};

std::string Clock(float seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%04.1f", static_cast<int>(seconds) / 60,
                std::fmod(seconds, 60.0f));
  return text;
}

}  // namespace

Yard::Yard(const std::string& data_dir, const platform::RunOptions& options)
    : data_dir_(data_dir), options_(options) {}

void Yard::StartUp() {
  platform::SetAppTitle("The yard");
  Graphics3D(960, 540, 0, 2, 60);
  std::string error;
  if (!script_.Start(options_, error)) platform::Fatal(error);
  platform::ChangeDir(data_dir_);  // the models find their textures beside them

  // Light: a sun shining down at a slant (a negative pitch lowers its nose), and some ambient
  // light so the shaded sides are not black.
  AmbientLight(100, 100, 110);
  TLight* sun = CreateLight(1, nullptr);
  RotateEntity(sun, -50, 30, 0, 0);

  // The yard, loaded from its model file. Players collide with it; picks stop at it.
  yard_ = LoadMesh("yard.b3d", nullptr);
  EntityType(yard_, kSceneryType, 0);
  EntityPickMode(yard_, 2, 1);

  // Crates: one model loaded once, copies placed round the yard (they share its geometry).
  TMesh* crate = LoadMesh("crate.b3d", nullptr);
  for (const auto& at : kCrates) {
    TMesh* copy = CopyEntity(crate, nullptr)->AsMesh();
    PositionEntity(copy, at[0], 0, at[1], 0);
    EntityType(copy, kSceneryType, 0);
    EntityPickMode(copy, 2, 1);
    crates_.push_back(copy);
  }
  FreeEntity(crate);

  // Coins: flat gold cylinders standing on edge.
  for (const auto& at : kCoins) {
    TMesh* coin = CreateCylinder(24, 1, nullptr);
    ScaleEntity(coin, 0.45f, 0.06f, 0.45f, 0);
    RotateEntity(coin, 90, 0, 0, 0);
    PositionEntity(coin, at[0], at[1], at[2], 0);
    EntityColor(coin, 255, 200, 40);
    EntityShininess(coin, 0.8f);
    coins_.push_back({coin, false});
  }
  coins_total = static_cast<int>(coins_.size());

  // The player: an ellipsoid 0.8 wide and 1.8 tall that collides and slides, with the camera
  // at eye height. The sky colour is also the fog's, so the far walls fade into it.
  player_ = CreatePivot(nullptr);
  PositionEntity(player_, 0, 1, -16, 0);
  EntityRadius(player_, 0.4f, 0.9f);
  EntityType(player_, kPlayerType, 0);
  Collisions(kPlayerType, kSceneryType, 2, 3);
  camera_ = CreateCamera(player_);
  PositionEntity(camera_, 0, 0.6f, 0, 0);
  CameraRange(camera_, 0.1f, 200);
  CameraClsColor(camera_, 150, 195, 235);
  CameraFogMode(camera_, 1);
  CameraFogColor(camera_, 150, 195, 235);
  CameraFogRange(camera_, 25, 70);

  // Sounds: the camera listens; the generator in the far corner hums for ever.
  coin_sound_ = platform::LoadSound("coin.wav", 0);
  jump_sound_ = platform::LoadSound("jump.wav", 0);
  knock_sound_ = platform::LoadSound("knock.wav", 0);
  hum_sound_ = platform::LoadSound("hum.wav", platform::kSoundLoop);
  SoundListener(camera_, 3, 1, 1);
  TMesh* generator = CreateCube(nullptr);
  ScaleEntity(generator, 0.75f, 0.75f, 0.75f, 0);
  PositionEntity(generator, kGenerator[0], kGenerator[1], kGenerator[2], 0);
  EntityColor(generator, 80, 110, 220);
  EntityType(generator, kSceneryType, 0);
  EmitSound(generator, hum_sound_, 0.8f, 1);
}

bool Yard::Frame() {
  platform::PollEvents();
  script_.BeginFrame();
  if (platform::AppTerminate() || platform::KeyHit(platform::kKeyEscape)) return false;
  if (platform::KeyHit(platform::kKeyF11)) platform::SetFullScreen(!platform::IsFullScreen());

  // Everything moves by the time the last frame took (the first frame has none yet; a long
  // stall counts as a tenth of a second, so nothing jumps through a wall).
  float dt = platform::FrameMillisecs() / 1000.0f;
  if (!(dt > 0)) dt = 1.0f / 60.0f;
  dt = std::min(dt, 0.1f);

  Look();
  Move(dt);
  UpdateWorld(1);  // the collisions put the player back out of floors and walls
  on_ground_ = false;
  for (int i = 1; i <= CountCollisions(player_); ++i) {
    if (CollisionNY(player_, i) > 0.6f) on_ground_ = true;                      // a floor
    if (CollisionNY(player_, i) < -0.6f) fall_speed_ = std::min(fall_speed_, 0.0f);  // a ceiling
  }
  if (on_ground_) fall_speed_ = std::max(fall_speed_, 0.0f);
  TakeCoins();
  if (!won) seconds += dt;

  RenderWorld();
  KnockCrates();  // after RenderWorld: picks look through the view just drawn
  DrawHud();
  // F3 switches the debug overlay (--overlay starts with it on).
  if (platform::KeyHit(platform::kKeyF3)) options_.overlay = !options_.overlay;
  if (options_.overlay) DebugOverlay(camera_, nullptr, kDebugBounds | kDebugEllipsoids);
  const bool go_on = script_.EndFrame();
  platform::Flip();
  return go_on;
}

// Holding the right button turns the view with the mouse; otherwise the pointer is free to
// point at things.
void Yard::Look() {
  const bool right = platform::MouseDown(platform::kMouseRight) != 0;
  if (right != looking_) {
    platform::SetMouseRelative(right);
    looking_ = right;
  }
  // Read every frame, so that movement while not looking does not pile up.
  const int dx = platform::MouseXSpeed(), dy = platform::MouseYSpeed();
  if (looking_) {
    yaw_ -= dx * kMouseTurn;  // a positive yaw turns left
    pitch_ = std::clamp(pitch_ - dy * kMouseTurn, -80.0f, 80.0f);  // a positive pitch looks up
  }
  RotateEntity(player_, 0, yaw_, 0, 0);
  RotateEntity(camera_, pitch_, 0, 0, 0);
}

void Yard::Move(float dt) {
  using platform::KeyDown;
  float forward = 0, side = 0;
  if (KeyDown(platform::kKeyW) || KeyDown(platform::kKeyUp)) forward += 1;
  if (KeyDown(platform::kKeyS) || KeyDown(platform::kKeyDown)) forward -= 1;
  if (KeyDown(platform::kKeyD) || KeyDown(platform::kKeyRight)) side += 1;
  if (KeyDown(platform::kKeyA) || KeyDown(platform::kKeyLeft)) side -= 1;
  const float length = std::sqrt(forward * forward + side * side);
  if (length > 0) {
    const float step = kWalkSpeed * dt / length;
    MoveEntity(player_, side * step, 0, forward * step);  // along the way the player faces
  }
  // A jump only from the ground; the press is read either way, so none waits for a landing.
  const bool jump = platform::KeyHit(platform::kKeySpace) > 0;
  if (jump && on_ground_) {
    fall_speed_ = kJumpSpeed;
    ++jumps;
    EmitSound(player_, jump_sound_, 0.6f, 1);
    platform::DebugLog("yard: jump " + std::to_string(jumps) + " at frame " +
                       std::to_string(frame()));
  }
  fall_speed_ -= kGravity * dt;
  TranslateEntity(player_, 0, fall_speed_ * dt, 0, 1);
}

void Yard::TakeCoins() {
  for (Coin& coin : coins_) {
    if (coin.taken) continue;
    TurnEntity(coin.mesh, 0, 2, 0, 1);
    if (EntityDistance(player_, coin.mesh) > kCoinReach) continue;
    coin.taken = true;
    HideEntity(coin.mesh);
    ++coins_taken;
    EmitSound(coin.mesh, coin_sound_, 1, 1);  // heard from where the coin was
    platform::DebugLog("yard: coin " + std::to_string(coins_taken) + " of " +
                       std::to_string(coins_total) + " at frame " + std::to_string(frame()));
    if (coins_taken == coins_total) {
      won = true;
      platform::DebugLog("yard: all coins in " + Clock(seconds));
    }
  }
}

// The crate under the pointer lights up; a left click knocks it away from the player.
void Yard::KnockCrates() {
  hovered_ = nullptr;
  if (!looking_) {
    TEntity* picked = CameraPick(camera_, static_cast<float>(platform::MouseX()),
                                 static_cast<float>(platform::MouseY()));
    const bool is_crate = std::find(crates_.begin(), crates_.end(), picked) != crates_.end();
    if (is_crate && EntityDistance(player_, picked) < kCrateReach) hovered_ = picked;
  }
  for (TMesh* crate : crates_) {
    if (crate == hovered_) {
      EntityColor(crate, 255, 235, 160);
    } else {
      EntityColor(crate, 255, 255, 255);
    }
  }
  if (platform::MouseHit(platform::kMouseLeft) == 0 || hovered_ == nullptr) return;
  float dx = EntityX(hovered_, 1) - EntityX(player_, 1);
  float dz = EntityZ(hovered_, 1) - EntityZ(player_, 1);
  const float length = std::sqrt(dx * dx + dz * dz);
  if (length > 0) {
    dx /= length;
    dz /= length;
  }
  TranslateEntity(hovered_, 1.5f * dx, 0, 1.5f * dz, 1);
  TurnEntity(hovered_, 0, 25, 0, 0);
  EmitSound(hovered_, knock_sound_, 1, 1);
  ++crates_knocked;
  platform::DebugLog("yard: knocked a crate at frame " + std::to_string(frame()));
}

void Yard::DrawHud() {
  const float width = static_cast<float>(platform::WindowWidth());
  const float height = static_cast<float>(platform::WindowHeight());
  BeginFlat2D();
  platform::SetBlend(platform::kAlphaBlend);
  platform::SetAlpha(1);
  platform::SetColor(255, 255, 255);
  platform::SetScale(1.5f, 1.5f);
  platform::DrawText("Coins " + std::to_string(coins_taken) + " / " + std::to_string(coins_total),
                     16, 12);
  platform::DrawText("Time " + Clock(seconds), 16, 44);
  platform::SetScale(1, 1);
  if (looking_) {
    platform::DrawRect(width / 2 - 1, height / 2 - 6, 2, 12);  // a cross at the centre
    platform::DrawRect(width / 2 - 6, height / 2 - 1, 12, 2);
  } else if (hovered_ != nullptr) {
    platform::DrawText("click to knock", static_cast<float>(platform::MouseX()) + 16,
                       static_cast<float>(platform::MouseY()));
  }
  platform::SetAlpha(0.8f);
  platform::DrawText("WASD walk   Space jump   right mouse look   left mouse knock   "
                     "F11 full screen   Esc quit",
                     16, height - 28);
  if (won) {
    platform::SetAlpha(1);
    platform::SetColor(255, 220, 60);
    platform::SetScale(3, 3);
    const std::string text = "All coins in " + Clock(seconds) + "!";
    platform::DrawText(text, width / 2 - 1.5f * platform::TextWidth(text), height / 2 - 60);
  }
  EndFlat2D();
}

void Yard::ShutDown() {
  for (platform::Sound* sound : {coin_sound_, jump_sound_, knock_sound_, hum_sound_}) {
    platform::FreeSound(sound);
  }
  ClearWorld(1, 1, 1);
  platform::ShutdownAudio();
  platform::CloseWindow();
}
