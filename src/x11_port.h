// Everything the game does through the library's X11 port or through Xlib itself: the window's
// name and icon, sending a frame at once, moving the pointer, telling Xwayland from an X server
// of its own, and the way out when the display goes away.
#pragma once

#include "layout.h"

// Names the window's instance and class "steadyhand"; the class ties it to the desktop entry
// (StartupWMClass) and keeps task bars from grouping it with other programs on the same library.
// The library's X11 port names the window when it creates it, so this is called before
// allegro_init.
void set_window_identity();

// Gives the window the game's icon, with its mask, in its hints. Called once allegro_init has
// created the window and before set_gfx_mode shows it, so the desktop finds the icon there.
void set_window_icon();

// The library's X11 port sends what is drawn on the screen only at its input thread's next pass,
// up to a tick later, and later still while the main thread holds the library in a long call
// such as starting the sound. Called after every frame that answers the player or opens a
// screen, so it is seen without that wait.
void send_frame_now();

// Moves the pointer to (x, y) as position_mouse does, and forgets every pointer report made
// before the move, including those the X server sent before it but the library has not read.
void place_pointer(int x, int y);

// From here on a waiting screen takes X events on its own thread the moment they arrive, through
// the library's own input pass; the library's input thread reads the connection only when
// something came, and every batch of events it takes wakes the waiting screen. Called once the
// window is open.
void wake_on_input();

// The window and the pointer as the X server has them: whether the window is shown, where its
// top-left corner is on the screen, and where the pointer is in the window's coordinates
// ({-1, -1} on another screen), whatever lies over the window. The library says only whether
// the pointer is over the window's visible part, which a window laid over the game's changes as
// leaving through the edge does.
struct window_view {
   bool shown;
   screen_point origin;
   screen_point pointer;
};
window_view view_of_window();

// Whether the X server on DISPLAY is a Wayland desktop's (Xwayland); false when none answers.
bool on_xwayland();

// From here on a lost display connection ends the process at once with a line on standard error.
// Process-wide, so only the game's own main calls it, never a test that opens the window in its
// own process.
void end_on_lost_display();
