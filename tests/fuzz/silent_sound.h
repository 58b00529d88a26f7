// The library's MIDI player, software synth and mixer, run in-process with no sound device and
// no clock of their own, so that a tune can be played through to its end in an instant.
#pragma once

#include <allegro.h>

// After install_allegro(SYSTEM_NONE, ...): installs sound with the software synth reading its
// instruments from `instruments`; false with allegro_error set when it cannot.
bool install_silent_sound(const char *instruments);

// Plays the tune through the library's player to its last event, mixing the synth's voices as
// it goes, with every track set against unreadable memory so that a read past a track's end
// faults at once. Returns the number of times the player's timer routine ran.
long play_to_the_end(MIDI *music);
