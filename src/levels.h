// The four levels: one run of a maze, and the play loop that moves between levels.
#pragma once

struct MIDI;

// Plays level `counter` (0 to 3) once; true when the pointer reached the finish band on the path.
bool run_level(int counter);

// Everything from leaving the menu to the end of the game.
void play_game(MIDI **level_music);
