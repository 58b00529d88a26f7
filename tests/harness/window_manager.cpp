// Starting a desktop's window manager inside the test's X server and knowing when it manages.
#include "window_manager.h"

#include "temp_folder.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace harness {

std::ostream &operator<<(std::ostream &out, const window_manager_kind &kind)
{
   return out << kind.name;
}

const std::vector<window_manager_kind> &desktop_window_managers()
{
   static const std::vector<window_manager_kind> kinds = {
      {"openbox", {"openbox", "--sm-disable"}, {}, false},
      // GNOME Flashback's window manager; 'xrender' is its default compositor. Its settings are
      // read from an in-memory store, so no settings daemon or session bus is needed.
      {"metacity_composited",
       {"metacity", "--sm-disable", "--compositor=xrender"},
       {{"GSETTINGS_BACKEND", "memory"}},
       true},
      // Xfce's; its settings come from the xfconf service on the session bus.
      {"xfwm4_composited",
       {"xfwm4", "--compositor=on", "--sm-client-disable"},
       {{"NO_AT_BRIDGE", "1"}},
       true,
       true},
   };
   return kinds;
}

bool program_installed(const std::string &program)
{
   const char *path = std::getenv("PATH");
   std::stringstream folders(path ? path : "/usr/bin:/bin");
   std::string folder;
   while (std::getline(folders, folder, ':'))
      if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
         return true;
   return false;
}

namespace {

bool owns_selection(Display *display, const std::string &prefix)
{
   const std::string name = prefix + std::to_string(DefaultScreen(display));
   return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != 0;
}

// A window manager sets WM_STATE on each window it takes in.
bool has_wm_state(Display *display, Window window)
{
   Atom type = 0;
   int format = 0;
   unsigned long count = 0, after = 0;
   unsigned char *data = nullptr;
   const Atom wm_state = XInternAtom(display, "WM_STATE", False);
   const bool found = XGetWindowProperty(display, window, wm_state, 0, 2, False, wm_state, &type,
                                         &format, &count, &after, &data) == Success &&
                      count > 0;
   if (data)
      XFree(data);
   return found;
}

}  // namespace

window_manager::window_manager(const window_manager_kind &kind, double timeout_s)
{
   dir_ = make_temp_dir("steadyhand-wm-");
   spawn_options spawn;
   spawn.argv = kind.argv;
   spawn.working_dir = dir_;
   spawn.env = kind.env;
   spawn.env["HOME"] = dir_;
   spawn.env["XDG_CONFIG_HOME"] = dir_ + "/config";
   spawn.env["XDG_CACHE_HOME"] = dir_ + "/cache";
   spawn.env["XDG_DATA_HOME"] = dir_ + "/data";
   spawn.unset_env = {"DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"};
   if (kind.session_bus) {
      // The services the bus starts for it keep their settings in its folder too.
      session_bus::bus_options bus;
      bus.start_services = true;
      bus.env = spawn.env;
      bus.unset_env = {"SESSION_MANAGER"};
      bus.start_timeout_s = timeout_s;
      bus_.emplace(dir_, bus);
      bus_->serve(spawn);
   }
   process_ = start_logged(spawn, dir_ + "/wm.log");

   Display *display = XOpenDisplay(nullptr);
   if (!display)
      throw std::runtime_error("window_manager: cannot open the display");
   const bool managing = wait_until(
      [&] {
         return !process_.running() ||
                (owns_selection(display, "WM_S") &&
                 (!kind.compositing || owns_selection(display, "_NET_WM_CM_S")));
      },
      timeout_s, 0.05);
   // Owning the selection comes before taking in windows: openbox, for one, drops a window
   // mapped while it starts up, which then never shows. A window of our own, taken in, tells
   // that the window manager is ready for the game's.
   bool takes_windows = false;
   if (managing) {
      const Window probe =
         XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
      // Mapped again every half second, as the request itself may be what was dropped.
      const auto deadline =
         steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(
                                  std::chrono::duration<double>(timeout_s));
      while (!takes_windows && process_.running() && steady_clock::now() < deadline) {
         XUnmapWindow(display, probe);
         XMapWindow(display, probe);
         XSync(display, False);
         takes_windows = wait_until([&] { return has_wm_state(display, probe); }, 0.5, 0.05);
      }
      XDestroyWindow(display, probe);
      XSync(display, False);
   }
   XCloseDisplay(display);
   if (!managing || !takes_windows || !process_.running()) {
      const std::string log = log_text();
      process_.stop(SIGTERM, 3.0);
      throw std::runtime_error("window_manager: " + kind.name + " did not take the screen within " +
                               std::to_string(timeout_s) + " s. Its output:\n" + log);
   }
}

window_manager::~window_manager()
{
   if (process_.started())
      process_.stop(SIGTERM, 3.0);
   bus_.reset();
   std::error_code ignored;
   if (!dir_.empty())
      std::filesystem::remove_all(dir_, ignored);
}

std::string window_manager::log_text() const
{
   return read_file(dir_ + "/wm.log");
}

}  // namespace harness
