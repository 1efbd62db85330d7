// Audio through SDL: sound effects and music mixed by our own mixer. WAV files (8- and 16-bit
// PCM) are decoded once into memory; Ogg Vorbis is decoded by libvorbisfile as it plays. Each
// channel plays one sound at its own volume, pan and pitch; starts, stops, pauses and every
// change of level are smoothed over a few milliseconds, so nothing clicks. A missing device
// or an undecodable file leaves the program silent: every call then does nothing, with one
// line in the debug log.
#pragma once

#include <string>

namespace platform {

enum SoundFlags { kSoundLoop = 1 };

struct Sound;  // opaque

// WAV (mono or stereo, 8-bit unsigned or 16-bit signed PCM, any rate) or Ogg Vorbis, told apart
// by content. kSoundLoop: plays looped. nullptr on failure (logged with the reason).
Sound* LoadSound(const std::string& path, int flags);
// Silences at once every channel playing the sound, then frees it.
void FreeSound(Sound* sound);

// Channels are numbered from 1; 0 means "no audio" and every call quietly ignores it. Volume,
// pan and pitch stay with a channel from one sound to the next.
int AllocChannel();  // a channel of the caller's own; 0 when audio is unavailable
// Plays sound from its start on the channel; what played there before fades out.
void PlaySound(Sound* sound, int channel);
// Plays sound on an idle channel of a pool of up to 64 (never one from AllocChannel), set
// back to volume 1, centre, pitch 1. Its number; 0 without audio or when all 64 are busy
// (logged).
int PlaySoundOnFreeChannel(Sound* sound);
// 1.0 = unchanged; above 1 amplifies and clips cleanly.
void SetChannelVolume(int channel, float volume);
// -1 left .. 0 centre .. 1 right, constant power; at the centre both sides keep full level. A
// stereo sound's two sides are weighted the same way.
void SetChannelPan(int channel, float pan);
// Playback rate: 1 as recorded, 2 an octave up and twice as fast. Clamped to 1/16..16.
void SetChannelPitch(int channel, float pitch);
// Whether the sound on the channel now loops (a new sound starts with its kSoundLoop).
void SetChannelLoop(int channel, bool loop);
void PauseChannel(int channel);   // fades out, keeping the place in the sound
void ResumeChannel(int channel);  // fades back in from that place
void StopChannel(int channel);    // fades out and ends the sound
// True while a sound is on the channel that has neither ended nor been stopped; a paused
// sound counts as playing.
bool ChannelPlaying(int channel);
// True when the audio output now open has the channel (channels go when ShutdownAudio closes
// it, or a loopback replaces it).
bool ChannelExists(int channel);

// What the sound output is, for reports (the engine's HardwareReport). Asking opens the output
// when nothing has yet, as any other call does.
struct AudioInfo {
  bool open = false;      // a device (or the loopback) takes the mix
  bool loopback = false;  // the mix goes to RenderAudio, not to a device
  std::string driver;     // the output's driver, for example "pulseaudio", "alsa", "Web Audio"
  std::string device;     // the device's name as the driver gives it ("default": its default)
  int rate = 0;           // samples a second
  int output_channels = 0;  // 2: stereo
  int block_frames = 0;   // frames the mixer fills at a time
  int channels = 0;       // mixer channels made so far (AllocChannel's and the pool's)
  int pool_limit = 0;     // the most channels PlaySoundOnFreeChannel uses at once
};
AudioInfo GetAudioInfo();  // the output now
std::string AudioInfoText(const AudioInfo& info);  // the same as one line of text

// Audio without a device, for tests and recording: replaces any device with a mixer at rate
// (samples per second) that only RenderAudio drives.
void OpenAudioLoopback(int rate);
// Loopback only: writes the next frames of the mix, interleaved stereo, full scale -1..1.
void RenderAudio(float* stereo, int frames);
// Closes the device or the loopback; the next call opens the device again.
void ShutdownAudio();

}  // namespace platform
