// The commands of sound in the scene: thin forwards to TSound3D.
#include "engine/core/command.h"
#include "engine/engine.h"

int SoundListener(TEntity* listener, float distance, float rolloff, float doppler) {
  ENGINE_ALLOW_NONE(listener, "SoundListener");
  return TSound3D::SoundListener(listener, distance, rolloff, doppler);
}
int EmitSound(TEntity* entity, platform::Sound* sound, float volume, float pitch) {
  ENGINE_REQUIRE(entity, "EmitSound");
  return TSound3D::EmitSound(entity, sound, volume, pitch);
}
