#include "game/game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <vector>

#include "engine/engine.h"
#include "game/text2d.h"
#include "platform/platform.h"

namespace {

constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr float kPlanetRadius = 1.5f;
constexpr float kGravity = 0.1f;
constexpr float kPlayerSpeed = 0.025f;
constexpr float kCameraZoom = 4.0f;
// Sizes that decide when the cone touches the cheese: the cone is scaled 0.1 (radius 0.1); the
// cheese model spans about -1..1 and is scaled 0.07.
constexpr float kConeRadius = 0.1f;
constexpr float kCheeseRadius = 0.07f;
const char* const kCredit = "A game by the Stay Aboard! team, 2026";

}  // namespace

// Seconds below ten get a leading zero: "Time: " with 1 and 5 gives "Time: 01:05".
std::string clockText(const std::string& prefix, int minutes, int seconds) {
  return prefix + "0" + std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") +
         std::to_string(seconds);
}

// The angle, in degrees, that the two touching radii span at the planet's surface. For a radius of
// 1.5 it is atan(0.17 / 1.5), about 6.5 degrees.
float winAngle(float planetRadius) {
  return static_cast<float>(std::atan((kConeRadius + kCheeseRadius) / planetRadius) *
                            57.29577951308232);
}

Game::Game(const platform::RunOptions& options, bool plain)
    : options_(options), overlay_(options.overlay) {
  if (!plain) extras = std::make_unique<GameExtras>();
}

Game::~Game() = default;

void Game::StartUp() {
  platform::SetAppTitle("Stay Aboard!");
  Graphics3D(800, 600, 0, 2, 60);
  std::string error;
  if (!script_.Start(options_, error)) platform::Fatal(error);

  musicChannel = platform::AllocChannel();
  music = platform::LoadSound("TheCatsPajamas.OGG", platform::kSoundLoop);
  platform::SetChannelVolume(musicChannel, 2.0f);
  platform::PlaySound(music, musicChannel);

  levelTemplate = LoadMesh("testextrudedplanet.b3d", nullptr);
  HideEntity(levelTemplate);
  cheeseTemplate = LoadMesh("cheese.b3d", nullptr);
  HideEntity(cheeseTemplate);

  camera = CreateCamera(nullptr);
  PositionEntity(camera, 0, 0, 10, 0);
  CameraRange(camera, 0.01f, 1000);
  if (extras) extras->StartUp(camera);

  light = CreateLight(1, nullptr);
  PositionEntity(light, 0, 0, 10, 0);

  NewAttempt();
  input = std::make_unique<inputHandler>();
  airborneFrames = 0;
  PointEntity(light, level->centerPivot, 0);
  quit = 0;
  state = kTitle;
}

// The new-attempt construction: a fresh level and a fresh player.
void Game::NewAttempt() {
  level = std::make_unique<basicExtrudedSpherical>(levelTemplate, cheeseTemplate);
  level->setSpheroidProperties(kPlanetRadius, kGravity, kPlayerSpeed, kCameraZoom);
  level->setup();
  TurnEntity(level->mainMesh, 180, 0, 0, 0);
  if (extras) extras->NewLevel(*level);

  thePlayer = std::make_unique<player>();
  thePlayer->x = 0;
  thePlayer->y = 0;
  thePlayer->z = 10;
  thePlayer->setup();
}

