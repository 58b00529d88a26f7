// A bare Allegro program: the game's window set up as the game sets it up, showing one picture
// until Escape. The baseline for start-up time and resident memory.
#include <allegro.h>

#include <cstdio>

#include "bare_start.h"

int main(int argc, char **argv)
{
   if (argc != 2) {
      std::fprintf(stderr, "usage: bench-bare-window PICTURE\n");
      return 2;
   }
   BITMAP *picture = open_bare_window(argv[1]);
   if (!picture)
      return 1;
   while (!key[KEY_ESC])
      rest(10);
   destroy_bitmap(picture);
   return 0;
}
END_OF_MAIN()
