// Telling a Wayland desktop's X server (Xwayland) from an X server of its own, and the
// compositors under it that never take a client's pointer move; who draws the pointer then.
#include "pointer_move.h"

#include <allegro.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>

#include <cstdlib>
#include <cstring>

namespace {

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

}  // namespace

pointer_move how_pointer_moves()
{
   Display *display = XOpenDisplay(nullptr);
   if (!display)
      return pointer_move::taken;
   const bool xwayland = xwayland_devices(display);
   XCloseDisplay(display);
   if (!xwayland)
      return pointer_move::taken;
   // Xwayland turns a move into a pointer lock with the new position as a hint; sway grants
   // such a lock only when its configuration has a seat block, which its stock configuration
   // lacks. sway names its command socket to every program it starts.
   if (std::getenv("SWAYSOCK"))
      return pointer_move::lost;
   return pointer_move::taken_while_hidden;
}

// Xwayland turns the move into a lock of the compositor's pointer only while the window's own
// pointer is hidden, and keeps it, giving the game the hand's motion from the start point, only
// as long as it stays hidden: shown again, the lock ends and KWin and sway put their pointer
// back where it was before the move. So for the whole run the window's pointer stays hidden
// and the library draws the sprite itself; nothing copies a picture over it during the run.
void pointer_for_run(pointer_move move)
{
   if (move != pointer_move::taken_while_hidden)
      return;
   show_mouse(nullptr);
   disable_hardware_cursor();
}

void pointer_after_run(pointer_move move)
{
   if (move != pointer_move::taken_while_hidden)
      return;
   show_mouse(nullptr);
   enable_hardware_cursor();
   show_mouse(screen);
}

void sprite_off_for_copy(pointer_move move)
{
   if (move == pointer_move::taken_while_hidden)
      show_mouse(nullptr);
}

void sprite_back_after_copy(pointer_move move)
{
   if (move == pointer_move::taken_while_hidden)
      show_mouse(screen);
}
