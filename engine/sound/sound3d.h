// TSound3D: sounds placed in the scene. One entity is the listener (usually the camera); a
// sound emitted from an entity plays on a channel of its own that follows the entity. After
// each UpdateWorld every such channel's volume falls with the emitter's distance from the
// listener, its pan is the emitter's direction seen from the listener (left of the listener,
// left ear), and its pitch rises or falls with their speeds towards or away from each other
// (the Doppler effect). The channels themselves are the platform's (platform/audio.h).
#pragma once

#include <vector>

#include "engine/core/entity_link.h"

class TEntity;
namespace platform {
struct Sound;
}

class TSound3D {
 public:
  // Makes entity the listener (none: sounds play centred at their own volume). distance: up to
  // it a sound plays at full volume; beyond it the volume is distance / (distance + rolloff x
  // (d - distance)) for an emitter d units away. doppler scales the pitch shift from the
  // speeds (0 off, 1 as in air, the speed of sound being 343 units a second).
  static int SoundListener(TEntity* listener, float distance, float rolloff, float doppler);
  // Plays sound on a free channel from entity's position, at volume times the fall-off and
  // pitch times the Doppler shift; returns the channel (0 when no channel is free or there is
  // no audio). The channel follows the entity while it plays (after the entity is freed, from
  // its last position).
  static int EmitSound(TEntity* entity, platform::Sound* sound, float volume, float pitch);
  // Sets every emitting channel from the positions now (UpdateWorld calls it last). seconds is
  // the time since the previous update, for the speeds (0: no Doppler shift this time).
  static void Update(float seconds);
  // Forgets the listener and every emitter (ClearWorld).
  static void Clear();
};

// The 3D sound state in g_world. Emitted sounds play on channels the engine allocated for
// itself, so no other sound can take over a channel the engine still steers.
struct TSound3DState {
  struct Place {
    float x = 0, y = 0, z = 0;     // world position at the last update
    float vx = 0, vy = 0, vz = 0;  // world velocity (units a second) since the one before
  };
  struct Emitter {
    int channel = 0;
    EntityLink entity;
    float volume = 1, pitch = 1;
    Place place;
  };
  EntityLink listener;
  float distance = 1, rolloff = 1, doppler = 1;
  Place listener_place;
  std::vector<Emitter> emitters;  // one per channel of the engine's, playing or idle
};
