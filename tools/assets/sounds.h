// The sound half's pieces: the two tunes as MIDI tracks, the two effects as sampled waves.
#pragma once

#include <vector>

#include "midi_file.h"

// The level music: a lively tune of about 77 s in D major, lead, chords, bass and drums.
std::vector<midi::track> compose_level_music();
// The game-over phrase: a sad falling line over F, E, A minor, about 5 s.
std::vector<midi::track> compose_game_over();

struct wave {
   int rate = 44100;            // samples per second, mono
   std::vector<float> samples;  // within [-1, 1]
};

// Main note of the jingle, in Hz: it holds from jingle_main_start to the end and is its
// loudest and longest note, so it is the jingle's pitch.
constexpr double jingle_main_pitch = 1046.50;  // C6
constexpr double jingle_main_start = 0.24;     // seconds

// The level-complete jingle: a quick rising C major arpeggio into a held, ringing C6, 1.5 s.
wave synthesize_jingle();
// The scary scream: a rising, wavering, rough voice-like shriek, 2.6 s, peak at -1 dBFS.
wave synthesize_scream();
