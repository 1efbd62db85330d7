// Renders a score to a stereo loop with simple instrument models (a struck-string piano, a
// plucked bass, kick, brushes and ride from shaped noise). Rendering is periodic: a note whose
// tail runs past the end of the loop continues at its start, so the loop joins without a click.
#pragma once

#include "tools/assetgen/music_score.h"
#include "tools/assetgen/ogg_writer.h"

namespace assetgen {

// The whole loop at rate samples per second, scaled so its largest sample is peak.
StereoTrack RenderLoop(const Score& score, int rate, double peak);

}  // namespace assetgen
