// The game's small 2D helpers: text placement over the 3D frame, the per-frame reset of the 2D
// drawing state, and the direction angle used by the input handler.
#pragma once

#include <string>

// Draws text so that its centre lies at x (and at y when centreVertically is 1), at the
// current 2D scale. Width and height are halved with integer division before scaling.
void drawTextCentred(const std::string& text, float x, float y, int centreVertically);
// Draws text ending at x: left edge x - width * scale x, top edge y.
void drawTextRight(const std::string& text, float x, float y);
// Alpha blending, alpha 1, scale 1 x 1, rotation 0, colour white.
void reset2DState();
// -atan2(y1 - y2, x1 - x2) in degrees.
float pointAngle(float x1, float y1, float x2, float y2);
