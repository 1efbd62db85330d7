// The yard: a small first-person game. Walk round a walled yard, jump, and collect the eight
// coins as fast as you can; click a crate to knock it. docs/tutorial.md builds a third-person
// game in the same yard step by step.
//
// A Yard is the whole game: StartUp opens the window and builds the scene, Frame runs one
// frame, ShutDown frees everything. main.cpp runs it from the command line; the test runs it
// frame by frame from a replay.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/platform.h"
#include "platform/run_script.h"

class Yard {
 public:
  // data_dir holds the files yard_assets wrote (the models, textures and sounds).
  Yard(const std::string& data_dir, const platform::RunOptions& options);

  void StartUp();
  bool Frame();  // false once the game should end
  void ShutDown();

  // What the game shows and tests read.
  int coins_taken = 0;
  int coins_total = 0;
  int crates_knocked = 0;
  int jumps = 0;
  float seconds = 0;  // the clock: time played until the last coin
  bool won = false;
  int frame() const { return script_.Frame(); }

 private:
  struct Coin {
    TMesh* mesh = nullptr;
    bool taken = false;
  };

  void Look();
  void Move(float dt);
  void TakeCoins();
  void KnockCrates();
  void DrawHud();

  std::string data_dir_;
  platform::RunOptions options_;
  platform::RunScript script_;

  TPivot* player_ = nullptr;  // the body that collides; the camera sits at its eyes
  TCamera* camera_ = nullptr;
  TMesh* yard_ = nullptr;
  std::vector<TMesh*> crates_;
  std::vector<Coin> coins_;
  TEntity* hovered_ = nullptr;  // the crate under the pointer, if any

  platform::Sound* coin_sound_ = nullptr;
  platform::Sound* jump_sound_ = nullptr;
  platform::Sound* knock_sound_ = nullptr;
  platform::Sound* hum_sound_ = nullptr;

  float yaw_ = 0, pitch_ = 0;  // where the player looks, degrees
  float fall_speed_ = 0;       // units a second, up positive
  bool on_ground_ = false;
  bool looking_ = false;  // right button held: the mouse turns the view
};
