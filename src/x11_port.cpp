// The game's reaches into the private state of Allegro 4.4's X11 port and mouse code: the lock
// its input thread holds around the X connection, the display and window, and the pointer
// position the mouse driver keeps before it reports it.
#include "x11_port.h"

#include <X11/Xlib.h>
#include <allegro.h>
#include <xalleg.h>
// The library's lock around its X connection, which its input thread shares.
#include <allegro/platform/aintunix.h>
#include <allegro/internal/aintern.h>

#include "input_queue.h"

void send_frame_now()
{
   XLOCK();
   if (_xwin.display)
      XFlush(_xwin.display);
   XUNLOCK();
}

// The input thread reads events, and calls the report hook, only while it holds the lock. Motion
// the X server sent before the move reaches the library after it, as positions the pointer left
// before the move; the round trip brings every such event in, to be dropped, and the library's
// position, which the input thread may have taken from one of them meanwhile, is set again.
// position_mouse itself is called outside the lock: it stops and starts the library's pointer
// timer, whose thread may be waiting for the lock.
void place_pointer(int x, int y)
{
   position_mouse(x, y);
   XLOCK();
   if (_xwin.display && _xwin.window != None) {
      XSync(_xwin.display, False);
      XEvent stale;
      while (XCheckTypedWindowEvent(_xwin.display, _xwin.window, MotionNotify, &stale)) {
      }
   }
   forget_reports();
   _mouse_x = x;
   _mouse_y = y;
   _handle_mouse_input();
   XUNLOCK();
}
