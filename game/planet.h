// Levels: a small body the player walks around on the outside. `planet` holds the properties,
// the pivots and the camera follow; `basicExtrudedSpherical` is the one level the game uses: a
// copy of the level mesh scaled to the planet radius, a spinning cheese on a fixed bearing,
// forty drifting decorations, and the per-frame surface pick that pulls the player onto it.
// The main program makes one level per attempt and frees it (Free) before a restart.
#pragma once

class TMesh;
class TPivot;
class TCamera;
class player;
class inputResult;

class planet {
 public:
  static constexpr int CAM_SMOOTH_CHASE = 0;
  static constexpr int CAM_HUG_NORMALS = 1;
  static constexpr int CAM_STATIONARY = 2;

  virtual ~planet() = default;

  float camx = 0, camy = 0, camz = 0;
  float x = 0, y = 0, z = 0;  // centre of the level in the world
  float gravityForce = 0;
  float activeGravityForce = 0;
  float planetRadius = 0;
  float torusRingRadius = 0;
  float cameraZoomLevel = 0;
  int playerOnSurface = 0;
  float playerMovementSpeed = 0.02f;
  int cameraMovementStyle = 0;
  TMesh* mainMesh = nullptr;
  TPivot* gravityPivot = nullptr;
  TPivot* cameraPivot = nullptr;
  TPivot* centerPivot = nullptr;
  TPivot* camTargetPivot = nullptr;
  TPivot* camTargetCenterPivot = nullptr;
  TPivot* surfacePiv = nullptr;
  TPivot* playerAlignmentPivot = nullptr;

  virtual void setSpheroidProperties(float radius, float gravity, float speed, float zoom);
  virtual void setCuboidProperties(float radius, float gravity, float speed, float zoom);
  virtual void setTorusProperties(float radius, float ringRadius, float gravity, float speed,
                                  float zoom);
  virtual void setup() = 0;
  virtual void Free() = 0;
  virtual void camera(TCamera* cam, player* thePlayer);
  virtual void Update(player* thePlayer, const inputResult& input, TCamera* cam) = 0;
};

class basicExtrudedSpherical : public planet {
 public:
  static constexpr int kDecorations = 40;

  // The level and cheese templates loaded (and hidden) once by the main program.
  basicExtrudedSpherical(TMesh* levelTemplate, TMesh* cheeseTemplate);

  float surfVX = 0, surfVY = 0, surfVZ = 0;
  TMesh* theCheese = nullptr;
  TPivot* cheesepiv = nullptr;
  TMesh* othermeshes[kDecorations] = {};
  TPivot* otherPiv = nullptr;
  TPivot* otherPiv2 = nullptr;

  void setup() override;
  void Free() override;
  void Update(player* thePlayer, const inputResult& input, TCamera* cam) override;

 private:
  TMesh* levelTemplate_;
  TMesh* cheeseTemplate_;
};
