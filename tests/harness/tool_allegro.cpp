// Allegro without a display, installed once and left for the process's exit to remove.
#include "tool_allegro.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

namespace harness {

bool start_allegro()
{
   static const bool started = [] {
      if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
         return false;
      set_color_depth(32);
      return true;
   }();
   return started;
}

}  // namespace harness
