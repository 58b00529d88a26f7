// A pack of four generated levels: drawn attempt after attempt until one passes the level
// checker with its levels harder in order, then moved into the player's folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level_routes.h"

namespace generator {

struct level_figures {
   int width = 0;   // the narrowest width steadyhand-check reports
   int length = 0;  // of the route's middle line, in pixels
   int turns = 0;
};

struct pack_outcome {
   bool made = false;
   int attempts = 0;
   std::string fault;  // why the last attempt failed, or why none could be made
   level_figures levels[4];
};

// The pictures a.bmp .. d.bmp of a pack, in order, each a file name in the game's BITMAP folder
// as layout.h places it.
extern const char *const level_files[4];

// Writes into `folder`/BITMAP the game's other pictures (menus, help, pointer, last screen), so
// that the checker, which checks a whole game folder, can check a pack there. False, with the
// reason in `fault`, when one cannot be written.
bool write_other_pictures(const std::string &folder, std::string &fault);

// Draws the pack of `seed` at difficulty `d` into `folder`/BITMAP (which must hold the other
// pictures) and checks the folder with the level checker, attempt after attempt, until a pack
// passes it, without a warning, with each level narrower, longer and with more turns than the
// one before. Allegro
// must be installed, at 32-bit colour. The same seed and difficulty give the same pictures.
pack_outcome make_pack(std::uint32_t seed, difficulty d, const std::string &folder);

// The caption's tail naming the pack, e.g. "seed 42, hard".
std::string pack_tag(std::uint32_t seed, difficulty d);

}  // namespace generator
