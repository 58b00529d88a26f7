// steadyhand-assets: draws every picture and composes every sound of the game into a game folder,
// or lists those files, or draws the desktop icons into an icon folder, or the window icon into a
// header.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "asset_files.h"
#include "game_files.h"
#include "game_pictures.h"

namespace {

// Large enough for a task bar or a window switcher to show the path and the pointer on it.
const int window_icon_size = 48;

int usage()
{
   std::fprintf(stderr, "usage: steadyhand-assets GAME_DIR\n"
                        "       steadyhand-assets --list\n"
                        "       steadyhand-assets --icons ICON_DIR SIZE...\n"
                        "       steadyhand-assets --window-icon HEADER\n");
   return 2;
}

int icons(int argc, char **argv)
{
   std::vector<int> sizes;
   for (int i = 3; i < argc; ++i) {
      char *end = nullptr;
      const long size = std::strtol(argv[i], &end, 10);
      if (*end != '\0' || size < 1 || size > 1024)
         return usage();
      sizes.push_back(static_cast<int>(size));
   }
   return write_icons(argv[2], sizes) == 0 ? 0 : 1;
}

// The number of pictures not written, after naming each on standard error.
int write_pictures(const std::string &game_dir)
{
   std::string fault;
   if (!art::open_fonts(fault)) {
      std::fprintf(stderr, "steadyhand-assets: %s\n", fault.c_str());
      return 1;
   }
   set_color_depth(32);
   const std::vector<std::string> unwritten = art::write_game_pictures(game_dir, true);
   for (const std::string &path : unwritten)
      std::fprintf(stderr, "steadyhand-assets: cannot write %s\n", path.c_str());
   art::release_fonts();
   return static_cast<int>(unwritten.size());
}

}  // namespace

int main(int argc, char **argv)
{
   if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
      print_game_files(stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
   }
   if (argc >= 4 && std::strcmp(argv[1], "--icons") == 0)
      return icons(argc, argv);
   if (argc == 3 && std::strcmp(argv[1], "--window-icon") == 0)
      return write_window_icon(argv[2], window_icon_size);
   // An option it does not know is no folder to fill.
   if (argc != 2 || argv[1][0] == '-')
      return usage();
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
      std::fprintf(stderr, "steadyhand-assets: cannot start Allegro: %s\n", allegro_error);
      return 1;
   }
   const std::string game_dir = argv[1];
   const int faults = write_pictures(game_dir) + write_sounds(game_dir);
   return faults == 0 ? 0 : 1;
}
