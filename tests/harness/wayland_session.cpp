// A headless Wayland compositor with its Xwayland, started and stopped for a test.
#include "wayland_session.h"

#include "session_bus.h"
#include "temp_folder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "fake-input-client-protocol.h"
#include "virtual-pointer-client-protocol.h"

namespace harness {

namespace fs = std::filesystem;

// Starts one of three headless compositors in a temporary folder, waits until its Xwayland accepts
// a connection, then moves the pointer, presses the left button and reads window pixels for a
// test. The constructor runs the chosen compositor's start method, which opens that compositor's
// input channel, and then find_xwayland, which publishes DISPLAY and XAUTHORITY. The input methods
// switch on the same kind and rely on that channel: fake input for kwin, IPC and a virtual pointer
// for sway, D-Bus for mutter. Failures while a compositor starts are mostly reported as
// compositor_unavailable, with its log where there is one; input that sway or mutter refuses
// throws runtime_error.
const char *compositor_name(compositor_kind compositor)
{
   switch (compositor) {
   case compositor_kind::kwin:
      return "kwin";
   case compositor_kind::sway:
      return "sway";
   case compositor_kind::mutter:
      return "mutter";
   }
   // Reached only for a value outside the enumerators. Without a default label the compiler can
   // warn when a new kind is not handled above.
   return "?";
}

namespace {

const uint32_t left_button = 0x110;  // BTN_LEFT of linux/input-event-codes.h
// The fixed name does not clash between sessions, since each compositor gets its own folder as
// XDG_RUNTIME_DIR. sway is not given it and picks its own.
const char socket_name[] = "steadyhand-0";

std::optional<std::string> find_program(const std::string &name)
{
   const char *path = std::getenv("PATH");
   std::stringstream dirs(path ? path : "/usr/bin:/bin");
   std::string dir;
   while (std::getline(dirs, dir, ':')) {
      const std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0)
         return candidate;
   }
   return std::nullopt;
}

// Also called for the check alone, with the path ignored, as for Xwayland, which the compositor
// starts itself.
std::string require_program(const std::string &name, const std::string &package)
{
   const std::optional<std::string> path = find_program(name);
   if (!path)
      throw compositor_unavailable(name + " is not installed (Debian package " + package + ")");
   return *path;
}

// Gives -1 when the process has already ended, which can happen at any moment while /proc is being
// walked.
pid_t parent_of(pid_t pid)
{
   std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
   std::string line;
   std::getline(stat, line);
   // The program's name stands in parentheses and may hold spaces and parentheses itself, so
   // parsing starts after the last one: "42 (a) b) S 7" leaves "S 7", which gives parent 7.
   const size_t end_of_name = line.rfind(')');
   if (end_of_name == std::string::npos)
      return -1;
   std::istringstream rest(line.substr(end_of_name + 2));
   char state;
   pid_t parent = -1;
   rest >> state >> parent;
   return parent;
}

// Each argument in cmdline ends with a NUL, so a word is stored only when its NUL comes. A
// zombie's cmdline is empty and gives no words, which the caller has to allow for.
std::vector<std::string> command_line(pid_t pid)
{
   const std::string raw = read_file("/proc/" + std::to_string(pid) + "/cmdline");
   std::vector<std::string> words;
   std::string word;
   for (char c : raw) {
      if (c == '\0') {
         words.push_back(word);
         word.clear();
      } else {
         word += c;
      }
   }
   return words;
}

// The compositor makes Xwayland's sockets and lock file itself, with its own PID in the lock.
std::optional<int> xwayland_display_of(pid_t compositor)
{
   std::error_code ec;
   for (const auto &entry : fs::directory_iterator("/tmp", ec)) {
      const std::string name = entry.path().filename().string();
      // The shortest name that fits is .X0-lock, with 8 characters; the length test also keeps the
      // substr below in range.
      if (name.rfind(".X", 0) != 0 || name.size() < 8 || name.substr(name.size() - 5) != "-lock")
         continue;
      const std::string owner = read_file(entry.path().string());
      // atol skips the blanks that pad the PID in the lock file. atoi stops at the dash, so
      // .X12-lock, read from its third character, gives 12.
      if (std::atol(owner.c_str()) == compositor)
         return std::atoi(name.c_str() + 2);
   }
   return std::nullopt;
}

// The authority file the compositor gave its Xwayland, if it gave one.
std::optional<std::string> xwayland_authority_of(pid_t compositor)
{
   std::error_code ec;
   for (const auto &entry : fs::directory_iterator("/proc", ec)) {
      // Entries that are no process, such as /proc/meminfo, give 0 here and are passed over. Only
      // direct children of the compositor count, so another session's Xwayland is not taken for
      // this one's.
      const pid_t pid = static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
      if (pid <= 0 || parent_of(pid) != compositor)
         continue;
      const std::vector<std::string> words = command_line(pid);
      if (words.empty() || fs::path(words[0]).filename() != "Xwayland")
         continue;
      // The bound i + 1 keeps words[i + 1] valid when -auth is the last word.
      for (size_t i = 0; i + 1 < words.size(); ++i)
         if (words[i] == "-auth")
            return words[i + 1];
   }
   return std::nullopt;
}

// --- Wayland clients ---

struct wayland_globals {
   // Each pointer stays null when the compositor does not advertise that interface, so a start
   // method tests the ones it needs before using them.
   org_kde_kwin_fake_input *fake_input = nullptr;
   zwlr_virtual_pointer_manager_v1 *pointer_manager = nullptr;
   wl_seat *seat = nullptr;
};

// Runs inside the round trip of connect_wayland, once for each global the compositor advertises;
// `data` is the globals field of the session's impl.
void global_added(void *data, wl_registry *registry, uint32_t name, const char *interface,
                  uint32_t version)
{
   wayland_globals *globals = static_cast<wayland_globals *>(data);
   if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
      // Binding a higher version than the one advertised is a protocol error that ends the
      // connection, so a compositor offering 3 is bound at 3 and one offering 6 at 4.
      globals->fake_input = static_cast<org_kde_kwin_fake_input *>(wl_registry_bind(
         registry, name, &org_kde_kwin_fake_input_interface, std::min(version, 4u)));
   } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
      globals->pointer_manager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
         wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
   } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
      // The first seat advertised is kept; later ones are ignored by the null test above.
      globals->seat =
         static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
   }
}

