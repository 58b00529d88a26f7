// An X server of the test's own (Xvfb) and a client that finds the game's window, drives the
// real pointer and keyboard through XTest, reads the screen back and the pointer's picture
// (XFixes; the game uses a hardware cursor, which is not in the window's pixels).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layout.h"
#include "picture.h"
#include "process.h"

// Xlib types, without including Xlib.h (which #defines None, Status, Bool, ...).
typedef struct _XDisplay Display;

namespace harness {

// A request a pager or a task bar sends the window manager about `window`, as the player's own
// act: "_NET_CLOSE_WINDOW" for the close button, which the window manager passes on to the
// window as WM_DELETE_WINDOW, or "_NET_ACTIVE_WINDOW", which raises it and brings it back when
// minimised.
void ask_window_manager(Display *display, unsigned long window, const char *message);

// Xvfb on a free display (-displayfd), screen 1024x768x24, -nolisten tcp, -noreset.
// Sets DISPLAY for this process (and so for its children and an in-process Allegro);
// the destructor restores DISPLAY and stops exactly this Xvfb (SIGTERM, SIGKILL fallback).
class x_server {
  public:
   struct server_options {
      int width = 1024;
      int height = 768;
      int depth = 24;
      bool set_display_env = true;
      double start_timeout_s = 15.0;
   };
   x_server();
   explicit x_server(server_options options);  // throws std::runtime_error
   ~x_server();
   x_server(const x_server &) = delete;
   x_server &operator=(const x_server &) = delete;

   const std::string &display() const { return display_; }  // ":5"
   int display_number() const { return number_; }
   pid_t pid() const { return process_.pid(); }
   bool running() { return process_.running(); }
   std::string log_text() const;  // Xvfb's stderr
   void stop();

  private:
   server_options options_;
   std::string dir_;
   std::string display_;
   int number_ = -1;
   child_process process_;
   scoped_env env_;
};

struct point {
   int x = 0;
   int y = 0;
   bool operator==(const point &o) const { return x == o.x && y == o.y; }
   bool operator!=(const point &o) const { return !(*this == o); }
};
std::ostream &operator<<(std::ostream &out, const point &p);

// The pointer's picture as the X server has it (XFixesGetCursorImage).
struct cursor_image {
   int width = 0;
   int height = 0;
   int xhot = 0;
   int yhot = 0;
   unsigned long serial = 0;
   std::string name;            // XFixes cursor name; usually empty for application cursors
   std::vector<uint32_t> argb;  // 0xAARRGGBB, *premultiplied* alpha, row-major
   uint32_t at(int x, int y) const { return argb.at(static_cast<size_t>(y) * width + x); }
   uint32_t alpha(int x, int y) const { return at(x, y) >> 24; }
   // RGB picture: fully transparent pixels become `transparent` (Allegro's mask colour,
   // magenta, by default), the others their colour with the premultiplication undone.
   picture to_picture(uint32_t transparent = 0xFF00FF) const;
   size_t opaque_pixels() const;  // alpha != 0
};

// One Xlib connection to the test's X server (DISPLAY by default).
// Window coordinates are relative to the game window's top-left corner, as found by
// find_window / wait_for_window; screen coordinates are the root window's.
// Reads the window with `read` every `poll_s` until it shows `expected`; the failure says how the
// last read differs, and `last` gets it.
::testing::AssertionResult wait_for_read_picture(const std::function<picture()> &read,
                                                 const picture &expected, double timeout_s,
                                                 double poll_s, picture *last = nullptr);

class x_client {
  public:
   explicit x_client(const std::string &display_name = "");  // throws if it cannot connect
   ~x_client();
   x_client(const x_client &) = delete;
   x_client &operator=(const x_client &) = delete;

   Display *display() const { return display_; }
   // Closes the connection now, before its X server is stopped on purpose: Xlib ends the whole
   // process when a connection it still holds loses its server. Nothing else may be called after.
   void disconnect();
   int screen_width() const;
   int screen_height() const;
   void sync();  // XSync: every request sent so far has been handled by the server

   // --- the game's window ---
   // Finds a viewable window of exactly width x height, top-level or a child of one
   // (searching the tree from the root, newest first). Returns true if found.
   bool find_window(int width = ::window_width, int height = ::window_height);
   // The named waits answer for EXPECT_TRUE: on a timeout the message says what was waited for
   // and what was seen instead.
   ::testing::AssertionResult wait_for_window(double timeout_s = 10.0, int width = ::window_width,
                                              int height = ::window_height);
   bool has_window() const { return window_ != 0; }
   unsigned long window() const { return window_; }  // X Window id, 0 if none
   void set_window(unsigned long window);            // use this window (and remember its size)
   // True while the found window still exists and is viewable.
   bool window_viewable();
   ::testing::AssertionResult wait_for_window_gone(double timeout_s = 10.0);
   point origin();  // the window's top-left corner in screen coordinates
   int window_width() const { return width_; }
   int window_height() const { return height_; }
   // Gives the window the keyboard focus (XSetInputFocus). Xvfb has no window manager: by
   // default the focus is PointerRoot, i.e. keys go to the window under the pointer.
   void focus();

