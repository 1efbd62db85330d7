#include "tools/assetgen/music_score.h"

#include <cctype>
#include <sstream>
#include <stdexcept>
#include <string>

namespace assetgen {

namespace {

constexpr int kBeatsPerBar = 4;

// One bar per entry: the chord of the first and of the second half of the bar.
struct BarChords {
  const char* first;
  const char* second;
};

constexpr BarChords kChords[] = {
    // A strain
    {"C", "C"}, {"C", "C"}, {"E7", "E7"}, {"E7", "E7"}, {"A7", "A7"}, {"A7", "A7"}, {"D7", "G7"}, {"C", "G7"},
    // B strain
    {"F", "F"}, {"F#dim7", "F#dim7"}, {"C/G", "C/G"}, {"A7", "A7"}, {"D7", "D7"}, {"G7", "G7"}, {"C", "C"}, {"G7", "G7"},
    // A strain again, turning round to the top
    {"C", "C"}, {"E7", "E7"}, {"A7", "A7"}, {"D7", "D7"}, {"F", "F"}, {"Fm", "Fm"}, {"C", "G7"}, {"C", "G7"},
};

// Melody, one bar per entry: notes as name, optional sharp, octave (or r for a rest) and a length in swung
// eighths after the colon; every bar adds up to 8 eighths.
constexpr const char* kMelody[] = {
    "e5:2 g5:1 c6:2 g5:1 e5:2", "d5:1 e5:1 g5:2 a5:1 g5:3",
    "g#5:2 b5:1 d6:2 b5:1 g#5:2", "a5:1 g#5:1 e5:2 d5:1 e5:3",
    "c#6:2 a5:1 e5:2 g5:1 a5:2", "g5:1 e5:1 c#5:2 d5:1 e5:3",
    "f#5:1 a5:1 d6:2 f5:1 d5:1 b4:2", "c5:3 r:1 g5:1 a5:1 b5:1 d6:1",

    "a5:3 c6:1 a5:1 f5:1 a5:2", "c6:1 a5:1 f#5:1 d#5:1 f#5:2 a5:2",
    "g5:3 e5:1 c5:1 e5:1 g5:2", "a5:2 c#6:1 e6:2 c#6:1 a5:2",
    "f#5:1 a5:1 d6:3 c6:1 a5:2", "b5:1 d6:1 f6:2 d6:1 b5:1 g5:2",
    "e6:2 c6:1 g5:2 e5:1 c5:2", "d5:1 f5:1 g5:1 b5:1 d6:2 r:2",

    "e5:2 g5:1 c6:2 g5:1 e5:2", "g#5:1 b5:1 e6:2 d6:1 b5:3",
    "c#6:2 e6:1 a6:2 g6:1 e6:2", "f#6:1 e6:1 d6:2 a5:1 f#5:3",
    "a5:2 c6:1 f6:2 c6:1 a5:2", "g#5:2 f5:1 c5:2 f5:1 g#5:2",
    "g5:3 e5:1 f5:1 d5:1 b4:2", "c5:2 r:2 g4:1 a4:1 b4:1 d5:1",
};

constexpr int kBars = sizeof(kChords) / sizeof(kChords[0]);
static_assert(kBars == sizeof(kMelody) / sizeof(kMelody[0]), "one melody bar per chord bar");

// Beat of the swung eighth number k within a bar: off-beat eighths fall two thirds into the beat.
double SwungEighth(int k) { return k / 2 + (k % 2 ? 2.0 / 3.0 : 0.0); }

int PitchClass(const std::string& name, std::size_t* used) {
  static const int kNatural[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  int pc = kNatural[std::tolower(name.at(0)) - 'a'];
  *used = 1;
  if (name.size() > 1 && name[1] == '#') ++pc, ++*used;
  return pc % 12;
}

int MidiOf(const std::string& note) {
  std::size_t used = 0;
  const int pc = PitchClass(note, &used);
  const int octave = std::stoi(note.substr(used));
  return 12 * (octave + 1) + pc;
}

struct Chord {
  int root;  // pitch class
  std::vector<int> tones;  // pitch classes, root first
  int bass;  // pitch class of the bass note
};

Chord ParseChord(const std::string& symbol) {
  std::size_t used = 0;
  Chord c;
  c.root = PitchClass(symbol, &used);
  std::string rest = symbol.substr(used);
  c.bass = c.root;
  const std::size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    std::size_t bass_used = 0;
    c.bass = PitchClass(rest.substr(slash + 1), &bass_used);
    rest = rest.substr(0, slash);
  }
  std::vector<int> intervals;
  if (rest.empty()) intervals = {0, 4, 7};
  else if (rest == "7") intervals = {0, 4, 7, 10};
  else if (rest == "m") intervals = {0, 3, 7};
  else if (rest == "dim7") intervals = {0, 3, 6, 9};
  else throw std::invalid_argument("unknown chord " + symbol);
  for (int i : intervals) c.tones.push_back((c.root + i) % 12);
  return c;
}

// The pitch of class pc nearest to (at or above) low.
int AtOrAbove(int pc, int low) { return low + ((pc - low) % 12 + 12) % 12; }

void AddStride(Score& score, int bar, const BarChords& chords) {
  const double top = bar * kBeatsPerBar;
  const Chord first = ParseChord(chords.first), second = ParseChord(chords.second);
  // Oom: bass on 1 and 3, the root then the fifth, or the second chord's bass when it changes.
  const int bass1 = AtOrAbove(first.bass, 36);
  const bool change = std::string(chords.first) != chords.second;
  const int bass3 = AtOrAbove(change ? second.bass : first.tones[2], 36);
  score.notes.push_back({Instrument::kBass, top, 0.9, bass1, 1.0});
  score.notes.push_back({Instrument::kBass, top + 2, 0.9, bass3, 0.9});
  // Pah: a close chord on 2 and 4 in the middle of the keyboard.
  for (int half = 0; half < 2; ++half) {
    const Chord& c = half == 0 ? first : second;
    for (int pc : c.tones) score.notes.push_back({Instrument::kChord, top + 1 + 2 * half, 0.45, AtOrAbove(pc, 55), 0.8});
  }
}

void AddDrums(Score& score, int bar) {
  const double top = bar * kBeatsPerBar;
  score.notes.push_back({Instrument::kKick, top, 0.5, 0, 1.0});
  score.notes.push_back({Instrument::kKick, top + 2, 0.5, 0, 0.8});
  score.notes.push_back({Instrument::kBrush, top + 1, 0.5, 0, 1.0});
  score.notes.push_back({Instrument::kBrush, top + 3, 0.5, 0, 1.0});
  // Ride: ding, ding-a ding, ding-a.
  for (int eighth : {0, 2, 3, 4, 6, 7}) {
    score.notes.push_back({Instrument::kRide, top + SwungEighth(eighth), 0.3, 0, eighth % 2 ? 0.6 : 0.9});
  }
}

void AddMelodyBar(Score& score, int bar, const char* text) {
  std::istringstream tokens(text);
  std::string token;
  int eighth = 0;
  while (tokens >> token) {
    const std::size_t colon = token.find(':');
    const std::string name = token.substr(0, colon);
    const int length = std::stoi(token.substr(colon + 1));
    if (name != "r") {
      const double start = bar * kBeatsPerBar + SwungEighth(eighth);
      const double end = bar * kBeatsPerBar + SwungEighth(eighth + length);
      const double accent = eighth % 2 ? 0.85 : (eighth % 4 == 0 ? 1.0 : 0.92);
      score.notes.push_back({Instrument::kMelody, start, end - start, MidiOf(name), accent});
    }
    eighth += length;
  }
  if (eighth != 2 * kBeatsPerBar) throw std::logic_error("melody bar " + std::to_string(bar + 1) + " is not 8 eighths");
}

}  // namespace

Score CatsPajamasScore() {
  Score score;
  score.beats = kBars * kBeatsPerBar;
  for (int bar = 0; bar < kBars; ++bar) {
    AddStride(score, bar, kChords[bar]);
    AddDrums(score, bar);
    AddMelodyBar(score, bar, kMelody[bar]);
  }
  return score;
}

}  // namespace assetgen
