// A private D-Bus session bus for the programs a test starts: one dbus-daemon of the test's own,
// started and stopped by its PID, whose address is handed to each program it serves, so that
// nothing reaches the bus of the desktop the tests run on.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "process.h"

namespace harness {

class session_bus {
  public:
   struct bus_options {
      // A desktop's bus starts a service the first time a program calls it, from the session's
      // service files; without that, a call to a name no one owns yet is refused at once, and
      // the bus can start nothing the test did not start itself.
      bool start_services = false;
      // On top of the test's environment: the daemon's, and so that of every service it starts.
      std::map<std::string, std::string> env;
      std::vector<std::string> unset_env;
      double start_timeout_s = 15.0;
   };
   // Makes its socket, configuration and log in `dir`, which must outlive it; returns once the
   // daemon has printed its address, which it does once it takes connections. Throws
   // std::runtime_error when it cannot start.
   explicit session_bus(const std::string &dir);
   session_bus(const std::string &dir, bus_options options);
   ~session_bus();
   session_bus(const session_bus &) = delete;
   session_bus &operator=(const session_bus &) = delete;

   // As the daemon printed it: "unix:path=<dir>/bus,guid=...".
   const std::string &address() const { return address_; }
   // Gives what `spawn` starts this bus as its session bus.
   void serve(spawn_options &spawn) const;
   pid_t pid() const { return daemon_.pid(); }
   bool running() { return daemon_.running(); }
   std::string log_text() const;
   // SIGTERM to its PID, SIGKILL after 3 s; the services it started lose their bus with it.
   void stop();

  private:
   std::string dir_;
   std::string address_;
   child_process daemon_;
};

}  // namespace harness
