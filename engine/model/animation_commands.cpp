// The animation and recorded-frame commands: each checks its receiver, then forwards to the
// TEntity method of the same name.
#include "engine/core/command.h"
#include "engine/engine.h"

int Animate(TEntity* entity, int mode, float speed, int seq, int trans) {
  ENGINE_REQUIRE(entity, "Animate");
  return entity->Animate(mode, speed, seq, trans);
}
int Animating(TEntity* entity) {
  ENGINE_REQUIRE(entity, "Animating");
  return entity->Animating();
}
int AnimLength(TEntity* entity) {
  ENGINE_REQUIRE(entity, "AnimLength");
  return entity->AnimLength();
}
int AnimSeq(TEntity* entity) {
  ENGINE_REQUIRE(entity, "AnimSeq");
  return entity->AnimSeq();
}
float AnimTime(TEntity* entity) {
  ENGINE_REQUIRE(entity, "AnimTime");
  return entity->AnimTime();
}
int ExtractAnimSeq(TEntity* entity, int first, int last, int seq) {
  ENGINE_REQUIRE(entity, "ExtractAnimSeq");
  return entity->ExtractAnimSeq(first, last, seq);
}
int CountAnimSeqs(TEntity* entity) {
  ENGINE_REQUIRE(entity, "CountAnimSeqs");
  return entity->CountAnimSeqs();
}
int FindAnimSeq(TEntity* entity, const std::string& name) {
  ENGINE_REQUIRE(entity, "FindAnimSeq");
  return entity->FindAnimSeq(name);
}
std::string AnimSeqName(TEntity* entity, int seq) {
  ENGINE_REQUIRE(entity, "AnimSeqName");
  return entity->AnimSeqName(seq);
}
int SetAnimTime(TEntity* entity, float time, int seq) {
  ENGINE_REQUIRE(entity, "SetAnimTime");
  return entity->SetAnimTime(time, seq);
}
int InsertFrame(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "InsertFrame");
  return entity->InsertFrame(index);
}
int PlayFrame(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "PlayFrame");
  return entity->PlayFrame(index);
}
int RecordFrame(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "RecordFrame");
  return entity->RecordFrame(index);
}
int SetAnimationFrame(TEntity* entity, int index, float x, float y, float z, float pitch,
                      float yaw, float roll, float sx, float sy, float sz) {
  ENGINE_REQUIRE(entity, "SetAnimationFrame");
  return entity->SetAnimationFrame(index, x, y, z, pitch, yaw, roll, sx, sy, sz);
}
int TweenFrame(TEntity* entity, float frame) {
  ENGINE_REQUIRE(entity, "TweenFrame");
  return entity->TweenFrame(frame);
}
