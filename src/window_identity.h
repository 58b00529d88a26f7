// The game's own identity on the desktop: its window's class and icon.
#pragma once

// Names the window's instance and class "steadyhand"; the class ties it to the desktop entry
// (StartupWMClass) and keeps task bars from grouping it with other programs on the same library.
// The library's X11 port names the window when it creates it, so this is called before
// allegro_init.
void set_window_identity();

// Gives the window the game's icon, with its mask, in its hints. Called once allegro_init has
// created the window and before set_gfx_mode shows it, so the desktop finds the icon there.
void set_window_icon();
