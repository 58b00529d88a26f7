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

using Clock = std::chrono::steady_clock;

// Seconds between two instants (b - a), as a double.
double seconds_between(Clock::time_point a, Clock::time_point b);

// Polls `predicate` every `poll_s` seconds until it returns true or `timeout_s` has passed.
// Returns the last value of the predicate (it is always called at least once, and once more
// at the deadline).
bool wait_until(const std::function<bool()> &predicate, double timeout_s, double poll_s = 0.01);

void sleep_for(double seconds);

// How a child ended.
struct ExitStatus {
   bool exited = false;  // true: ended by exit(code); false: killed by `signal`
   int code = -1;
   int signal = 0;
   bool ok() const { return exited && code == 0; }
   std::string describe() const;  // "exit code 0", "killed by signal 9 (Killed)"
};

struct SpawnOptions {
   static constexpr int kDevNull = -1;  // connect the stream to /dev/null
   static constexpr int kInherit = -2;  // share the test process's stream
   static constexpr int kClosed = -3;   // start the child with the stream closed

   // argv[0] is the program; without a '/' it is looked up in PATH (before forking).
   std::vector<std::string> argv;
   std::string working_dir;                 // empty: the test process's
   std::map<std::string, std::string> env;  // set or overridden on top of this process's environ
   std::vector<std::string> unset_env;      // removed from the child's environment
   int stdin_fd = kDevNull;
   int stdout_fd = kDevNull;
   int stderr_fd = kInherit;
   // (fd in this process, fd number the child sees), e.g. {pipe_write_end, 3}.
   std::vector<std::pair<int, int>> extra_fds;
   // Sent to the child when the thread that spawned it ends (PR_SET_PDEATHSIG), so nothing
   // outlives a crashed test binary. 0: none. NOTE: Linux ties this to the spawning *thread*.
   int death_signal = SIGTERM;
};

// One child process. Not copyable; movable. The destructor stops a still-running child
// (SIGTERM, then SIGKILL after 3 s) and reaps it.
class ChildProcess {
  public:
   ChildProcess() = default;
   explicit ChildProcess(const SpawnOptions &options);  // throws std::runtime_error
   ~ChildProcess();
   ChildProcess(ChildProcess &&other) noexcept;
   ChildProcess &operator=(ChildProcess &&other) noexcept;
   ChildProcess(const ChildProcess &) = delete;
   ChildProcess &operator=(const ChildProcess &) = delete;

   pid_t pid() const { return pid_; }
   bool started() const { return pid_ > 0; }
   bool running();                                    // reaps it if it has ended
   std::optional<ExitStatus> wait(double timeout_s);  // nullopt: still running at the deadline
   std::optional<ExitStatus> status() const { return status_; }  // once reaped
   void send_signal(int sig);  // to this PID only; no-op once reaped
   // Sends `sig`, waits up to `grace_s`, then SIGKILL; returns how it ended.
   ExitStatus stop(int sig = SIGTERM, double grace_s = 3.0);

  private:
   bool reap(bool block);
   pid_t pid_ = -1;
   std::optional<ExitStatus> status_;
};

// Starts `spawn` with its standard output and error written to the file `log_path` (to
// /dev/null when the file cannot be made).
ChildProcess start_logged(SpawnOptions spawn, const std::string &log_path);

// `count` processes that each spin on a core until the returned children are destroyed, as a
// player's busy machine does: the game must then wait its turn for a core.
std::vector<ChildProcess> keep_cores_busy(long count);
// The number of cores online.
long core_count();

// Runs a program to its end (with a timeout, after which it is killed) and returns its
// exit status and standard output.
struct RunResult {
   ExitStatus status;
   std::string out;
   bool timed_out = false;
};
RunResult run_program(SpawnOptions options, double timeout_s = 10.0);

std::string read_file(const std::string &path);

// setenv/unsetenv that remembers the previous value, restored by the destructor.
class ScopedEnv {
  public:
   ScopedEnv() = default;
   ~ScopedEnv();
   ScopedEnv(const ScopedEnv &) = delete;
   ScopedEnv &operator=(const ScopedEnv &) = delete;
   void set(const std::string &name, const std::string &value);
   void restore();

  private:
   std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace harness
