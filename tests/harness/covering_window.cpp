// Windows of the test's own over the game's, in Xlib.
#include "covering_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "process.h"

namespace harness {

bool pointer_over_game(x_client &x)
{
   Display *display = x.display();
   for (Window at = DefaultRootWindow(display); at != None;) {
      if (at == x.window())
         return true;
      Window root = None, child = None;
      int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
      unsigned int buttons = 0;
      if (!XQueryPointer(display, at, &root, &child, &root_x, &root_y, &window_x, &window_y,
                         &buttons))
         return false;
      at = child;
   }
   return false;
}

covering_window::covering_window(x_client &x, const screen_box &over, bool override_redirect)
    : display_(x.display())
{
   const point origin = x.origin();
   const point wanted{origin.x + over.left, origin.y + over.top};
   XSetWindowAttributes attributes{};
   attributes.override_redirect = override_redirect;
   attributes.background_pixel = 0x808080;
   window_ =
      XCreateWindow(display_, DefaultRootWindow(display_), wanted.x, wanted.y,
                    over.right - over.left + 1, over.bottom - over.top + 1, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
   // Static gravity: the window itself, not its frame, stands where it asks.
   XSizeHints hints{};
   hints.flags = USPosition | PPosition | PWinGravity;
   hints.x = wanted.x;
   hints.y = wanted.y;
   hints.win_gravity = StaticGravity;
   XSetWMNormalHints(display_, window_, &hints);
   XMapRaised(display_, window_);
   XSync(display_, False);
   if (override_redirect)
      return;
   // A window manager places a new window as it sees fit and may map it under the focused one;
   // some place it below its title bar even so, which the window makes up for.
   wait_until([&] { return viewable(); }, 3.0);
   XRaiseWindow(display_, window_);
   ask_window_manager(display_, window_, "_NET_ACTIVE_WINDOW");
   const point placed = corner();
   XMoveWindow(display_, window_, 2 * wanted.x - placed.x, 2 * wanted.y - placed.y);
   XSync(display_, False);
   wait_until([&] { return corner() == wanted; }, 3.0);
}

covering_window::~covering_window()
{
   XDestroyWindow(display_, window_);
   XSync(display_, False);
}

bool covering_window::viewable() const
{
   XWindowAttributes attributes{};
   return XGetWindowAttributes(display_, window_, &attributes) &&
          attributes.map_state == IsViewable;
}

point covering_window::corner() const
{
   Window child = None;
   point at;
   XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &at.x, &at.y,
                         &child);
   return at;
}

bool covering_window::covers(point at) const
{
   XWindowAttributes attributes{};
   if (!XGetWindowAttributes(display_, window_, &attributes) || attributes.map_state != IsViewable)
      return false;
   const point top_left = corner();
   return at.x >= top_left.x && at.y >= top_left.y && at.x < top_left.x + attributes.width &&
          at.y < top_left.y + attributes.height;
}

}  // namespace harness
