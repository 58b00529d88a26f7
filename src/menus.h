// The main menu and the help screen.
#pragma once

#include "layout.h"

struct MIDI;

// Shows the menu and starts the level music (kept in *level_music); answers what the player
// chose, play or quit.
button_action main_menu(MIDI **level_music);

// Shows the instructions until the back button is clicked or Escape is held.
void help();
