// Allegro without a display, installed on first need and left for the process's exit to remove.
#include "tool_allegro.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

namespace harness {

bool start_allegro()
{
   if (system_driver)
      return true;
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      return false;
   set_color_depth(32);
   return true;
}

void leave_displayless_allegro()
{
   if (system_driver && system_driver->id == SYSTEM_NONE)
      allegro_exit();
}

}  // namespace harness
