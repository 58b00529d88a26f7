// What the game needs of the library's X11 port beyond the library's own calls: sending a frame
// at once, and moving the pointer with the reports from before the move left behind.
#pragma once

// The library's X11 port sends what is drawn on the screen only at its input thread's next pass,
// up to a tick later, and later still while the main thread holds the library in a long call
// such as starting the sound. Called after a frame that must be seen without that wait.
void send_frame_now();

// Moves the pointer to (x, y) as position_mouse does, and forgets every pointer report made
// before the move, including those the X server sent before it but the library has not read.
void place_pointer(int x, int y);