// Does nothing but must exist: libwayland aborts the process when an event arrives whose listener
// entry is null.
void global_removed(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registry_listener = {global_added, global_removed};

// Runs `argv` with `env` in `dir`, its output to dir/<name>.log.
child_process start_in(const std::string &dir, const std::string &name,
                       std::vector<std::string> argv, std::map<std::string, std::string> env,
                       std::vector<std::string> unset_env = {})
{
   spawn_options spawn;
   spawn.argv = std::move(argv);
   spawn.env = std::move(env);
   spawn.unset_env = std::move(unset_env);
   spawn.working_dir = dir;
   try {
      return harness::start_logged(spawn, dir + "/" + name + ".log");
   } catch (const std::exception &e) {
      // Only a failed start is caught here. A program that starts and then exits is noticed by the
      // callers' waits, which also watch server.running().
      throw compositor_unavailable(std::string("cannot start ") + name + ": " + e.what());
   }
}

std::string tail_of(const std::string &text, size_t limit = 3000)
{
   return text.size() <= limit ? text : "..." + text.substr(text.size() - limit);
}

}  // namespace

// Whatever a start method acquires begins null, empty or -1, so the destructor can clean up a
// session whose start threw halfway: impl_ is a finished member by then and is destroyed even
// though the wayland_session constructor did not complete.
struct wayland_session::impl {
   compositor_kind compositor;
   std::string dir;
   std::string display_name;
   std::unique_ptr<session_bus> bus;
   child_process server;
   scoped_env env;

