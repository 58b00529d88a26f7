// The game's start-up, shared by main and the tests that call the game's screens in-process.
#pragma once

// Names the window and starts the library. 0 when done; otherwise 1, once a line on standard
// error has named the step that failed.
int start_library();

// Then installs the keyboard and mouse, opens the 800 x 600 window with the window system's
// pointer, and starts the input queue; 0 or 1 as above.
int open_window();

// Both, for a test's own process.
int open_game_window();
