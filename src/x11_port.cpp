// The game's one file that reaches past the library's own calls into its X11 port and into Xlib.
// It depends on Allegro 4.4 as Debian ships it (4.4.3.1): the private names below are that
// version's, and none is promised by the library. Each reach, and why:
// - xalleg.h's xwin_set_window_name: the only way to give the window the class the desktop entry
//   names, since the port names the window as it creates it.
// - _xwin (display, window, visual, depth): the library has no call to give its window an icon,
//   to send a frame at once or to read the X events it has not yet taken.
// - XLOCK/XUNLOCK from aintunix.h: the library's input thread uses the same X connection, and
//   only under this lock.
// - _mouse_x, _mouse_y and _handle_mouse_input from aintern.h: after a move of the pointer, the
//   library's position must be set again and reported, past the stale events dropped here.
// - xalleg.h's _xwin_input_handler and aintunix.h's _xwin_handle_input: the input thread makes a
//   round trip to the X server every 10 ms, whether or not anything came, and tells no one when
//   a key or a crossing came; the hook lets the game skip the empty passes and hear of the rest.
//   The same pass, run by the waiting screen under the same lock when the connection has
//   something, answers the hand at once instead of at the input thread's next turn.
// - Xlib's XQueryPointer and the window's attributes: the library says only whether the pointer
//   is over the window's visible part, and a window laid over the game's hides it as leaving does.
// - Xlib's XSetIOErrorHandler: its own handler calls exit() from whichever thread found the
//   display gone, and the library sets none of its own.
// - XInput's device list on a connection of its own: Xwayland tells itself apart only by the
//   names of its input devices, which the library never asks for.
#include "x11_port.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput.h>
#include <allegro.h>
#include <xalleg.h>
// The library's lock around its X connection, which its input thread shares.
#include <allegro/platform/aintunix.h>
#include <allegro/internal/aintern.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input_queue.h"
#include "layout.h"
// Drawn at build time from the desktop icon's drawing: its size, pixels and mask.
#include "window_icon.h"

static_assert(ALLEGRO_VERSION == 4 && ALLEGRO_SUB_VERSION == 4,
              "the X11 port's private state is that of Allegro 4.4");

namespace {

// One 8-bit channel in a true-colour visual's field `mask`, as the server's own colour
// allocation scales it.
unsigned long channel(unsigned long mask, std::uint32_t value)
{
   int shift = 0, bits = 0;
   while (!(mask >> shift & 1))
      ++shift;
   while (mask >> (shift + bits) & 1)
      ++bits;
   return (static_cast<unsigned long>(value * 257) >> (16 - bits)) << shift;
}

// Xlib's own handler calls exit() from whichever thread found the display gone, often the
// library's input thread, and the exit handlers then pull the library down under the main
// thread. Ending at once, with no handlers, is the only clean way out.
int display_lost(Display *)
{
   const char line[] = "steadyhand: lost the display\n";
   const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
   static_cast<void>(written);
   _exit(1);
}

// Xwayland names its input devices after itself ("xwayland-pointer:13"); the XWAYLAND
// extension that says so outright is younger than the Xwayland of Debian 12.
bool xwayland_devices(Display *display)
{
   int count = 0;
   XDeviceInfo *devices = XListInputDevices(display, &count);
   bool found = false;
   for (int i = 0; i < count && !found; ++i)
      found = devices[i].name && std::strncmp(devices[i].name, "xwayland-", 9) == 0;
   if (devices)
      XFreeDeviceList(devices);
   return found;
}

// The library selects crossings on its drawing window and on the managed window around it, and
// takes both alike.
Bool is_crossing(Display *, XEvent *event, XPointer)
{
   return (event->type == EnterNotify || event->type == LeaveNotify) &&
          (event->xcrossing.window == _xwin.window || event->xcrossing.window == _xwin.wm_window);
}

void take_input_when_some();

// The library's own input pass, under its lock; while the hook is set the pass would call the
// hook instead, so it is set aside for the pass.
void library_pass()
{
   _xwin_input_handler = nullptr;
   _xwin_handle_input();
   _xwin_input_handler = take_input_when_some;
}

// In the library's input pass, under its lock. Events already sent are read without a round trip
// (and what the game drew is sent on, as the round trip did); only when some came does the
// library's own pass run, which handles them, and then the waiting screen is woken to see what
// they changed. The pass also counts down the warped pointer mode, so it always runs in it.
void take_input_when_some()
{
   if (!_xwin.display)
      return;
   if (!_xwin.mouse_warped && XEventsQueued(_xwin.display, QueuedAfterFlush) == 0)
      return;
   library_pass();
   wake_waiting_screen();
}

// On the waiting screen's own thread, as soon as the connection has something: the library's own
// pass, under its lock, that its input thread would run at its next turn, up to 10 ms later.
// Reading empties the connection, so the wait sleeps again until more comes. False once the
// library has closed its connection.
bool take_input_now()
{
   XLOCK();
   const bool open = _xwin.display != nullptr;
   if (open && XEventsQueued(_xwin.display, QueuedAfterReading) > 0)
      library_pass();
   XUNLOCK();
   return open;
}

}  // namespace

void set_window_identity()
{
   xwin_set_window_name(window_instance_name, window_class_name);
}

