// The main menu and the help screen.
#pragma once

struct MIDI;

enum class menu_choice { play, quit };

// Shows the menu and starts the level music (kept in *level_music); returns what the player chose.
menu_choice main_menu(MIDI **level_music);

// Shows the instructions until the back button is clicked or Escape is held.
void help();
