// The game's start-up, shared by main and the tests that call the game's screens in-process.
#pragma once

// Names the window, starts the library with its keyboard and mouse, opens the 800 x 600 window
// with the window system's pointer, and starts the input queue. 0 when all is done; otherwise
// 1, once a line on standard error has named the step that failed.
int open_game_window();
