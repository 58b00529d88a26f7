// The window's class and icon, set through the library's X11 port before the window opens.
#include "window_identity.h"

#include <allegro.h>
#include <xalleg.h>

// Drawn at build time from the desktop icon's drawing.
#include "window_icon_xpm.h"

// The X11 port reads its window icon, XPM data, through this pointer, which no header declares.
extern "C" void *allegro_icon;

namespace {

// Desktops match window rules and tiling layouts on the instance name as well as on the class,
// which is the one the desktop entry names.
const char instance_name[] = "steadyhand";
const char window_class[] = "steadyhand";

}  // namespace

void set_window_identity()
{
   xwin_set_window_name(instance_name, window_class);
   allegro_icon = const_cast<char **>(window_icon_xpm);
}
