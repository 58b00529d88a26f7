// The game's start-up, repeated in a test's own process.
#include "game_window.h"

#include <allegro.h>

#include "input_queue.h"
#include "layout.h"

namespace harness {

::testing::AssertionResult open_game_window()
{
   if (allegro_init() != 0)
      return ::testing::AssertionFailure() << "allegro_init: " << allegro_error;
   if (install_keyboard() != 0 || install_mouse() < 0)
      return ::testing::AssertionFailure() << "keyboard or mouse: " << allegro_error;
   set_color_depth(32);
   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, window_width, window_height, 0, 0) != 0)
      return ::testing::AssertionFailure() << "set_gfx_mode: " << allegro_error;
   enable_hardware_cursor();
   show_mouse(screen);
   start_input_queue();
   return ::testing::AssertionSuccess();
}

}  // namespace harness
