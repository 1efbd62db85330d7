// What the game adds to the play the Parts describe, all on by default and all off with --plain:
// the level's baked light with kerbs along its edges and a glowing core, a sky of stars, a halo
// and a beam of light over the cheese, an arrow at the screen's edge pointing the way to it, a
// line naming the keys on the title screen, sound effects (a start cue, footsteps, a whoosh when
// the cone falls, a chime at the cheese), and the session's best time on the end screens. None
// of it changes the game's rules: nothing added is pickable, draws from the game's random numbers
// or writes to disk.
#pragma once

#include <string>

class TCamera;
class TMesh;
class TTexture;
class TSprite;
class basicExtrudedSpherical;
class player;
namespace platform {
struct Sound;
}

// "Arrow keys or stick: move   Space: start   Esc: quit", the title screen's line under "Press Space".
extern const char* const kKeysHint;

class GameExtras {
 public:
  // Loads what the additions use from the asset folder (the current directory): the sky, the
  // level's edges and light ramp, the cheese's halo and beam, the sounds; the camera listens.
  // Whatever is missing is left out, with one debug-log line.
  void StartUp(TCamera* camera);
  // Frees the sounds (the world's entities and textures go with ClearWorld).
  void ShutDown();
  // Dresses a new attempt's level: the baked light on its mesh, the edges, halo and beam.
  void NewLevel(basicExtrudedSpherical& level);

  // Events of the frame loop.
  void AttemptStarted();
  // After the playing state's logic: footsteps while the cone walks, the whoosh as it leaves
  // the surface.
  void AfterPlayStep(const basicExtrudedSpherical& level, const player& thePlayer);
  // The cheese is reached at the clock's time; records the session's best.
  void Won(int minutes, int seconds);

  // 2D drawing.
  void DrawTitle(int frameCounter);
  void DrawWayToCheese(TCamera* camera, const basicExtrudedSpherical& level, const player& thePlayer);
  void DrawBestTime();

  // The session's best time in clock seconds (minutes x 60 + seconds), -1 before the first win.
  int bestSeconds() const { return bestSeconds_; }
  // Whether the latest win set the best time.
  bool newBest() const { return newBest_; }
  // Footsteps played in the current attempt, and whether its fall was heard.
  int steps() const { return steps_; }
  bool fallHeard() const { return fallHeard_; }
  // Where the last arrow was drawn (window pixels) and whether one was drawn this frame.
  bool arrowShown() const { return arrowShown_; }
  float arrowX() const { return arrowX_; }
  float arrowY() const { return arrowY_; }

 private:
  void Play(platform::Sound* sound, float volume);

  TCamera* camera_ = nullptr;
  TMesh* sky_ = nullptr;
  TMesh* edgesTemplate_ = nullptr;
  TTexture* lightRamp_ = nullptr;
  TTexture* halo_ = nullptr;
  TTexture* beam_ = nullptr;
  TSprite* haloSprite_ = nullptr;  // of the current level (freed with it)
  platform::Sound* startSound_ = nullptr;
  platform::Sound* stepSound_ = nullptr;
  platform::Sound* fallSound_ = nullptr;
  platform::Sound* winSound_ = nullptr;

  int bestSeconds_ = -1;
  bool newBest_ = false;
  float walked_ = 0;  // world units since the last footstep
  int steps_ = 0;
  bool fallHeard_ = false;
  unsigned stepCount_ = 0;  // alternates the footsteps' pitch
  int haloFrame_ = 0;
  bool arrowShown_ = false;
  float arrowX_ = 0, arrowY_ = 0;
};
