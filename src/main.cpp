// Steady Hand: start-up, the game's flow from the menu to the end, and the way out.
#include <allegro.h>

#include <cstdio>

#include "assets.h"
#include "levels.h"
#include "menus.h"

namespace {

int start_up_failed(const char *step)
{
   // The library gives no reason when it finds no system driver, which on a desktop means no
   // display could be reached.
   const char *reason = allegro_error[0] ? allegro_error : "no display could be reached";
   std::fprintf(stderr, "steadyhand: cannot %s: %s\n", step, reason);
   return 1;
}

}  // namespace

int main()
{
   // Checked before the window opens, so a player started from the wrong folder is told at once.
   if (!pictures_present())
      return 1;

   if (allegro_init() != 0)
      return start_up_failed("start the Allegro library");
   if (install_keyboard() != 0)
      return start_up_failed("install the keyboard");
   if (install_mouse() < 0)
      return start_up_failed("install the mouse");
   set_color_depth(32);
   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0)
      return start_up_failed("open the 800 x 600 window");
   // The window system draws the pointer: a pointer the library drew itself would be wiped by
   // every whole-picture copy and would leave a stale patch behind when moved.
   enable_hardware_cursor();
   show_mouse(screen);

   MIDI *level_music = nullptr;
   if (main_menu(&level_music) == menu_choice::play)
      play_game(&level_music);
   if (level_music)
      destroy_midi(level_music);
   return 0;
}
END_OF_MAIN()
