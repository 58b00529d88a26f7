// A Wayland compositor of the test's own (KWin, sway or mutter, headless) with its Xwayland, for
// running the game as it runs on a Wayland desktop, and input made by the compositor itself
// (KWin's fake-input protocol, sway's seat commands over a wlroots virtual pointer, mutter's
// RemoteDesktop D-Bus interface), which reaches the game the way a real hand's does.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

#include "picture.h"
#include "process.h"
#include "x_session.h"

namespace harness {

enum class compositor_kind { kwin, sway, mutter };
const char *compositor_name(compositor_kind compositor);  // "kwin", "sway", "mutter"

// The output's size, where the compositor takes one.
inline constexpr int output_width = 1024;
inline constexpr int output_height = 768;

// The compositor cannot run here; what() says what was tried and what failed.
struct compositor_unavailable : std::runtime_error {
   using std::runtime_error::runtime_error;
};

// The compositor and a private D-Bus session (KWin, mutter) or a user of its own (sway refuses to
// run as root), each in a 0700 runtime directory of its own, output 1024x768 where the compositor
// takes a size. Until destroyed, gives this process and its children what the desktop gives
// the programs it starts: DISPLAY and XAUTHORITY of its Xwayland, WAYLAND_DISPLAY, and sway's
// SWAYSOCK. Everything it started is stopped by PID.
class wayland_session {
  public:
   explicit wayland_session(compositor_kind compositor);  // throws compositor_unavailable
   ~wayland_session();
   wayland_session(const wayland_session &) = delete;
   wayland_session &operator=(const wayland_session &) = delete;

   compositor_kind compositor() const;
   const std::string &x_display() const;  // Xwayland's, e.g. ":3"
   std::string log_text() const;          // the compositor's output

   // --- the compositor's own pointer, in its global coordinates (Xwayland's root coordinates) ---
   void pointer_to(int x, int y);
   void pointer_by(int dx, int dy);
   void button(bool pressed);  // the left button

   struct impl;

  private:
   std::unique_ptr<impl> impl_;
};

// Xlib ends the whole process when a connection loses its X server; a compositor that drops its
// Xwayland must end the test with a message instead. `lost` turns true once that happened; it
// must outlive the connection. Sets the process's I/O error handler for this.
void outlive_display_loss(x_client &x, std::atomic<bool> &lost);

// The game's window, or `area` of it, read through Xwayland (XGetImage on the window itself: a
// rootless Xwayland keeps no picture of its windows in the root window).
picture grab_window(x_client &x, const screen_box &area = window_area);
// Reads every 100 ms until the window shows `expected`; `last` gets the last read.
::testing::AssertionResult wait_for_window_picture(x_client &x, const picture &expected,
                                                   double timeout_s, picture *last = nullptr);

}  // namespace harness