   wl_display *wayland = nullptr;
   wayland_globals globals;
   zwlr_virtual_pointer_v1 *virtual_pointer = nullptr;
   int sway_ipc = -1;
   GDBusConnection *dbus = nullptr;
   // Object path of mutter's input session, empty until CreateSession has answered; the destructor
   // sends Stop only when it is set.
   std::string remote_session;
   // sway's Xwayland lets in only its own user; this runs a program as that user.
   std::vector<std::string> as_nobody;

   ~impl()
   {
      // The order is the reverse of the start: the client connections close while the compositor
      // still runs, the compositor stops before the bus it uses, and the folder with the sockets
      // and logs goes last.
      if (dbus) {
         if (!remote_session.empty())
            dbus_call(remote_session, "Stop", nullptr);
         g_object_unref(dbus);
      }
      if (sway_ipc >= 0)
         close(sway_ipc);
      if (wayland)
         wl_display_disconnect(wayland);
      env.restore();
      if (server.started())
         server.stop(SIGTERM, 5.0);
      bus.reset();
      if (!dir.empty()) {
         // The error_code overload is used because an exception leaving a destructor would end the
         // process.
         std::error_code ignored;
         fs::remove_all(dir, ignored);
      }
   }

   // Timestamps for the virtual pointer's events, whose base the protocol leaves open. The cast
   // wraps after about 49.7 days, which is well defined for an unsigned type.
   uint32_t milliseconds() const
   {
      return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      steady_clock::now().time_since_epoch())
                                      .count());
   }

   // The file name must match the name each start method passes to start_in, which writes
   // dir/<name>.log; both use the compositor's name.
   std::string log() const { return read_file(dir + "/" + compositor_name(compositor) + ".log"); }

   // Copies the end of the log into the message now, because unwinding out of the constructor
   // removes the folder that holds it.
   [[noreturn]] void fail(const std::string &what)
   {
      throw compositor_unavailable(what + "; its output:\n" + tail_of(log()));
   }

   bool wait_for_file(const std::string &path, double timeout_s)
   {
      // A compositor that exits ends the wait at once instead of using up the timeout. The second
      // check then tells a file that appeared from a compositor that died.
      return wait_until([&] { return fs::exists(path) || !server.running(); }, timeout_s, 0.02) &&
             fs::exists(path);
   }

   // A private session bus, so the compositor's names and its D-Bus input reach no other
   // desktop; like a desktop's, it starts the services the compositor asks for.
   std::string start_bus()
   {
      require_program("dbus-daemon", "dbus");
      try {
         bus = std::make_unique<session_bus>(dir, session_bus::bus_options{true, {}, {}, 15.0});
      } catch (const std::runtime_error &e) {
         throw compositor_unavailable(std::string("the session bus did not start: ") + e.what());
      }
      return bus->address();
   }

   // The bus must be up first, since its address goes into kwin's environment, and the socket must
   // exist before connect_wayland tries it.
   void start_kwin()
   {
      const std::string installed = require_program("kwin_wayland", "kwin-wayland");
      require_program("Xwayland", "xwayland");
      // The installed binary carries a file capability (cap_sys_resource) that a container may
      // refuse to grant at exec ("Operation not permitted"); a plain copy, under the same file
      // name, runs without it.
      fs::create_directories(dir + "/bin");
      const std::string copy = dir + "/bin/kwin_wayland";
      std::error_code ec;
      // Copies the contents and mode bits but not the extended attribute in which Linux keeps a
      // file capability.
      fs::copy_file(installed, copy, ec);
      if (ec)
         throw compositor_unavailable("cannot copy " + installed + ": " + ec.message());
      const std::string bus_address = start_bus();
      // The outer desktop's display variables are removed, so that the compositor and the Xwayland
      // it starts know no display but their own.
      server = start_in(dir, "kwin",
                        {copy, "--virtual", "--xwayland", "--width", std::to_string(output_width),
                         "--height", std::to_string(output_height), "--socket", socket_name,
                         "--no-lockscreen"},
                        {{"XDG_RUNTIME_DIR", dir},
                         {"HOME", dir + "/home"},
                         {"DBUS_SESSION_BUS_ADDRESS", bus_address},
                         {"KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1"},
                         {"LIBGL_ALWAYS_SOFTWARE", "1"}},
                        {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"});
      if (!wait_for_file(dir + "/" + socket_name, 30.0))
         fail("kwin_wayland opened no socket in 30 s");
      env.set("WAYLAND_DISPLAY", dir + "/" + socket_name);
      connect_wayland(dir + "/" + socket_name);
      // kwin hides this interface from clients it does not permit, hence
      // KWIN_WAYLAND_NO_PERMISSION_CHECKS in its environment above.
      if (!globals.fake_input)
         fail("kwin_wayland offers no org_kde_kwin_fake_input");
      // kwin drops fake input from a client that has not authenticated, so this must precede any
      // motion or button. The round trip returns once kwin has handled the request.
      org_kde_kwin_fake_input_authenticate(globals.fake_input, "steadyhand tests",
                                           "plays the game as a hand would");
      wl_display_roundtrip(wayland);
   }

   // Differs from the other two in that sway chooses its own socket names, which have to be found
   // by scanning the folder, and runs as another user, which needs the change of owner here and
   // the xhost grant in find_xwayland.
   void start_sway()
   {
      const std::string program = require_program("sway", "sway");
      require_program("Xwayland", "xwayland");
      // sway refuses to run as root: it runs as nobody, in a runtime directory of nobody's own.
      const passwd *nobody = getpwnam("nobody");
      // getpwnam returns static storage, so no other passwd lookup may come between here and the
      // last use of `nobody` below.
      if (!nobody)
         throw compositor_unavailable("no user nobody to run sway as");
      const std::string setpriv = require_program("setpriv", "util-linux");
      fs::create_directories(dir + "/home");
      // Changing the owner needs root. The folder's mode is 0700, so sway could neither enter it
      // nor make its sockets there if it still belonged to root.
      if (chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
          chown((dir + "/home").c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
         throw compositor_unavailable(std::string("cannot give the runtime directory to nobody: ") +
                                      strerror(errno));
      // setpriv gives up root's ids and groups and then execs sway in the same process, so the PID
      // stays the same; the searches for the lock's owner and for Xwayland's parent depend on
      // that. With --pdeathsig sway gets SIGTERM when its parent dies.
      server = start_in(
         dir, "sway",
         {setpriv, "--reuid=" + std::to_string(nobody->pw_uid),
          "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--pdeathsig=TERM",
          program},
         {{"XDG_RUNTIME_DIR", dir},
          {"HOME", dir + "/home"},
          {"WLR_BACKENDS", "headless"},
          {"WLR_LIBINPUT_NO_DEVICES", "1"},
          {"WLR_RENDERER", "pixman"}},
         {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS"});
      std::string wayland_socket, ipc_socket;
      const auto sockets_ready = [&] {
         std::error_code ec;
         for (const auto &entry : fs::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            // The lock file wayland-1.lock lies beside the socket wayland-1, so names with a dot
            // are passed over.
            if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
               wayland_socket = entry.path().string();
            if (name.rfind("sway-ipc.", 0) == 0)
               ipc_socket = entry.path().string();
         }
         return (!wayland_socket.empty() && !ipc_socket.empty()) || !server.running();
      };
      // The wait also succeeds when sway exits, so both paths are tested again.
      if (!wait_until(sockets_ready, 30.0, 0.02) || wayland_socket.empty() || ipc_socket.empty())
         fail("sway opened no Wayland or IPC socket in 30 s");
      env.set("WAYLAND_DISPLAY", wayland_socket);
      env.set("SWAYSOCK", ipc_socket);
      // A prefix for further commands. Being non-empty, it also tells find_xwayland that root must
      // first be let in.
      as_nobody = {setpriv, "--reuid=" + std::to_string(nobody->pw_uid),
                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
      // With no input device the seat has no pointer at all; a virtual pointer that stays
      // connected gives it one, which the seat's cursor commands then drive.
      connect_wayland(wayland_socket);
      if (!globals.pointer_manager || !globals.seat)
         fail("sway offers no zwlr_virtual_pointer_manager_v1 or no seat");
      virtual_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
         globals.pointer_manager, globals.seat);
      wl_display_roundtrip(wayland);

      sway_ipc = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The address starts zeroed and one byte is held back, so the path stays NUL-terminated.
      std::strncpy(address.sun_path, ipc_socket.c_str(), sizeof address.sun_path - 1);
      if (sway_ipc < 0 ||
          connect(sway_ipc, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
         fail("cannot connect to sway's IPC socket " + ipc_socket);
   }

   // One command through sway's IPC (the i3 protocol: magic, length, type 0 = RUN_COMMAND).
   void sway_command(const std::string &command)
   {
      // For "seat seat0 cursor set 5 7", 25 bytes long, the message is 6 bytes of magic, 8 of
      // header and 25 of command, 39 in all. The two header integers go in the machine's own byte
      // order, as the protocol wants.
      std::string message = "i3-ipc";
      const uint32_t header[2] = {static_cast<uint32_t>(command.size()), 0};
      message.append(reinterpret_cast<const char *>(header), sizeof header);
      message += command;
      if (write(sway_ipc, message.data(), message.size()) != static_cast<ssize_t>(message.size()))
         throw std::runtime_error("sway IPC: write failed");
      char reply_header[14];
      if (!read_all(reply_header, sizeof reply_header))
         throw std::runtime_error("sway IPC: no reply to " + command);
      uint32_t length;
      // The reply's header has the same layout, so its length sits at offset 6, right after the
      // magic. memcpy is used because that offset is not aligned for a uint32_t.
      std::memcpy(&length, reply_header + 6, sizeof length);
      std::string reply(length, '\0');
      // The whole body is read before it is judged; bytes left in the socket would be taken for
      // the header of the next reply.
      if (!read_all(reply.data(), length))
         throw std::runtime_error("sway IPC: short reply");
      // One success anywhere in the reply is enough, so the test holds only for a single command
      // per call: in a list, one success would hide another's failure.
      if (reply.find("\"success\": true") == std::string::npos &&
          reply.find("\"success\":true") == std::string::npos)
         throw std::runtime_error("sway refused '" + command + "': " + reply);
   }

   // A stream socket may deliver fewer bytes than asked for, hence the loop. End of stream and an
   // error both give false; size 0 gives true without reading.
   bool read_all(char *into, size_t size)
   {
      while (size > 0) {
         const ssize_t got = read(sway_ipc, into, size);
         if (got <= 0)
            return false;
         into += got;
         size -= static_cast<size_t>(got);
      }
      return true;
   }

   // Input goes over D-Bus here, so no Wayland connection is made and `wayland` stays null.
   // CreateSession yields an object path, and Start has to succeed on it before the Notify calls
   // of the input methods can work.
   void start_mutter()
   {
      const std::string program = require_program("mutter", "mutter");
      require_program("Xwayland", "xwayland");
      const std::string bus_address = start_bus();
      server = start_in(dir, "mutter",
                        {program, "--wayland", "--headless", "--virtual-monitor",
                         std::to_string(output_width) + "x" + std::to_string(output_height),
                         "--wayland-display", socket_name},
                        {{"XDG_RUNTIME_DIR", dir},
                         {"HOME", dir + "/home"},
                         {"DBUS_SESSION_BUS_ADDRESS", bus_address},
                         {"LIBGL_ALWAYS_SOFTWARE", "1"}},
                        {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"});
      if (!wait_for_file(dir + "/" + socket_name, 30.0))
         fail("mutter opened no socket in 30 s");
      env.set("WAYLAND_DISPLAY", dir + "/" + socket_name);

      GError *error = nullptr;
      // The message bus flag makes GLib send the Hello call that a bus demands before it accepts
      // other messages.
      dbus = g_dbus_connection_new_for_address_sync(
         bus_address.c_str(),
         static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
         nullptr, nullptr, &error);
      if (!dbus) {
         const std::string why = error ? error->message : "?";
         if (error)
            g_error_free(error);
         fail("cannot reach mutter's session bus: " + why);
      }
      // The RemoteDesktop service appears on the bus a little after the Wayland socket.
      GVariant *session = nullptr;
      // A call made before the service exists gives null, which keeps the wait going at 0.1 s
      // steps. mutter's exit ends it too, so the session is tested afterwards.
      wait_until(
         [&] {
            session = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                           "CreateSession", nullptr);
            return session != nullptr || !server.running();
         },
         20.0, 0.1);
      if (!session)
         fail("mutter's RemoteDesktop interface gave no session");
      const gchar *path = nullptr;
      // The & in the format borrows the string from the reply, so it is copied into remote_session
      // before the reply is released.
      g_variant_get(session, "(&o)", &path);
      remote_session = path;
      g_variant_unref(session);
      GVariant *started = dbus_call(remote_session, "Start", nullptr);
      if (!started)
         fail("mutter's RemoteDesktop session did not start");
      g_variant_unref(started);
   }

   // Blocks for at most 5 s. The error's text is dropped and every failure becomes null, so
   // callers judge by the reply alone. A reply is a reference the caller owns, while floating
   // arguments, as g_variant_new makes them, are consumed by the call.
   GVariant *call(const std::string &path, const char *interface, const char *method,
                  GVariant *arguments)
   {
      GError *error = nullptr;
      GVariant *reply = g_dbus_connection_call_sync(
         dbus, "org.gnome.Mutter.RemoteDesktop", path.c_str(), interface, method, arguments,
         nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
      if (error)
         g_error_free(error);
      return reply;
   }

   GVariant *dbus_call(const std::string &path, const char *method, GVariant *arguments)
   {
      return call(path, "org.gnome.Mutter.RemoteDesktop.Session", method, arguments);
   }

   void mutter_input(const char *method, GVariant *arguments)
   {
      GVariant *reply = dbus_call(remote_session, method, arguments);
      if (!reply)
         throw std::runtime_error(std::string("mutter refused ") + method);
      g_variant_unref(reply);
   }

   void connect_wayland(const std::string &socket_path)
   {
      wayland = wl_display_connect(socket_path.c_str());
      if (!wayland)
         fail("cannot connect to " + socket_path);
      // The compositor announces its globals before it answers the round trip, so afterwards a
      // null in `globals` means not offered. The listener keeps the address of `globals`, so impl
      // must stay in place, as it does behind its unique_ptr.
      wl_registry *registry = wl_display_get_registry(wayland);
      wl_registry_add_listener(registry, &registry_listener, &globals);
      wl_display_roundtrip(wayland);
   }

   // Waits for Xwayland and points DISPLAY and XAUTHORITY at it.
   void find_xwayland()
   {
      std::optional<int> number;
      // The predicate assigns `number` and tests whether it now holds a value; display 0 therefore
      // counts as found.
      if (!wait_until(
             [&] { return (number = xwayland_display_of(server.pid())) || !server.running(); },
             30.0, 0.05) ||
          !number)
         fail(std::string(compositor_name(compositor)) + " started no Xwayland in 30 s");
      display_name = ":" + std::to_string(*number);
      env.set("DISPLAY", display_name);
      // Has to come before the probe below, which connects as root and would be turned away.
      if (!as_nobody.empty()) {
         // The game and the test run as root; on a desktop they would be the compositor's user.
         spawn_options grant;
         grant.argv = as_nobody;
         grant.argv.insert(grant.argv.end(),
                           {require_program("xhost", "x11-xserver-utils"), "+si:localuser:root"});
         grant.env = {{"DISPLAY", display_name}};
         const run_result granted = run_program(grant, 20.0);
         if (!granted.status.ok())
            fail("xhost could not let root into sway's Xwayland: " + granted.status.describe());
      }
      // Xwayland may be started only when the first X client knocks; the authority file, if
      // any, is known once it runs.
      Display *probe = nullptr;
      wait_until(
         [&] {
            // Looked up again at each try, because XOpenDisplay takes the authority file from this
            // process's environment. When none is found the variable is left as it is.
            if (const std::optional<std::string> authority = xwayland_authority_of(server.pid()))
               setenv("XAUTHORITY", authority->c_str(), 1);
            probe = XOpenDisplay(display_name.c_str());
            return probe != nullptr || !server.running();
         },
         30.0, 0.2);
      if (!probe)
         fail("cannot connect to Xwayland on " + display_name);
      XCloseDisplay(probe);
      if (const char *authority = std::getenv("XAUTHORITY"))
         env.set("XAUTHORITY", authority);
   }
};

wayland_session::wayland_session(compositor_kind compositor) : impl_(std::make_unique<impl>())
{
   // The kind and the folder are set before any start method runs, since log() and fail() build
   // the log's path from both.
   impl_->compositor = compositor;
   // Gives names such as steadyhand-kwin-4711-a1B2c3, so the sweep in make_temp_dir touches only
   // leftovers of the same compositor.
   impl_->dir = make_temp_dir(std::string("steadyhand-") + compositor_name(compositor) + "-");
   chmod(impl_->dir.c_str(), 0700);
   fs::create_directories(impl_->dir + "/home");
   switch (compositor) {
   case compositor_kind::kwin:
      impl_->start_kwin();
      break;
   case compositor_kind::sway:
      impl_->start_sway();
      break;
   case compositor_kind::mutter:
      impl_->start_mutter();
      break;
   }
   impl_->find_xwayland();
}

// Defaulted here, where impl is complete, because unique_ptr needs the full type to delete it.
wayland_session::~wayland_session() = default;

compositor_kind wayland_session::compositor() const
{
   return impl_->compositor;
}

const std::string &wayland_session::x_display() const
{
   return impl_->display_name;
}

std::string wayland_session::log_text() const
{
   return impl_->log();
}

void wayland_session::pointer_to(int x, int y)
{
   switch (impl_->compositor) {
   case compositor_kind::kwin:
      // Wayland sends coordinates as 24.8 fixed point, so 3 travels as 768. The round trip returns
      // once kwin has processed the request, though an X client may still receive its event later.
      org_kde_kwin_fake_input_pointer_motion_absolute(impl_->globals.fake_input,
                                                      wl_fixed_from_int(x), wl_fixed_from_int(y));
      wl_display_roundtrip(impl_->wayland);
      break;
   case compositor_kind::sway:
      impl_->sway_command("seat seat0 cursor set " + std::to_string(x) + " " + std::to_string(y));
      break;
   case compositor_kind::mutter:
      // Without a screen cast stream mutter takes only relative motion: into the top-left
      // corner, where the screen's edge stops it, then out by (x, y).
      pointer_by(-2 * output_width, -2 * output_height);
      // The first move is twice the output's size, so it reaches the corner from any position. A
      // client that reads relative motion sees both moves.
      pointer_by(x, y);
      break;
   }
}

void wayland_session::pointer_by(int dx, int dy)
{
   switch (impl_->compositor) {
   case compositor_kind::kwin:
      org_kde_kwin_fake_input_pointer_motion(impl_->globals.fake_input, wl_fixed_from_int(dx),
                                             wl_fixed_from_int(dy));
      wl_display_roundtrip(impl_->wayland);
      break;
   case compositor_kind::sway:
      // Through the virtual pointer, as a mouse's motion comes: the seat's own move command
      // gives clients only the new position, no relative motion.
      zwlr_virtual_pointer_v1_motion(impl_->virtual_pointer, impl_->milliseconds(),
                                     wl_fixed_from_int(dx), wl_fixed_from_int(dy));
      // The frame closes a group of pointer events that belong together; each motion or button
      // sent here is a group of its own.
      zwlr_virtual_pointer_v1_frame(impl_->virtual_pointer);
      wl_display_roundtrip(impl_->wayland);
      break;
   case compositor_kind::mutter:
      // g_variant_new reads its variable arguments by the format string without converting them,
      // so (dd) needs real doubles; a plain int would be undefined behaviour.
      impl_->mutter_input("NotifyPointerMotionRelative",
                          g_variant_new("(dd)", static_cast<double>(dx), static_cast<double>(dy)));
      break;
   }
}

void wayland_session::button(bool pressed)
{
   switch (impl_->compositor) {
   case compositor_kind::kwin:
      org_kde_kwin_fake_input_button(impl_->globals.fake_input, left_button, pressed ? 1 : 0);
      wl_display_roundtrip(impl_->wayland);
      break;
   case compositor_kind::sway:
      zwlr_virtual_pointer_v1_button(impl_->virtual_pointer, impl_->milliseconds(), left_button,
                                     pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                             : WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(impl_->virtual_pointer);
      wl_display_roundtrip(impl_->wayland);
      break;
   case compositor_kind::mutter:
      // The cast matches the signed 32-bit i, and the bool is promoted to the int that b reads.
      impl_->mutter_input("NotifyPointerButton",
                          g_variant_new("(ib)", static_cast<int32_t>(left_button), pressed));
      break;
   }
}

// The first handler applies to the whole process, the second to this connection only. Xlib keeps
// the address of `lost`, so the flag must live as long as the connection; it is set here but never
// cleared.
void outlive_display_loss(x_client &x, std::atomic<bool> &lost)
{
   // Xlib's own handler for the lost connection ends the process before the exit handler is
   // asked; one that returns lets each connection's exit handler decide (the default one still
   // ends the process for connections without a handler of their own).
   XSetIOErrorHandler([](Display *) { return 0; });
   XSetIOErrorExitHandler(
      x.display(),
      [](Display *, void *flag) { static_cast<std::atomic<bool> *>(flag)->store(true); }, &lost);
}

picture grab_window(x_client &x, const screen_box &area)
{
   XWindowAttributes attributes;
   // Only asks whether the window still exists; the attributes themselves are not used.
   if (!XGetWindowAttributes(x.display(), x.window(), &attributes))
      throw std::runtime_error("grab_window: the window is gone");
   // The box includes its right and bottom edges: left 10 and right 19 make a width of 10.
   const int width = area.right - area.left + 1, height = area.bottom - area.top + 1;
   XImage *image =
      XGetImage(x.display(), x.window(), area.left, area.top, width, height, AllPlanes, ZPixmap);
   if (!image)
      throw std::runtime_error("grab_window: XGetImage failed");
   picture out(width, height, 0);
   // Image coordinates start at the area's corner, not the window's. The mask keeps the low 24
   // bits, so 0xFF102030 is stored as 0x102030.
   for (int y = 0; y < height; ++y)
      for (int xx = 0; xx < width; ++xx)
         out.set(xx, y, static_cast<uint32_t>(XGetPixel(image, xx, y)) & 0xFFFFFF);
   // Frees the pixel data along with the structure; `out` has its own copy by now.
   XDestroyImage(image);
   return out;
}

::testing::AssertionResult wait_for_window_picture(x_client &x, const picture &expected,
                                                   double timeout_s, picture *last)
{
   // Hands over the grab as a callable, so that the window can be read anew for each comparison.
   return wait_for_read_picture([&] { return grab_window(x); }, expected, timeout_s, 0.1, last);
}

}  // namespace harness
