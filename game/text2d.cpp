/*
 * Positions text by measuring it and shifting its origin by the scaled size, resets the 2D drawing
 * state and computes direction angles. The text helpers read the current scale, so set it before
 * calling them.
 */
#include "game/text2d.h"

#include <cmath>

#include "platform/draw2d.h"

void drawTextCentred(const std::string& text, float x, float y, int centreVertically) {
  float sx = 1, sy = 1;
  platform::GetScale(sx, sy);
  if (centreVertically == 1) y -= static_cast<float>(platform::TextHeight(text) / 2) * sy;
  x -= static_cast<float>(platform::TextWidth(text) / 2) * sx;
  platform::DrawText(text, x, y);
}

void drawTextRight(const std::string& text, float x, float y) {
  float sx = 1, sy = 1;
  platform::GetScale(sx, sy);
  platform::DrawText(text, x - static_cast<float>(platform::TextWidth(text)) * sx, y);
}

void reset2DState() {
  platform::SetBlend(platform::kAlphaBlend);
  platform::SetAlpha(1.0f);
  platform::SetScale(1.0f, 1.0f);
  platform::SetRotation(0.0f);
  platform::SetColor(255, 255, 255);
}

float pointAngle(float x1, float y1, float x2, float y2) {
  constexpr double kDegrees = 57.29577951308232;
  // Seen from the origin, the point (1, 0) gives -180 and (0, 1) gives 90.
  return static_cast<float>(-std::atan2(static_cast<double>(y1 - y2), static_cast<double>(x1 - x2)) * kDegrees);
}
