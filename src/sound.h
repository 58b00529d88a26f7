// The game's sound: finding the drivers and keeping them, the cues each screen plays with their
// loudness, balance and speed, and letting go of sound whose server went away.
#pragma once

#include <chrono>

struct MIDI;
struct SAMPLE;

// Once, when the menu's first frame is out: the software synth with the game's instruments where it
// can play, the samples alone where it cannot, and silence where there is no sound device. The cues
// never try drivers again, except start_sound after a sound server went away.
void install_game_sound();

// The level music is loaded by the first call and kept in *level_music by the caller, who owns it
// for the rest of the program; every call restarts it from its first note.
void start_sound(MIDI **level_music);
void stop_sound();
// The level-complete jingle, with the second's pause it sets between two levels.
void completed_sound();

// A cue a screen starts and ends: the game-over tune, or the scream of the last screen.
enum class screen_cue { game_over, scream };
struct playing_cue {
   screen_cue which;
   MIDI *music;
   SAMPLE *sample;
   int voice;
   std::chrono::steady_clock::time_point started;
};
playing_cue play_cue(screen_cue which);
// Stops the cue, lets go of the sound where its output stalled, and releases what it loaded.
void end_cue(playing_cue &cue);
