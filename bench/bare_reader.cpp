// A bare Allegro loop that only reads the pointer, in the game's window: the baseline for how
// densely the maze run samples it. Each arrival at the watched position is written to standard
// output as one '+'; when Escape ends the loop, the number of passes follows.
#include <allegro.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bare_start.h"
#include "layout.h"

namespace {

// Out of line, so that a profile can tell the loop's instructions from the set-up's.
__attribute__((noinline)) unsigned long watch(int watched_x, int watched_y)
{
   unsigned long passes = 0;
   bool there = false;
   while (!key[KEY_ESC]) {
      ++passes;
      const int x = mouse_x;
      const int y = mouse_y;
      const bool now_there = x == watched_x && y == watched_y;
      if (now_there && !there) {
         const char seen = '+';
         if (write(STDOUT_FILENO, &seen, 1) != 1)
            std::exit(1);
      }
      there = now_there;
   }
   return passes;
}

}  // namespace

int main(int argc, char **argv)
{
   if (argc != 4) {
      std::fprintf(stderr, "usage: bench-bare-reader PICTURE X Y\n");
      return 2;
   }
   BITMAP *picture = open_bare_window(argv[1]);
   if (!picture)
      return 1;
   // Where the maze run puts the pointer, so both start alike.
   position_mouse(start_point.x, start_point.y);
   const unsigned long passes = watch(std::atoi(argv[2]), std::atoi(argv[3]));
   std::printf("\npasses %lu\n", passes);
   destroy_bitmap(picture);
   return 0;
}
END_OF_MAIN()
