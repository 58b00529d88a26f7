// What the two bare Allegro programs share: the game's window set up as the game sets it up.
#pragma once

struct BITMAP;

// Allegro with keyboard and mouse, the game's window with the pointer shown, and the picture in
// the file at `path` drawn into it: the picture, or null when any of it fails.
BITMAP *open_bare_window(const char *path);
