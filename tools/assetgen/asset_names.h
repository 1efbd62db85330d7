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

}  // namespace assetgen
