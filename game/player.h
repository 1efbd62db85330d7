// The player: a small red cone carried by a pivot. Each playing frame it turns the input
// direction (relative to the camera's view) into a world-space step with a little inertia, moves
// its pivot by it and turns the cone towards its motion. The level pulls the pivot onto the
// surface; the main program decides when the player has fallen. A new player is made for every
// attempt; Free releases its entities.
#pragma once

class TMesh;
class TPivot;
class TCamera;
class planet;
class inputResult;

class player {
 public:
  virtual ~player() = default;

  float x = 0, y = 0, z = 0;        // start position, read by setup
  float nx = 0, ny = 0, nz = 0;     // last picked surface normal (written by the level)
  float vx = 0, vy = 0, vz = 0;     // input velocity in camera space
  float vx2 = 0, vy2 = 0, vz2 = 0;  // slow follower of the input velocity (momentum)
  float totalVX = 0, totalVY = 0, totalVZ = 0;  // this frame's step in camera space
  float lastX = 0, lasty = 0, lastz = 0;        // pivot position at the start of the last Update
  float angle = 0, lastangle = 0;
  float speed = 0.02f;  // input acceleration per frame
  TMesh* mesh = nullptr;
  TPivot* piv = nullptr;
  int allowMove = 1;
  float jumpVel = 0;

  virtual void setup();
  virtual void Update(const inputResult& input, TCamera* camera, planet* level);
  virtual void Free();
};
