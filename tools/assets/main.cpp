// steadyhand-assets: draws every picture and composes every sound of the game into a game folder.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets.h"

int main(int argc, char **argv)
{
   if (argc != 2) {
      std::fprintf(stderr, "usage: steadyhand-assets GAME_DIR\n");
      return 2;
   }
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
      std::fprintf(stderr, "steadyhand-assets: cannot start Allegro: %s\n", allegro_error);
      return 1;
   }
   const std::string game_dir = argv[1];
   const int faults = write_pictures(game_dir) + write_sounds(game_dir);
   return faults == 0 ? 0 : 1;
}
