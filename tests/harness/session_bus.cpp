// Starting a test's own dbus-daemon, knowing when it takes connections, and stopping it.
#include "session_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace harness {

namespace {

// A desktop's session bus, as Debian's session.conf makes it, listening on a socket of the
// test's own.
std::string bus_config(const std::string &socket, bool start_services)
{
   // Without the service directories the bus knows of no service to start. The policy lets any
   // client own any name, which a daemon such as dunst needs to take the one it serves.
   return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
          "<busconfig>\n  <type>session</type>\n  <keep_umask/>\n  <listen>unix:path=" +
          socket + "</listen>\n  <auth>EXTERNAL</auth>\n" +
          (start_services ? "  <standard_session_servicedirs/>\n" : "") +
          "  <policy context=\"default\">\n"
          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
          "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
}

// What the daemon writes to `fd` up to its first newline, or all of it when it ends first;
// empty when nothing came within `timeout_s`.
std::string first_line(int fd, double timeout_s)
{
   std::string got;
   // One deadline covers the whole line. The time left is worked out again on each pass, so
   // neither a signal nor a line arriving in pieces extends the wait.
   const auto deadline = steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(
                                                  std::chrono::duration<double>(timeout_s));
   while (got.find('\n') == std::string::npos) {
      const int left_ms = static_cast<int>(seconds_between(steady_clock::now(), deadline) * 1000);
      if (left_ms <= 0)
         return "";
      struct pollfd p = {fd, POLLIN, 0};
      const int r = poll(&p, 1, left_ms);
      if (r < 0 && errno == EINTR)
         continue;
      if (r <= 0)
         return "";
      char buffer[256];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR)
         continue;
      if (n <= 0)
         return "";
      got.append(buffer, static_cast<size_t>(n));
   }
   // A read can bring bytes from beyond the newline; they are dropped here.
   return got.substr(0, got.find('\n'));
}

}  // namespace

session_bus::session_bus(const std::string &dir) : session_bus(dir, bus_options{}) {}

session_bus::session_bus(const std::string &dir, bus_options options) : dir_(dir)
{
   std::ofstream(dir_ + "/bus.conf") << bus_config(dir_ + "/bus", options.start_services);
   int ready[2];
   // Close-on-exec keeps these descriptors from leaking into other programs the test starts; the
   // daemon gets the write end through extra_fds, as its descriptor 3.
   if (pipe2(ready, O_CLOEXEC) != 0)
      throw std::runtime_error("session_bus: pipe2 failed");
   spawn_options spawn;
   // With --nofork the daemon stays the process that was spawned, so daemon_ holds the right PID
   // to stop. The 3 in --print-address must match the number in extra_fds.
   spawn.argv = {"dbus-daemon", "--config-file=" + dir_ + "/bus.conf", "--nofork", "--nopidfile",
                 "--print-address=3"};
   spawn.working_dir = dir_;
   spawn.env = std::move(options.env);
   spawn.unset_env = std::move(options.unset_env);
   // The daemon gives its own address to the services it starts.
   spawn.unset_env.push_back("DBUS_SESSION_BUS_ADDRESS");
   spawn.extra_fds = {{ready[1], 3}};
   try {
      daemon_ = start_logged(spawn, dir_ + "/bus.log");
   } catch (...) {
      close(ready[0]);
      close(ready[1]);
      throw;
   }
   // Our copy of the write end must be closed before reading. Otherwise a daemon that died early
   // would never give end of file, and first_line() would wait out its whole timeout.
   close(ready[1]);
   address_ = first_line(ready[0], options.start_timeout_s);
   close(ready[0]);
   if (address_.empty()) {
      // The log is read for the message before the daemon is stopped. The stop is explicit because
      // the destructor does not run when this constructor throws.
      const std::string log = log_text();
      stop();
      throw std::runtime_error("session_bus: dbus-daemon printed no address within " +
                               std::to_string(options.start_timeout_s) + " s. Its log:\n" + log);
   }
}

session_bus::~session_bus()
{
   stop();
}

void session_bus::serve(spawn_options &spawn) const
{
   // The variable is taken off the unset list as well as set, so the result does not depend on
   // which of the two is applied last.
   spawn.unset_env.erase(
      std::remove(spawn.unset_env.begin(), spawn.unset_env.end(), "DBUS_SESSION_BUS_ADDRESS"),
      spawn.unset_env.end());
   spawn.env["DBUS_SESSION_BUS_ADDRESS"] = address_;
}

std::string session_bus::log_text() const
{
   return read_file(dir_ + "/bus.log");
}

void session_bus::stop()
{
   // Does nothing when no daemon was started.
   if (daemon_.started())
      daemon_.stop(SIGTERM, 3.0);
}

}  // namespace harness
