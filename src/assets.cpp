// Picture files: which exist, and loading them or stopping the game with a clear message.
#include "assets.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char *const picture_files[] = {
   {"BITMAP/menu.bmp"},      {"BITMAP/menu_start.bmp"}, {"BITMAP/menu_help.bmp"},
   {"BITMAP/menu_exit.bmp"}, {"BITMAP/help.bmp"},       {"BITMAP/menu_back.bmp"},
   {"BITMAP/cursor.bmp"},    {"BITMAP/a.bmp"},          {"BITMAP/b.bmp"},
   {"BITMAP/c.bmp"},         {"BITMAP/d.bmp"},          {"BITMAP/scary.bmp"},
};

const char working_directory_hint[] =
   "start the game from the folder that holds its BITMAP and SOUND folders";

}  // namespace

bool pictures_present()
{
   for (const char *path : picture_files) {
      std::FILE *file = std::fopen(path, "rb");
      if (!file) {
         std::fprintf(stderr, "steadyhand: cannot open %s (%s)\n", path,
                      working_directory_hint);
         return false;
      }
      std::fclose(file);
   }
   return true;
}

BITMAP *load_picture(const char *path)
{
   BITMAP *picture = load_bitmap(path, nullptr);
   if (!picture) {
      std::fprintf(stderr, "steadyhand: cannot load %s: not a readable BMP picture\n", path);
      std::exit(1);
   }
   return picture;
}