bool Game::Frame() {
  platform::PollEvents();
  script_.BeginFrame();

  if (platform::AppTerminate() == 1) quit = 1;
  if (platform::KeyHit(kEscape) == 1) quit = 1;
  ++frameCounter;
  if (frameCounter % 30 == 0) blink = 1 - blink;

  UpdateWorld(1.0f);
  RenderWorld();
  BeginFlat2D();
  reset2DState();
  const int before = state;
  switch (state) {
    case kTitle: Title(); break;
    case kPlaying: Playing(); break;
    default: EndScreen(); break;
  }
  EndFlat2D();
  // The debug overlay, off unless asked for (--overlay, or F3 at any time).
  if (platform::KeyHit(platform::kKeyF3)) overlay_ = !overlay_;
  if (overlay_) DebugOverlay(camera, nullptr, kDebugBounds | kDebugEllipsoids);
  if (state != before) {
    platform::DebugLog("game: state " + std::to_string(before) + " -> " + std::to_string(state) +
                       " at frame " + std::to_string(script_.Frame()) + ", " +
                       clockText("time ", minutes, seconds));
  }
  if (!script_.EndFrame()) quit = 1;
  platform::Flip();
  platform::Cls();

  return quit == 0;
}

// Space starts (or restarts) on a new press; the joystick button, read only when Space has no
// press waiting, counts while held.
bool Game::StartTest() { return platform::KeyHit(kSpace) != 0 || platform::JoyDown(0, 0) != 0; }

void Game::Title() {
  platform::SetScale(4, 4);
  drawTextCentred("Stay", 400, 200, 1);
  drawTextCentred("Aboard", 400, 300, 1);
  platform::SetScale(2, 2);
  if (blink == 1) drawTextCentred("Press Space", 400, 400, 1);
  if (extras) extras->DrawTitle(frameCounter);
  platform::SetScale(1, 1);
  drawTextCentred(kCredit, 400, 550, 1);

  if (StartTest()) {
    state = kPlaying;
    frameCounter = 0;
    minutes = 0;
    seconds = 0;
    if (extras) extras->AttemptStarted();
  }
}

void Game::Playing() {
  if (frameCounter % 60 == 0) {
    ++seconds;
    if (seconds == 60) {
      seconds = 0;
      ++minutes;
    }
  }
  platform::SetScale(2, 2);
  platform::DrawText(clockText("Time: ", minutes, seconds), 10, 10);
  PlayStep();
  if (extras) {
    extras->AfterPlayStep(*level, *thePlayer);
    if (state == kWon) extras->Won(minutes, seconds);
    if (state == kPlaying) extras->DrawWayToCheese(camera, *level, *thePlayer);
  }
}

void Game::PlayStep() {
  const inputResult& result = input->Update();
  // The level updates first, the player then takes its speed from the level, and the camera is
  // placed last, once both have moved.
  level->Update(thePlayer.get(), result, camera);
  thePlayer->speed = level->playerMovementSpeed;
  thePlayer->Update(result, camera, level.get());
  level->camera(camera, thePlayer.get());

  // No surface under the player any more: input stops counting.
  if (EntityDistance(level->surfacePiv, level->centerPivot) < 0.75f * level->planetRadius) {
    thePlayer->allowMove = 0;
    thePlayer->vx = 0;
    thePlayer->vy = 0;
  }
  if (EntityDistance(thePlayer->piv, level->centerPivot) < 0.5f * level->planetRadius) {
    state = kFellOff;
  }
  if (thePlayer->allowMove == 0) {
    // The count is cleared only between attempts, so separate spells without movement add up; the
    // 61st such frame ends the game.
    ++airborneFrames;
    if (airborneFrames > 60) state = kFellOff;
  }

  const float pitch = EntityPitch(level->centerPivot, 1);
  const float yaw = EntityYaw(level->centerPivot, 1);
  const float roll = EntityRoll(level->centerPivot, 1);
  std::cout << pitch << ":" << yaw << ":" << roll << "\n";

  // Won when the cone touches the cheese; tested after the falls, so it wins a tie.
  if (angleToCheese() < winAngle(level->planetRadius)) state = kWon;
}

