// The bare programs' window, opened as the game opens its own.
#include "bare_start.h"

#include <allegro.h>

#include "layout.h"

BITMAP *open_bare_window(const char *path)
{
   if (allegro_init() != 0 || install_keyboard() != 0 || install_mouse() < 0)
      return nullptr;
   set_color_depth(32);
   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, window_width, window_height, 0, 0) != 0)
      return nullptr;
   enable_hardware_cursor();
   show_mouse(screen);
   BITMAP *picture = load_bitmap(path, nullptr);
   if (picture)
      blit(picture, screen, 0, 0, 0, 0, picture->w, picture->h);
   return picture;
}
