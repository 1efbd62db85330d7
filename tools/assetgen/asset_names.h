// File names of everything assetgen writes; the models name their textures by these.
#pragma once

namespace assetgen {

constexpr const char* kLevelModel = "testextrudedplanet.b3d";
constexpr const char* kCheeseModel = "cheese.b3d";
constexpr const char* kMusic = "TheCatsPajamas.OGG";
constexpr const char* kRouteFile = "level_route.txt";

constexpr const char* kWalkwayTexture = "level_flagstones.png";
constexpr const char* kWallTexture = "level_rock.jpg";
constexpr const char* kCoreTexture = "level_magma.jpg";
constexpr const char* kPadTexture = "level_pad.png";
constexpr const char* kCheeseTexture = "cheese_paste.png";
constexpr const char* kRindTexture = "cheese_rind.png";

// What the game adds to the level unless it runs --plain: the level's baked light (a ramp that
// texture coordinate set 1 of the level model looks up), kerbs and the core's glow, the sky, the
// cheese's halo and beam, and the sound effects.
constexpr const char* kLightRampTexture = "level_light.png";
constexpr const char* kEdgesModel = "level_edges.b3d";
constexpr const char* kSkyModel = "sky.b3d";
constexpr const char* kStarTexture = "sky_star.png";
constexpr const char* kHaloTexture = "cheese_halo.png";
constexpr const char* kBeamTexture = "cheese_beam.png";
constexpr const char* kStartSound = "sfx_start.wav";
constexpr const char* kStepSound = "sfx_step.wav";
constexpr const char* kFallSound = "sfx_fall.wav";
constexpr const char* kWinSound = "sfx_win.wav";

// The terrain example's island (island_map.h).
constexpr const char* kIslandHeightMap = "island_height.png";
constexpr const char* kIslandColourMap = "island_colour.png";
constexpr const char* kIslandDetail = "island_detail.png";

}  // namespace assetgen
