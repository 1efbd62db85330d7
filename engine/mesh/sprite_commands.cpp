// The sprite commands: each checks its receiver, then forwards to the TSprite method or class
// function of the same name.
#include "engine/core/command.h"
#include "engine/engine.h"

TSprite* CreateSprite(TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "CreateSprite");
  return TSprite::CreateSprite(parent);
}
TSprite* LoadSprite(const std::string& file, int flags, TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "LoadSprite");
  return TSprite::LoadSprite(file, flags, parent);
}
int HandleSprite(TSprite* sprite, float x, float y) {
  ENGINE_REQUIRE(sprite, "HandleSprite");
  return sprite->HandleSprite(x, y);
}
int RotateSprite(TSprite* sprite, float angle) {
  ENGINE_REQUIRE(sprite, "RotateSprite");
  return sprite->RotateSprite(angle);
}
int ScaleSprite(TSprite* sprite, float x, float y) {
  ENGINE_REQUIRE(sprite, "ScaleSprite");
  return sprite->ScaleSprite(x, y);
}
int SpriteViewMode(TSprite* sprite, int mode) {
  ENGINE_REQUIRE(sprite, "SpriteViewMode");
  return sprite->SpriteViewMode(mode);
}
