// Audio through SDL: channels that play one sound each, Ogg Vorbis decoded by libvorbisfile and
// streamed. A missing device or an undecodable file leaves the program silent: every call then
// does nothing, with one line in the debug log.
#pragma once

#include <string>

namespace platform {

enum SoundFlags { kSoundLoop = 1 };

struct Sound;  // opaque

int AllocChannel();  // 0 when audio is unavailable
Sound* LoadSound(const std::string& path, int flags);  // nullptr on failure (logged)
void FreeSound(Sound* sound);
void SetChannelVolume(int channel, float volume);  // 1.0 = unchanged; above 1 amplifies and clips cleanly
void PlaySound(Sound* sound, int channel);
void ShutdownAudio();

}  // namespace platform
