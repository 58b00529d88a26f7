// The desktop's own windows over the game's: a window of the test's own laid over it, managed as
// another program's window is or override-redirect as an on-screen display is; and whether the
// pointer is over the game again.
#pragma once

#include "layout.h"
#include "x_session.h"

namespace harness {

// Whether the X server has the pointer over the game's own window, with no other window between:
// a window manager may keep a window's frame on the screen a while after the window has gone.
bool pointer_over_game(x_client &x);

// Laid over `over`, in the game window's coordinates, and mapped raised; gone with the object.
// Managed, it asks the window manager to stand where it wants, on top and active, as a program
// that raises its window over the others does.
class covering_window {
  public:
   covering_window(x_client &x, const screen_box &over, bool override_redirect);
   ~covering_window();
   covering_window(const covering_window &) = delete;
   covering_window &operator=(const covering_window &) = delete;

   // Viewable, and holding the screen point `at`.
   bool covers(point at) const;

  private:
   bool viewable() const;
   point corner() const;  // on the screen
   Display *display_;
   unsigned long window_;
};

}  // namespace harness
