// Child processes for the test harness: started with fork/exec, stopped and reaped by
// their own PID only (never by name or process group).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

using steady_clock = std::chrono::steady_clock;

// Seconds between two instants (b - a), as a double.
double seconds_between(steady_clock::time_point a, steady_clock::time_point b);

// Polls `predicate` every `poll_s` seconds until it returns true or `timeout_s` has passed.
// Returns the last value of the predicate (it is always called at least once, and once more
// at the deadline). A bool, unlike the named waits built on it: only the caller knows what the
// predicate stands for and so what to say when it never held.
bool wait_until(const std::function<bool()> &predicate, double timeout_s, double poll_s = 0.01);

void sleep_for(double seconds);

// How a child ended.
struct exit_status {
   bool exited = false;  // true: ended by exit(code); false: killed by `signal`
   int code = -1;
   int signal = 0;
   bool ok() const { return exited && code == 0; }
   std::string describe() const;  // "exit code 0", "killed by signal 9 (Killed)"
};

struct spawn_options {
   static constexpr int dev_null = -1;  // connect the stream to /dev/null
   static constexpr int inherit = -2;   // share the test process's stream
   static constexpr int closed = -3;    // start the child with the stream closed

   // argv[0] is the program; without a '/' it is looked up in PATH (before forking).
   std::vector<std::string> argv;
   std::string working_dir;                 // empty: the test process's
   std::map<std::string, std::string> env;  // set or overridden on top of this process's environ
   std::vector<std::string> unset_env;      // removed from the child's environment
   int stdin_fd = dev_null;
   int stdout_fd = dev_null;
   int stderr_fd = inherit;
   // (fd in this process, fd number the child sees), e.g. {pipe_write_end, 3}.
   std::vector<std::pair<int, int>> extra_fds;
   // Sent to the child when the thread that spawned it ends (PR_SET_PDEATHSIG), so nothing
   // outlives a crashed test binary. 0: none. NOTE: Linux ties this to the spawning *thread*.
   int death_signal = SIGTERM;
};

// One child process. Not copyable; movable. The destructor stops a still-running child
// (SIGTERM, then SIGKILL after 3 s) and reaps it.
class child_process {
  public:
   child_process() = default;
   explicit child_process(const spawn_options &options);  // throws std::runtime_error
   ~child_process();
   child_process(child_process &&other) noexcept;
   child_process &operator=(child_process &&other) noexcept;
   child_process(const child_process &) = delete;
   child_process &operator=(const child_process &) = delete;

   pid_t pid() const { return pid_; }
   bool started() const { return pid_ > 0; }
   bool running();                                     // reaps it if it has ended
   std::optional<exit_status> wait(double timeout_s);  // nullopt: still running at the deadline
   std::optional<exit_status> status() const { return status_; }  // once reaped
   void send_signal(int sig);  // to this PID only; no-op once reaped
   // Sends `sig`, waits up to `grace_s`, then SIGKILL; returns how it ended.
   exit_status stop(int sig = SIGTERM, double grace_s = 3.0);

  private:
   bool reap(bool block);
   pid_t pid_ = -1;
   std::optional<exit_status> status_;
};

// Starts `spawn` with its standard output and error written to the file `log_path` (to
// /dev/null when the file cannot be made).
child_process start_logged(spawn_options spawn, const std::string &log_path);

// `count` processes that each spin on a core until the returned children are destroyed, as a
// player's busy machine does: the game must then wait its turn for a core.
std::vector<child_process> keep_cores_busy(long count);
// The number of cores online.
long core_count();

// Runs a program to its end (with a timeout, after which it is killed) and returns its
// exit status and standard output.
struct run_result {
   exit_status status;
   std::string out;
   bool timed_out = false;
};
run_result run_program(spawn_options options, double timeout_s = 10.0);

std::string read_file(const std::string &path);
// The lines of `text`, without their newlines; a last line without one counts too.
std::vector<std::string> lines_of(const std::string &text);

// setenv/unsetenv that remembers the previous value, restored by the destructor.
class scoped_env {
  public:
   scoped_env() = default;
   ~scoped_env();
   scoped_env(const scoped_env &) = delete;
   scoped_env &operator=(const scoped_env &) = delete;
   void set(const std::string &name, const std::string &value);
   void restore();

  private:
   std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace harness
