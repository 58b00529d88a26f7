// A bare Allegro program: the game's window set up as the game sets it up, showing one picture
// until Escape. The baseline for start-up time and resident memory.
#include <allegro.h>

#include <cstdio>

int main(int argc, char **argv)
{
   if (argc != 2) {
      std::fprintf(stderr, "usage: bench-bare-window PICTURE\n");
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
   while (!key[KEY_ESC])
      rest(10);
   destroy_bitmap(picture);
   return 0;
}
END_OF_MAIN()
