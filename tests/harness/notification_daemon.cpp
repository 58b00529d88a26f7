// Starting dunst on a session bus of the test's own, showing bubbles, and finding them on screen.
#include "notification_daemon.h"

#include "temp_folder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace harness {

namespace {

// The bus knows no services to start on demand: a notification sent before the daemon is ready
// is refused, not answered by a second daemon that the bus would start.
std::string bus_config(const std::string &socket)
{
   return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
          "<busconfig>\n  <type>session</type>\n  <listen>unix:path=" +
          socket +
          "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
          "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
}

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
   const std::string socket = dir_ + "/bus";
   std::ofstream(dir_ + "/bus.conf") << bus_config(socket);
   std::ofstream(dir_ + "/dunstrc") << daemon_config(corner, width);

   spawn_options bus;
   bus.argv = {"dbus-daemon", "--config-file=" + dir_ + "/bus.conf", "--nofork", "--nopidfile"};
   bus.working_dir = dir_;
   bus_ = start_logged(bus, dir_ + "/bus.log");
   if (!wait_until([&] { return std::filesystem::exists(socket) || !bus_.running(); }, timeout_s,
                   0.02) ||
       !bus_.running())
      throw std::runtime_error("notification_daemon: the session bus did not start");

   spawn_options daemon = on_bus();
   daemon.argv = {"dunst", "-config", dir_ + "/dunstrc"};
   daemon_ = start_logged(daemon, dir_ + "/dunst.log");
}

notification_daemon::~notification_daemon()
{
   if (daemon_.started())
      daemon_.stop(SIGTERM, 3.0);
   if (bus_.started())
      bus_.stop(SIGTERM, 3.0);
   std::error_code ignored;
   std::filesystem::remove_all(dir_, ignored);
}

spawn_options notification_daemon::on_bus() const
{
   spawn_options spawn;
   spawn.working_dir = dir_;
   spawn.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + dir_ + "/bus";
   return spawn;
}

screen_box notification_daemon::notify(const std::string &summary, const std::string &body,
                                       int shown_ms)
{
   // Refused until the daemon has taken the notifications' name on the bus.
   spawn_options send = on_bus();
   send.argv = {"notify-send", "-t", std::to_string(shown_ms), summary, body};
   send.stderr_fd = spawn_options::dev_null;
   if (!wait_until([&] { return !daemon_.running() || run_program(send).status.ok(); }, 15.0,
                   0.05) ||
       !daemon_.running())
      return {0, 0, -1, -1};
   screen_box shown{0, 0, -1, -1};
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
         found = {attributes.x, attributes.y, attributes.x + attributes.width - 1,
                  attributes.y + attributes.height - 1};
      }
      XFree(children);
   }
   XCloseDisplay(display);
   return found;
}

bool notification_daemon::wait_for_no_bubble(double timeout_s)
{
   return wait_until([&] { return box_empty(bubble()); }, timeout_s);
}

std::string notification_daemon::log_text() const
{
   return read_file(dir_ + "/dunst.log");
}

}  // namespace harness
