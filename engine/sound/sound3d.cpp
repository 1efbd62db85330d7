#include "engine/sound/sound3d.h"

#include <algorithm>
#include <cmath>

#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "platform/audio.h"
#include "platform/log.h"

namespace {

constexpr float kSpeedOfSound = 343.0f;  // units a second
constexpr std::size_t kMaxEmitters = 32;

using Place = TSound3DState::Place;

// Moves place to entity's world position; the velocity is the move over seconds (0: none).
void Follow(Place& place, TEntity* entity, float seconds) {
  const float x = entity->EntityX(1), y = entity->EntityY(1), z = entity->EntityZ(1);
  const bool timed = seconds > 0;
  place.vx = timed ? (x - place.x) / seconds : 0;
  place.vy = timed ? (y - place.y) / seconds : 0;
  place.vz = timed ? (z - place.z) / seconds : 0;
  place.x = x;
  place.y = y;
  place.z = z;
}

// Volume factor, pan and pitch factor of a sound at place, heard by the listener.
struct Heard {
  float gain = 1, pan = 0, shift = 1;
};

Heard Hear(const TSound3DState& s, const Place& at) {
  Heard h;
  TEntity* listener = s.listener.get();
  if (listener == nullptr) return h;
  const Place& l = s.listener_place;
  const float dx = at.x - l.x, dy = at.y - l.y, dz = at.z - l.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (d > s.distance) h.gain = s.distance / (s.distance + s.rolloff * (d - s.distance));
  if (!(d > 1e-6f)) return h;
  // The direction in the listener's own axes: +x is its right.
  float rx = dx, ry = dy, rz = dz;
  TEntity::TransformVector(rx, ry, rz, nullptr, listener);
  const float r = std::sqrt(rx * rx + ry * ry + rz * rz);
  if (r > 0) h.pan = std::clamp(rx / r, -1.0f, 1.0f);
  if (s.doppler > 0) {
    // Speeds along the line from the sound to the listener, towards the listener positive,
    // kept below the speed of sound.
    const float ux = -dx / d, uy = -dy / d, uz = -dz / d;
    const float limit = 0.9f * kSpeedOfSound;
    const float listener_speed =
        std::clamp(s.doppler * (l.vx * ux + l.vy * uy + l.vz * uz), -limit, limit);
    const float source_speed =
        std::clamp(s.doppler * (at.vx * ux + at.vy * uy + at.vz * uz), -limit, limit);
    h.shift = (kSpeedOfSound - listener_speed) / (kSpeedOfSound - source_speed);
  }
  return h;
}

void Steer(const TSound3DState& s, const TSound3DState::Emitter& e) {
  const Heard h = Hear(s, e.place);
  platform::SetChannelVolume(e.channel, e.volume * h.gain);
  platform::SetChannelPan(e.channel, h.pan);
  platform::SetChannelPitch(e.channel, e.pitch * h.shift);
}

}  // namespace

int TSound3D::SoundListener(TEntity* listener, float distance, float rolloff, float doppler) {
  TSound3DState& s = g_world.sound3d;
  s.listener = listener;
  // Out-of-range settings would divide by zero or turn the fall-off around.
  s.distance = distance > 0 ? distance : 1;
  s.rolloff = rolloff >= 0 ? rolloff : 0;
  s.doppler = doppler >= 0 ? doppler : 0;
  if (listener != nullptr) Follow(s.listener_place, listener, 0);
  return 0;
}

int TSound3D::EmitSound(TEntity* entity, platform::Sound* sound, float volume, float pitch) {
  if (sound == nullptr) return 0;
  TSound3DState& s = g_world.sound3d;
  // Channels of an audio output that has since been closed are gone.
  s.emitters.erase(std::remove_if(s.emitters.begin(), s.emitters.end(),
                                  [](const auto& e) { return !platform::ChannelExists(e.channel); }),
                   s.emitters.end());
  auto idle = std::find_if(s.emitters.begin(), s.emitters.end(), [](const auto& e) {
    return !platform::ChannelPlaying(e.channel);
  });
  if (idle == s.emitters.end()) {
    if (s.emitters.size() >= kMaxEmitters) {
      platform::DebugLogOnce("EmitSound: all " + std::to_string(kMaxEmitters) +
                             " channels for sounds in the scene are busy; not played");
      return 0;
    }
    const int channel = platform::AllocChannel();
    if (channel == 0) return 0;  // no audio
    s.emitters.emplace_back();
    idle = std::prev(s.emitters.end());
    idle->channel = channel;
  }
  idle->entity = entity;
  idle->volume = volume;
  idle->pitch = pitch;
  Follow(idle->place, entity, 0);
  Steer(s, *idle);  // set before the sound starts, so its first samples are already placed
  platform::PlaySound(sound, idle->channel);
  return idle->channel;
}

void TSound3D::Update(float seconds) {
  TSound3DState& s = g_world.sound3d;
  if (TEntity* listener = s.listener.get()) Follow(s.listener_place, listener, seconds);
  for (TSound3DState::Emitter& e : s.emitters) {
    if (!platform::ChannelPlaying(e.channel)) continue;
    if (TEntity* entity = e.entity.get()) {
      Follow(e.place, entity, seconds);
    } else {
      e.place.vx = e.place.vy = e.place.vz = 0;  // freed: it stays where it was last
    }
    Steer(s, e);
  }
}

void TSound3D::Clear() {
  TSound3DState& s = g_world.sound3d;
  for (const TSound3DState::Emitter& e : s.emitters) platform::StopChannel(e.channel);
  s.listener = nullptr;
  for (TSound3DState::Emitter& e : s.emitters) e.entity = nullptr;
}
