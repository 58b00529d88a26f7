// The asset generator's writers besides the pictures': the sounds under a game folder, the
// desktop icons and the window icon.
#pragma once

#include <string>
#include <vector>

// Each returns the number of files it failed to write, after naming each on standard error.
int write_sounds(const std::string &game_dir);
// Writes the icon at each size in pixels as ICON_DIR/hicolor/<size>x<size>/apps/steadyhand.png.
int write_icons(const std::string &icon_dir, const std::vector<int> &sizes);
// Writes the icon at `size` pixels as a C++ header holding its width, height, pixels and mask,
// which the game's window takes as they are.
int write_window_icon(const std::string &path, int size);
