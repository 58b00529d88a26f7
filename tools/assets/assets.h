// The asset generator's two halves: the pictures and the sounds, each written under a game folder.
#pragma once

#include <string>

// Each returns the number of files it failed to write, after naming each on standard error.
int write_pictures(const std::string &game_dir);
int write_sounds(const std::string &game_dir);
