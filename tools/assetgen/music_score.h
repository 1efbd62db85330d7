// "The Cat's Pajamas": a 24-bar ragtime loop in C at 144 beats a minute with swung eighths:
// an 8-bar A strain, an 8-bar B strain in the subdominant, and the A strain again with a
// turnaround that leads back to the top. Stride left hand (bass on 1 and 3, chords on 2 and 4),
// a syncopated melody, and brushes with a ride pattern.
#pragma once

#include <vector>

namespace assetgen {

enum class Instrument { kMelody, kChord, kBass, kKick, kBrush, kRide };

struct NoteEvent {
  Instrument instrument;
  double start;   // beats from the top of the loop
  double length;  // beats
  int midi;       // MIDI note number (pitched instruments)
  double velocity;
};

struct Score {
  double beats_per_minute = 144;
  int beats = 0;  // length of the loop
  std::vector<NoteEvent> notes;
};

Score CatsPajamasScore();

}  // namespace assetgen
