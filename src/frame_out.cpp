// Sending a frame to the X server at once, through the library's X11 port.
#include "frame_out.h"

#include <X11/Xlib.h>
#include <allegro.h>
#include <xalleg.h>
// The library's lock around its X connection, which its input thread shares.
#include <allegro/platform/aintunix.h>

void send_frame_now()
{
   XLOCK();
   if (_xwin.display)
      XFlush(_xwin.display);
   XUNLOCK();
}