void set_window_icon()
{
   const int width = window_icon_width, height = window_icon_height;
   XLOCK();
   Display *display = _xwin.display;
   const Window window = _xwin.wm_window ? _xwin.wm_window : _xwin.window;
   Visual *visual = _xwin.visual;
   const bool true_colour = visual &&
                            (visual->c_class == TrueColor || visual->c_class == DirectColor) &&
                            visual->red_mask && visual->green_mask && visual->blue_mask;
   XImage *image = display && window && true_colour
                      ? XCreateImage(display, visual, _xwin.window_depth, ZPixmap, 0, nullptr,
                                     width, height, 32, 0)
                      : nullptr;
   if (image)
      image->data = static_cast<char *>(std::calloc(image->bytes_per_line, height));
   XWMHints *hints = image && image->data ? XGetWMHints(display, window) : nullptr;
   if (!hints && image && image->data)
      hints = XAllocWMHints();
   if (hints) {
      // Every colour put straight into the pixmap; the library's own way with XPM data asks
      // the server for each of the icon's hundreds of colours in turn, one round trip apiece.
      for (int y = 0; y < height; ++y) {
         for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = window_icon_pixels[static_cast<std::size_t>(y) * width + x];
            XPutPixel(image, x, y,
                      channel(visual->red_mask, rgb >> 16 & 255) |
                         channel(visual->green_mask, rgb >> 8 & 255) |
                         channel(visual->blue_mask, rgb & 255));
         }
      }
      const Pixmap icon = XCreatePixmap(display, window, width, height, _xwin.window_depth);
      GC gc = XCreateGC(display, icon, 0, nullptr);
      XPutImage(display, icon, gc, image, 0, 0, 0, 0, width, height);
      XFreeGC(display, gc);
      hints->icon_pixmap = icon;
      hints->icon_mask = XCreateBitmapFromData(
         display, window, reinterpret_cast<const char *>(window_icon_mask), width, height);
      hints->flags |= IconPixmapHint | IconMaskHint;
      XSetWMHints(display, window, hints);
      XFree(hints);
      XFlush(display);
   }
   if (image)
      XDestroyImage(image);
   XUNLOCK();
}

void send_frame_now()
{
   XLOCK();
   if (_xwin.display)
      XFlush(_xwin.display);
   XUNLOCK();
}

// The input thread reads events, and calls the report hook, only while it holds the lock. Motion
// and crossings the X server sent before the move reach the library after it, as positions the
// pointer left before the move; the round trip brings every such event in, to be dropped, and the
// library's position, which the input thread may have taken from one of them meanwhile, is set
// again. position_mouse itself is called outside the lock: it stops and starts the library's
// pointer timer, whose thread may be waiting for the lock.
void place_pointer(int x, int y)
{
   position_mouse(x, y);
   XLOCK();
   if (_xwin.display && _xwin.window != None) {
      XSync(_xwin.display, False);
      XEvent stale;
      while (XCheckTypedWindowEvent(_xwin.display, _xwin.window, MotionNotify, &stale)) {
      }
      // A crossing carries a position too, such as the one the pointer rested at when the
      // window opened under it. Only the last crossing tells whether the pointer is in the
      // window; it is kept, and an entry is made to enter where the pointer was placed.
      XEvent crossing;
      bool crossed = false;
      while (XCheckIfEvent(_xwin.display, &stale, is_crossing, nullptr)) {
         crossing = stale;
         crossed = true;
      }
      if (crossed) {
         if (crossing.type == EnterNotify) {
            crossing.xcrossing.x = x;
            crossing.xcrossing.y = y;
         }
         XPutBackEvent(_xwin.display, &crossing);
      }
   }
   forget_reports();
   _mouse_x = x;
   _mouse_y = y;
   _handle_mouse_input();
   XUNLOCK();
}

void wake_on_input()
{
   XLOCK();
   _xwin_input_handler = take_input_when_some;
   const int fd = _xwin.display ? ConnectionNumber(_xwin.display) : -1;
   XUNLOCK();
   watch_connection(fd, take_input_now);
}

// Asked under the lock, as the library's input thread shares the connection.
window_view view_of_window()
{
   window_view view{false, {0, 0}, {-1, -1}};
   XLOCK();
   XWindowAttributes attributes{};
   if (_xwin.display && _xwin.window != None &&
       XGetWindowAttributes(_xwin.display, _xwin.window, &attributes)) {
      Window root = None, child = None;
      int root_x = 0, root_y = 0;
      unsigned int buttons = 0;
      const bool same_screen = XQueryPointer(_xwin.display, _xwin.window, &root, &child, &root_x,
                                             &root_y, &view.pointer.x, &view.pointer.y, &buttons);
      view.shown = attributes.map_state == IsViewable;
      // The pointer's place on the screen less its place in the window is the window's corner;
      // only a pointer on another screen leaves it to be asked for.
      if (same_screen) {
         view.origin = {root_x - view.pointer.x, root_y - view.pointer.y};
      } else {
         XTranslateCoordinates(_xwin.display, _xwin.window, attributes.root, 0, 0, &view.origin.x,
                               &view.origin.y, &child);
         view.pointer = {-1, -1};
      }
   }
   XUNLOCK();
   return view;
}

// A connection of its own, asked once as play begins: the library's is under its input thread's
// lock, and the question needs the XInput extension, which the library does not load.
bool on_xwayland()
{
   Display *display = XOpenDisplay(nullptr);
   if (!display)
      return false;
   const bool xwayland = xwayland_devices(display);
   XCloseDisplay(display);
   return xwayland;
}

void end_on_lost_display()
{
   XSetIOErrorHandler(display_lost);
}
