// The four levels: one run of a maze, and the play loop that moves between levels.
#pragma once

#include "pointer_move.h"

struct MIDI;

// Plays level `counter` (0 to 3) once, with the pointer moved as this desktop takes a move;
// true when the pointer reached the finish band along the path.
bool run_level(int counter, pointer_move move);

// Everything from leaving the menu to the end of the game.
void play_game(MIDI **level_music);
