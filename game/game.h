// The game program: start-up, the frame loop and its states (title, playing, fell off, won).
// A Game holds what the program keeps for the whole run; RunGame drives one from the command
// line, and tests drive one frame by frame.
#pragma once

#include <memory>
#include <string>

#include "game/extras.h"
#include "game/input_handler.h"
#include "game/planet.h"
#include "game/player.h"
#include "platform/run_script.h"

class TCamera;
class TLight;
class TMesh;
namespace platform {
struct Sound;
}

enum GameState { kTitle = 0, kPlaying = 1, kFellOff = 2, kWon = 3 };

// "Time: 0" + minutes + ":" + ("0" below ten seconds) + seconds; prefix "you took: 0" likewise.
std::string clockText(const std::string& prefix, int minutes, int seconds);

// The angle, in degrees, between the centre-to-player and centre-to-cheese directions below
// which the cone touches the cheese: the cone's radius plus the cheese's, seen from the centre
// at the planet radius.
float winAngle(float planetRadius);

class Game {
 public:
  // plain: without the additions (game/extras.h), exactly the game the rules describe.
  explicit Game(const platform::RunOptions& options, bool plain = false);
  ~Game();

  // Start-up: title, window, music, templates, camera, light, first level, input, player.
  void StartUp();
  // One frame of the loop; returns false once the program should end.
  bool Frame();
  // ClearWorld, close the window.
  void ShutDown();

  // The program's values (start values as the game begins).
  int state = kTitle;
  int frameCounter = 0;
  int blink = 0;
  int minutes = 0;
  int seconds = 0;
  int airborneFrames = 0;
  int quit = 0;
  TCamera* camera = nullptr;
  TLight* light = nullptr;
  std::unique_ptr<basicExtrudedSpherical> level;
  std::unique_ptr<inputHandler> input;
  std::unique_ptr<player> thePlayer;
  TMesh* levelTemplate = nullptr;
  TMesh* cheeseTemplate = nullptr;
  int musicChannel = 0;
  platform::Sound* music = nullptr;
  // The additions; none with --plain.
  std::unique_ptr<GameExtras> extras;

  int framesRun() const { return script_.Frame(); }
  // The playing state's logic without its drawing: input, level, player, camera, the fall and
  // win tests and the diagnostic line.
  void PlayStep();
  // Degrees between the centre-to-player and centre-to-cheese directions.
  float angleToCheese() const;
  // The restart sequence of the end screens: free the level and the player, reset the clock
  // and build a new attempt.
  void Restart();

 private:
  void NewAttempt();
  bool StartTest();
  void Title();
  void Playing();
  void EndScreen();

  platform::RunOptions options_;
  platform::RunScript script_;
  bool overlay_ = false;  // the debug overlay is drawn
};

// The game's own option, taken out of argv before the run options are parsed.
constexpr const char* kPlainOption = "--plain";

int RunGame(int argc, char** argv);
