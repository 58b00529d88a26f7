// Starting dunst on a session bus of the test's own, showing bubbles, and finding them on screen.
#include "notification_daemon.h"

#include "temp_folder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace harness {

namespace {

// Runs dunst on a private session bus and finds its bubbles by searching the X server's top-level
// windows. The constructor writes the configuration into a temporary folder, starts the bus there,
// and then starts dunst with that bus's address in its environment. on_bus() prepares the same
// environment for dunst and for notify-send, so both meet on one bus. notify() sends and then
// polls bubble(), while wait_for_no_bubble() polls the same search until it finds nothing. Areas
// include their last pixel, and {0, 0, -1, -1} stands for none.
std::string daemon_config(screen_point corner, int width)
{
   return "[global]\n    monitor = 0\n    follow = none\n    width = " + std::to_string(width) +
          "\n    height = 600\n    origin = top-left\n    offset = " + std::to_string(corner.x) +
          "x" + std::to_string(corner.y) +
          "\n    notification_limit = 1\n    font = Monospace 8\n    frame_width = 3\n"
          "    padding = 8\n    horizontal_padding = 8\n    idle_threshold = 0\n"
          "    show_indicators = no\n";
}

bool dunst_window(Display *display, Window window)
{
   // Xlib allocates both strings and the caller frees them, so the comparison is finished before
   // either is released.
   XClassHint hint{};
   if (!XGetClassHint(display, window, &hint))
      return false;
   const bool dunst = hint.res_class && std::strcmp(hint.res_class, "Dunst") == 0;
   XFree(hint.res_name);
   XFree(hint.res_class);
   return dunst;
}

}  // namespace

notification_daemon::notification_daemon(screen_point corner, int width, double timeout_s)
{
   dir_ = make_temp_dir("steadyhand-notify-");
   // The unnamed stream closes at the end of this statement, so the file is complete before dunst
   // reads it.
   std::ofstream(dir_ + "/dunstrc") << daemon_config(corner, width);
   // A bus that starts no services: a notification sent before the daemon is ready is refused,
   // not answered by a second daemon that the bus would start.
   session_bus::bus_options bus;
   bus.start_timeout_s = timeout_s;
   // The bus needs the folder made above, so it is built here and not in an initializer list.
   // on_bus() dereferences bus_ and may only be called after this.
   bus_.emplace(dir_, bus);

   spawn_options daemon = on_bus();
   daemon.argv = {"dunst", "-config", dir_ + "/dunstrc"};
   daemon_ = start_logged(daemon, dir_ + "/dunst.log");
}

notification_daemon::~notification_daemon()
{
   // Clients go before what they depend on: dunst first, then its bus, and last the folder that
   // holds the socket and both logs.
   if (daemon_.started())
      daemon_.stop(SIGTERM, 3.0);
   bus_.reset();
   std::error_code ignored;
   std::filesystem::remove_all(dir_, ignored);
}

spawn_options notification_daemon::on_bus() const
{
   spawn_options spawn;
   spawn.working_dir = dir_;
   bus_->serve(spawn);
   return spawn;
}

screen_box notification_daemon::notify(const std::string &summary, const std::string &body,
                                       int shown_ms)
{
   // Refused until the daemon has taken the notifications' name on the bus.
   spawn_options send = on_bus();
   send.argv = {"notify-send", "-t", std::to_string(shown_ms), summary, body};
   send.stderr_fd = spawn_options::dev_null;
   // A dead daemon also ends the wait, so a crash does not cost the full 15 s. The second
   // running() check then tells that case from a notification that was accepted.
   if (!wait_until([&] { return !daemon_.running() || run_program(send).status.ok(); }, 15.0,
                   0.05) ||
       !daemon_.running())
      return {0, 0, -1, -1};
   screen_box shown{0, 0, -1, -1};
   // The result can be ignored: on a timeout `shown` holds the last search, which was empty.
   wait_until(
      [&] {
         shown = bubble();
         return !box_empty(shown);
      },
      5.0);
   return shown;
}

screen_box notification_daemon::bubble()
{
   screen_box found{0, 0, -1, -1};
   // Each call opens and closes its own connection to $DISPLAY. Failing to connect gives the same
   // empty area as finding no bubble.
   Display *display = XOpenDisplay(nullptr);
   if (!display)
      return found;
   Window root = None, parent = None, *children = nullptr;
   unsigned int count = 0;
   if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && box_empty(found); ++i) {
         XWindowAttributes attributes{};
         if (!XGetWindowAttributes(display, children[i], &attributes) ||
             attributes.map_state != IsViewable || !dunst_window(display, children[i]))
            continue;
         // These windows are children of the root, so x and y are screen coordinates. The far
         // edges are inclusive: x 100 with width 300 gives right 399.
         found = {attributes.x, attributes.y, attributes.x + attributes.width - 1,
                  attributes.y + attributes.height - 1};
      }
      XFree(children);
   }
   XCloseDisplay(display);
   return found;
}

::testing::AssertionResult notification_daemon::wait_for_no_bubble(double timeout_s)
{
   screen_box shown{0, 0, -1, -1};
   if (wait_until(
          [&] {
             shown = bubble();
             return box_empty(shown);
          },
          timeout_s))
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure()
          << "expected no bubble within " << timeout_s << " s, got one still showing from ("
          << shown.left << ", " << shown.top << ") to (" << shown.right << ", " << shown.bottom
          << ")";
}

std::string notification_daemon::log_text() const
{
   return read_file(dir_ + "/dunst.log");
}

}  // namespace harness