float Game::angleToCheese() const {
  // The angle between the directions from the level's centre to the player and to the cheese.
  TFormVector(0, 0, 1, level->cheesepiv, nullptr);
  // The cheese's direction is its pivot's forward axis turned into world space. Only directions
  // matter, so both lengths are divided out below.
  const float cx = TFormedX(), cy = TFormedY(), cz = TFormedZ();
  const float px = EntityX(thePlayer->piv, 1) - EntityX(level->centerPivot, 1);
  const float py = EntityY(thePlayer->piv, 1) - EntityY(level->centerPivot, 1);
  const float pz = EntityZ(thePlayer->piv, 1) - EntityZ(level->centerPivot, 1);
  const float plen = std::sqrt(px * px + py * py + pz * pz);
  const float clen = std::sqrt(cx * cx + cy * cy + cz * cz);
  // A zero length has no direction; 180 is the widest angle, so it cannot count as a win.
  if (plen <= 0 || clen <= 0) return 180.0f;
  // Rounding can push the cosine just past 1, where acos gives NaN and the win test would fail
  // with the player right on the cheese.
  const float cosine = std::clamp((px * cx + py * cy + pz * cz) / (plen * clen), -1.0f, 1.0f);
  return static_cast<float>(std::acos(cosine) * 57.29577951308232);
}

void Game::EndScreen() {
  platform::SetColor(0, 0, 0);
  platform::SetAlpha(0.4f);
  platform::DrawRect(0, 0, 800, 600);
  platform::SetColor(255, 255, 255);
  platform::SetAlpha(1.0f);

  platform::SetScale(4, 4);
  drawTextCentred(state == kFellOff ? "You Fell" : "You Got", 400, 200, 1);
  drawTextCentred(state == kFellOff ? "Off!" : "Winning Cheese!", 400, 300, 1);
  platform::SetScale(2, 2);
  if (blink == 1) drawTextCentred(clockText("you took: ", minutes, seconds), 400, 400, 1);
  if (extras) extras->DrawBestTime();
  platform::SetScale(2, 2);
  drawTextCentred("press space to try again", 400, 500, 1);

  if (StartTest()) Restart();
}

void Game::Restart() {
  level->Free();
  thePlayer->Free();
  state = kPlaying;
  frameCounter = 0;
  minutes = 0;
  seconds = 0;
  airborneFrames = 0;
  NewAttempt();
  if (extras) extras->AttemptStarted();
}

void Game::ShutDown() {
  ClearWorld(1, 1, 1);
  level.reset();
  thePlayer.reset();
  platform::FreeSound(music);
  music = nullptr;
  if (extras) extras->ShutDown();
  platform::ShutdownAudio();
  platform::CloseWindow();
}

int RunGame(int argc, char** argv) {
  // --plain is the game's own; the rest are the run options every program takes.
  std::vector<char*> args;
  bool plain = false;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == kPlainOption) {
      plain = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  const std::string usage = platform::RunUsage("stay_aboard") + "                   [" + kPlainOption +
                            "]  (the game without its additions: no sounds, sky, lit level,\n"
                            "                             cheese beam, arrow, key line or best time)\n";
  platform::RunOptions options;
  std::string error;
  if (!platform::ParseRunOptions(static_cast<int>(args.size()), args.data(), options, error)) {
    std::cerr << "stay_aboard: " << error << "\n" << usage;
    return 2;
  }
  if (options.help) {
    std::cout << usage;
    return 0;
  }
  if (options.report) {
    // What this machine has, in the game's window, and nothing of the game itself.
    platform::SetAppTitle("Stay Aboard!");
    Graphics3D(800, 600, 0, 2, 60);
    std::cout << HardwareReport();
    platform::ShutdownAudio();
    platform::CloseWindow();
    return 0;
  }
  platform::UseDataBesideProgram("testextrudedplanet.b3d", options);
  try {
    Game game(options, plain);
    game.StartUp();
    while (game.Frame()) {
    }
    platform::DebugLog("game: ended after frame " + std::to_string(game.framesRun()));
    game.ShutDown();
  } catch (const std::exception& e) {
    // A model file that is not valid B3D ends the program with the loader's message.
    platform::Fatal(e.what());
  }
  return 0;
}
