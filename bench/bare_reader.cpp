// A bare Allegro loop that only reads the pointer, in the game's window: the baseline for how
// densely the maze run samples it. Each arrival at the watched position is written to standard
// output as one '+'; when Escape ends the loop, the number of passes follows.
#include <allegro.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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
   if (allegro_init() != 0 || install_keyboard() != 0 || install_mouse() < 0)
      return 1;
   set_color_depth(32);
   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0)
      return 1;
   enable_hardware_cursor();
   show_mouse(screen);
   BITMAP *picture = load_bitmap(argv[1], nullptr);
   if (!picture)
      return 1;
   blit(picture, screen, 0, 0, 0, 0, picture->w, picture->h);
   // Where the maze run puts the pointer, so both start alike.
   position_mouse(400, 570);
   const unsigned long passes = watch(std::atoi(argv[2]), std::atoi(argv[3]));
   std::printf("\npasses %lu\n", passes);
   destroy_bitmap(picture);
   return 0;
}
END_OF_MAIN()
