// The game's own identity on the desktop: its window's class and icon.
#pragma once

// Names the window's instance and class "steadyhand"; the class ties it to the desktop entry
// (StartupWMClass) and keeps task bars from grouping it with other programs on the same library,
// and gives it the game's icon. The library's X11 port creates the window in allegro_init, so
// this is called before it.
void set_window_identity();
