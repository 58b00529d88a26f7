// Sending a frame to the X server at once, when the player is waiting for it.
#pragma once

// The library's X11 port sends what is drawn on the screen only at its input thread's next pass,
// up to a tick later, and later still while the main thread holds the library in a long call
// such as starting the sound. Called after a frame that must be seen without that wait.
void send_frame_now();