   // --- the window as the desktop sees it ---
   // The window that the window manager manages: the one holding WM_CLASS, the window found or
   // one of its ancestors below the root; 0 when none holds one.
   unsigned long managed_window();
   // "instance.class" of its WM_CLASS, empty when no window holds one.
   std::string window_class();
   // The names in its WM_PROTOCOLS property.
   std::vector<std::string> window_protocols();
   // The icon in its WM_HINTS: the pixmap's colours, and its mask's pixels white where opaque,
   // black where see-through. Fails, saying which, when the window has no WM_HINTS or they hold
   // no icon with its mask.
   ::testing::AssertionResult read_icon(picture &colours, picture &mask);
   // A window manager runs: it owns the screen's WM_S<n> selection.
   bool window_manager_running();
   // The window's close button. With a window manager, the request a task bar sends it, which it
   // passes on to the window as WM_DELETE_WINDOW; on the bare server, WM_DELETE_WINDOW sent to
   // the managed window as a window manager passes it on.
   void request_close();
   // Minimised through the window manager (unmapped, as one would, on the bare server), and
   // waited for until no longer viewable and back in its place. Until restore, the pointer's
   // moves and place in window coordinates count from that place, as a hand keeps to where the
   // window will come back: a window manager may move the hidden window about.
   ::testing::AssertionResult minimise(double timeout_s = 3.0);
   // Brought back as a task bar brings it back (mapped raised on the bare server), and waited for
   // until it is viewable where it was when minimised.
   ::testing::AssertionResult restore(double timeout_s = 3.0);

   // --- pointer (XTest) ---
   void move(int x, int y);         // absolute, window coordinates; synced
   void move_screen(int x, int y);  // absolute, screen coordinates; synced
   // Moves from where the pointer is to (x, y) (window coordinates) in straight steps of at
   // most `step_px` pixels, `step_s` seconds apart, like a steady hand. The game polls the
   // mouse, so big jumps may skip past walls; this does not.
   void glide(int x, int y, int step_px = 4, double step_s = 0.01);
   point pointer();         // window coordinates (XQueryPointer)
   point pointer_screen();  // screen coordinates
   ::testing::AssertionResult wait_for_pointer(int x, int y,
                                               double timeout_s = 2.0);  // window coordinates
   // Waits until the pointer has not moved for quiet_s seconds. Allegro warps the real pointer
   // (XWarpPointer, from its background thread, ~0.01-0.15 s late) to its own mouse position:
   // to the window's centre after set_gfx_mode / enable_hardware_cursor / show_mouse, and
   // wherever position_mouse() puts it. A move made before that warp is undone by it, so wait
   // for the pointer to be still (or at the expected spot) before moving it.
   ::testing::AssertionResult wait_for_pointer_still(double quiet_s = 0.3, double timeout_s = 3.0);
   void button_down(int button = 1);
   void button_up(int button = 1);
   // Held about as long as a hand holds them: the library takes input in batches about 10 ms
   // apart, and whether a shorter press shows as held is a race inside its input thread.
   void click(int hold_ms = 100, int button = 1);

   // --- keyboard (XTest) ---
   void key_down(unsigned long keysym);  // e.g. XK_Escape from <X11/keysym.h>
   void key_up(unsigned long keysym);
   void tap_key(unsigned long keysym, int hold_ms = 100);  // held as long as a hand holds a key

   // --- screen (XGetImage of the root window) ---
   picture grab();                                          // the window's pixels
   picture grab_area(int x, int y, int width, int height);  // window coordinates
   uint32_t pixel(int x, int y);                            // window coordinates, 0xRRGGBB
   // For EXPECT_TRUE: on a timeout it names both colours and saves the window's picture.
   ::testing::AssertionResult wait_for_pixel(int x, int y, uint32_t rgb, double timeout_s = 5.0,
                                             int tolerance = 0);
   // Waits until the window shows `expected` (grabbing every 20 ms); `last` gets the last grab.
   ::testing::AssertionResult wait_for_picture(const picture &expected, double timeout_s = 5.0,
                                               picture *last = nullptr);
   // Waits until the window's pixels stop changing for `stable_s` seconds.
   ::testing::AssertionResult wait_for_stable_screen(double stable_s = 0.2, double timeout_s = 5.0,
                                                     picture *last = nullptr);

   // --- pointer's picture (XFixes) ---
   cursor_image cursor();

  private:
   picture grab_root(int x, int y, int width, int height);
   Display *display_ = nullptr;
   unsigned long window_ = 0;
   point minimised_at_;
   bool minimised_ = false;
   int width_ = 0;
   int height_ = 0;
};

}  // namespace harness
