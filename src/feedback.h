// Sound cues, the COMPLETED banner and the two end screens.
#pragma once

struct MIDI;

// The level music is loaded by the first call and kept in *level_music by the caller, who owns it
// for the rest of the program; every call restarts it from its first note.
void start_sound(MIDI **level_music);
void stop_sound();
void completed_sound();

void completed(int red);
void gameover();
void scary();
