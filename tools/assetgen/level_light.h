// The level's baked light. Texture coordinate set 1 of every level vertex looks up the light
// ramp (kLightRampTexture): u is the brightness there (0 dark .. 1 full), v picks the ramp's row,
// a tint per material. The game, unless it runs --plain, draws the level full bright with the ramp
// multiplied in, so the picture no longer depends on where the single light shines from.
#pragma once

#include <array>

namespace assetgen {

enum LightRow { kRowStone, kRowWall, kRowStartPad, kRowCheesePad, kRowCore, kRowKerb, kRowGlow, kRowSpare };
constexpr int kLightRows = 8;  // a power of two, as texture sizes are

// Tint of each row at full brightness (red, green, blue, 0..1).
constexpr std::array<std::array<double, 3>, kLightRows> kRowTints = {{
    {1.0, 1.0, 1.0},     // walkway tops
    {0.95, 0.92, 0.88},  // walls
    {0.75, 0.9, 1.0},    // start pad
    {1.0, 0.88, 0.4},    // cheese pad
    {1.0, 1.0, 1.0},     // core: its texture as it is
    {0.98, 0.95, 0.82},  // kerbs (level_edges.b3d)
    {1.0, 0.42, 0.08},   // the core's glow (level_edges.b3d, added to what is behind)
    {1.0, 1.0, 1.0},     // not used yet
}};

constexpr int kRampWidth = 256;
constexpr int kRampRowHeight = 8;  // pixels per row, so filtering never mixes two rows

// The v coordinate of a row's centre.
constexpr double RowV(LightRow row) { return (row + 0.5) / kLightRows; }

}  // namespace assetgen
