// The files steadyhand-assets makes in a game folder, relative to it: every picture and every
// sound the layout names. The tool prints them for --list, and the build reads its outputs from
// the same list.
#pragma once

#include <cstdio>

#include "layout.h"

inline void print_game_files(std::FILE *out)
{
   for (const picture_entry &picture : pictures)
      std::fprintf(out, "%s\n", picture.file);
   for (const char *sound : sound_files)
      std::fprintf(out, "%s\n", sound);
}
