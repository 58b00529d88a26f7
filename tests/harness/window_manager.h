// A window manager from Debian started inside the test's own X server, as a player's desktop
// runs one: openbox, metacity with its compositor, xfwm4 with its compositor.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "process.h"
#include "session_bus.h"

namespace harness {

struct window_manager_kind {
   std::string name;                        // for test names: letters, digits and '_'
   std::vector<std::string> argv;           // argv[0] looked up in PATH
   std::map<std::string, std::string> env;  // on top of the test's environment
   bool compositing = false;                // it paints the screen itself, through Composite
   bool session_bus = false;                // it keeps its settings in a D-Bus service
};
std::ostream &operator<<(std::ostream &out, const window_manager_kind &kind);

// The window managers the desktop tests run under, each as Debian 12 ships it.
const std::vector<window_manager_kind> &desktop_window_managers();

// True when `program` is found on PATH.
bool program_installed(const std::string &program);

// Starts the window manager on $DISPLAY and returns once it manages the screen: it owns the
// ICCCM WM_S<n> selection and, when compositing, the _NET_WM_CM_S<n> selection, and it has
// taken in a window of the harness's own (set WM_STATE on it). Its output goes
// to a file kept in a temp folder, which also serves as its HOME and XDG folders so that no
// settings of the machine's user are read or written. A window manager that needs a session
// bus gets one of its own (dbus-daemon), whose services end with it. The destructor stops the
// window manager, then its bus, each by its PID.
class window_manager {
  public:
   explicit window_manager(const window_manager_kind &kind, double timeout_s = 15.0);  // throws
   ~window_manager();
   window_manager(const window_manager &) = delete;
   window_manager &operator=(const window_manager &) = delete;

   bool running() { return process_.running(); }
   std::string log_text() const;

  private:
   std::string dir_;
   std::optional<session_bus> bus_;
   child_process process_;
};

}  // namespace harness
