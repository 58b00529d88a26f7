// The steps from the library's start to an open window, in the order the library needs them.
#include "start_up.h"

#include <allegro.h>

#include <sys/prctl.h>

#include <cstdio>

#include "input_queue.h"
#include "layout.h"
#include "pointer_move.h"
#include "x11_port.h"

namespace {

const unsigned long input_thread_slack_ns = 9'000'000;

int start_up_failed(const char *step)
{
   // The library gives no reason when it finds no system driver, which on a desktop means no
   // display could be reached.
   const char *reason = allegro_error[0] ? allegro_error : "no display could be reached";
   std::fprintf(stderr, "steadyhand: cannot %s: %s\n", step, reason);
   return 1;
}

}  // namespace

int start_library()
{
   set_window_identity();
   // The library's input thread naps a millisecond at a time and works only once 10 ms have
   // passed. A thread takes its timer slack from the one that starts it, so with this slack the
   // kernel wakes it about once a turn instead of ten times, at the same pace of work.
   const int own_slack = prctl(PR_GET_TIMERSLACK);
   prctl(PR_SET_TIMERSLACK, input_thread_slack_ns);
   const int started = allegro_init();
   prctl(PR_SET_TIMERSLACK, own_slack);
   if (started != 0)
      return start_up_failed("start the Allegro library");
   set_window_icon();
   return 0;
}

int open_window()
{
   if (install_keyboard() != 0)
      return start_up_failed("install the keyboard");
   if (install_mouse() < 0)
      return start_up_failed("install the mouse");
   set_color_depth(32);
   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, window_width, window_height, 0, 0) != 0)
      return start_up_failed("open the 800 x 600 window");
   // The window system draws the pointer: a pointer the library drew itself would be wiped by
   // every whole-picture copy and would leave a stale patch behind when moved.
   show_window_pointer();
   start_input_queue();
   wake_on_input();
   // The library moves the pointer to the window's middle as well, but the window may have
   // opened under a pointer resting on a button, and that position may still be on its way: the
   // menu would light the button the pointer has already left.
   place_pointer(window_width / 2, window_height / 2);
   return 0;
}

int open_game_window()
{
   return start_library() != 0 ? 1 : open_window();
}
