// The main menu and the help screen.
#pragma once

struct BITMAP;
struct MIDI;

enum class menu_choice { play, quit };

// Shows the menu and starts the level music (kept in *level_music); returns what the player chose.
menu_choice main_menu(MIDI **level_music);

// The help screen's page and lit back button. Reading them takes tens of milliseconds, so the
// menu reads them once, while it shows, and the help screen opens as soon as Help is clicked.
struct help_pictures {
   BITMAP *page;
   BITMAP *back_lit;
};
help_pictures load_help_pictures();
void release_help_pictures(const help_pictures &pictures);

// Shows the instructions until the back button is clicked or Escape is held.
void help(const help_pictures &pictures);
