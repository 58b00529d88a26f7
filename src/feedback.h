// Sound cues, the COMPLETED banner and the two end screens.
#pragma once

struct MIDI;

// Once, when the menu's first frame is out: the software synth with the game's instruments where it
// can play, the samples alone where it cannot, and silence where there is no sound device. The cues
// never try drivers again, except start_sound after a sound server went away.
void install_game_sound();

// The level music is loaded by the first call and kept in *level_music by the caller, who owns it
// for the rest of the program; every call restarts it from its first note.
void start_sound(MIDI **level_music);
void stop_sound();
void completed_sound();

void completed(int red);
void gameover();
void scary();
