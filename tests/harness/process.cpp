// Child processes for the harness: spawning, waiting with timeouts, stopping, and the small
// helpers around them (files, environment, busy cores).
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs child processes by fork and exec and follows each by its PID until it is reaped. The
// child_process constructor prepares everything before the fork, then returns once exec has
// succeeded or throws with the child's errno. From then on running, wait and stop all go through
// reap, which stores the exit status once; a stored status means the PID is no longer signalled or
// waited for. run_program, start_logged and keep_cores_busy build on that class, and wait_until
// supplies the polling behind wait. scoped_env changes this process's own environment, which later
// children inherit through environ.
extern char **environ;

namespace harness {

double seconds_between(steady_clock::time_point a, steady_clock::time_point b)
{
   return std::chrono::duration<double>(b - a).count();
}

void sleep_for(double seconds)
{
   if (seconds > 0)
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The deadline is on the steady clock, so a change of the system time does not move it. The
// predicate runs in the calling thread, and a slow one can overrun the timeout.
bool wait_until(const std::function<bool()> &predicate, double timeout_s, double poll_s)
{
   const auto deadline = steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(
                                                  std::chrono::duration<double>(timeout_s));
   for (;;) {
      if (predicate())
         return true;
      if (steady_clock::now() >= deadline)
         return predicate();
      // The sleep is not cut to the time left. With a timeout of 0.1 and a poll of 0.03 the
      // predicate runs at about 0, 0.03, 0.06, 0.09 and 0.12 s, then once more at 0.12.
      sleep_for(poll_s);
   }
}

std::string exit_status::describe() const
{
   std::ostringstream out;
   if (exited) {
      out << "exit code " << code;
   } else {
      out << "killed by signal " << signal << " (" << strsignal(signal) << ")";
   }
   return out.str();
}

namespace {

// Called before the fork because it allocates. It searches this process's PATH, even when the
// options give the child another one: "sh" with "/opt/bin:/bin" tries /opt/bin/sh, then /bin/sh.
std::string find_in_path(const std::string &program)
{
   // A name with a slash is left alone, so execve resolves a relative one after the child's chdir,
   // from working_dir.
   if (program.find('/') != std::string::npos)
      return program;
   const char *path = getenv("PATH");
   std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
   std::istringstream in(dirs);
   std::string dir;
   while (std::getline(in, dir, ':')) {
      if (dir.empty())
         dir = ".";
      std::string candidate = dir + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0)
         return candidate;
   }
   return program;  // execve fails and reports ENOENT
}

// Closes fds low..high (high == -1: to the end). Async-signal-safe.
void close_fd_range(int low, int high)
{
   // Neighbouring kept fds leave an empty range between them: keeping 3 and 4 asks for 3..2 and
   // then 4..3.
   if (high != -1 && high < low)
      return;
#ifdef SYS_close_range
   unsigned int last = (high == -1) ? ~0U : static_cast<unsigned int>(high);
   // One call closes the whole range. Where the kernel refuses it, the loop below closes the fds
   // one by one and ignores those that are not open.
   if (syscall(SYS_close_range, static_cast<unsigned int>(low), last, 0) == 0)
      return;
#endif
   long limit = (high == -1) ? 65536 : high;
   for (long fd = low; fd <= limit; ++fd)
      close(static_cast<int>(fd));
}

// Closes every fd >= 3 except the ones in `keep` (sorted). Async-signal-safe.
void close_other_fds(const int *keep, int nkeep)
{
   // Closes the gaps between the kept fds: keeping 5 and 500 closes 3..4, 6..499 and 501 upwards.
   // This works only on a sorted list.
   int low = 3;
   for (int i = 0; i < nkeep; ++i) {
      // An fd below low must not move low back: a kept 1 would set it to 2 and have standard error
      // closed.
      if (keep[i] < low)
         continue;
      close_fd_range(low, keep[i] - 1);
      low = keep[i] + 1;
   }
   close_fd_range(low, -1);
}

}  // namespace

child_process::child_process(const spawn_options &options)
{
   if (options.argv.empty())
      throw std::runtime_error("child_process: empty argv");

   // Everything the child needs is prepared here: between fork and exec only
   // async-signal-safe calls are allowed (the test process has other threads).
   const std::string program = find_in_path(options.argv[0]);
   // Names that are overridden or unset are left out of the copy, so no name appears twice. A name
   // in both env and unset_env ends up set, since env is appended afterwards.
   std::vector<std::string> env_strings;
   for (char **e = environ; *e; ++e) {
      std::string entry = *e;
      std::string name = entry.substr(0, entry.find('='));
      if (options.env.count(name))
         continue;
      if (std::find(options.unset_env.begin(), options.unset_env.end(), name) !=
          options.unset_env.end())
         continue;
      env_strings.push_back(entry);
   }
   for (const auto &[name, value] : options.env)
      env_strings.push_back(name + "=" + value);
   std::vector<char *> envp;
   // envp points into env_strings, which must not grow after this: a reallocation would leave the
   // pointers dangling. The same holds for argv and argv_strings.
   for (auto &s : env_strings)
      envp.push_back(s.data());
   envp.push_back(nullptr);
   std::vector<std::string> argv_strings = options.argv;
   std::vector<char *> argv;
   for (auto &s : argv_strings)
      argv.push_back(s.data());
   argv.push_back(nullptr);

   // Child fd layout: 0, 1, 2 and the extra fds.
   std::vector<std::pair<int, int>> mapping;  // (source fd or -1 for /dev/null, target)
   std::vector<int> closed_targets;
   auto stream = [&](int fd, int target) {
      if (fd == spawn_options::inherit)
         return;  // already there
      if (fd == spawn_options::closed) {
         closed_targets.push_back(target);
         return;
      }
      mapping.push_back({fd, target});
   };
   stream(options.stdin_fd, 0);
   stream(options.stdout_fd, 1);
   stream(options.stderr_fd, 2);
   for (auto [from, to] : options.extra_fds)
      mapping.push_back({from, to});
   std::vector<int> keep;
   for (auto [from, to] : mapping) {
      (void)from;
      if (to >= 3)
         keep.push_back(to);
   }
   std::sort(keep.begin(), keep.end());

   int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
   // Carries the child's errno back. Both ends are close-on-exec, so a successful execve closes
   // the child's end and the parent reads end of file, while a failure sends one int.
   int error_pipe[2];
   if (pipe2(error_pipe, O_CLOEXEC) != 0) {
      close(null_fd);
      throw std::runtime_error(std::string("pipe2: ") + strerror(errno));
   }
   const std::string &dir = options.working_dir;
   const int death_signal = options.death_signal;
   const pid_t parent = getpid();

   pid_t pid = fork();
   if (pid < 0) {
      int err = errno;
      close(null_fd);
      close(error_pipe[0]);
      close(error_pipe[1]);
      throw std::runtime_error(std::string("fork: ") + strerror(err));
   }
   if (pid == 0) {
      // --- child: async-signal-safe calls only ---
      int err_fd = fcntl(error_pipe[1], F_DUPFD_CLOEXEC, 500);
      if (err_fd < 0)
         err_fd = error_pipe[1];
      // Sources are first copied to fds from 400 up and only then put on their targets. In a
      // single pass, {5, 3} followed by {3, 4} would overwrite fd 3 before it had been copied to
      // 4.
      int temps[64];
      int n = 0;
      for (auto &m : mapping) {
         if (n >= 64)
            break;
         int source = (m.first == spawn_options::dev_null) ? null_fd : m.first;
         temps[n++] = fcntl(source, F_DUPFD_CLOEXEC, 400);
      }
      n = 0;
      for (auto &m : mapping) {
         if (n >= 64)
            break;
         // The copy made by dup2 is not close-on-exec, so the target stays open in the new program
         // while the temporary fd does not.
         if (temps[n] < 0 || dup2(temps[n], m.second) < 0) {
            int e = errno;
            (void)!write(err_fd, &e, sizeof e);
            _exit(127);
         }
         ++n;
      }
      for (int fd : closed_targets)
         close(fd);
      // Keep the mapped fds and the error pipe (close-on-exec) only.
      int kept[70];
      int nkept = 0;
      for (int fd : keep)
         kept[nkept++] = fd;
      kept[nkept++] = err_fd;
      // Sorted again because err_fd, if it fell back to the original pipe end, can be lower than a
      // kept target.
      std::sort(kept, kept + nkept);
      close_other_fds(kept, nkept);

      // Signals: unblock all, default dispositions (the test process may ignore some).
      sigset_t none;
      sigemptyset(&none);
      // execve resets caught signals by itself but hands the signal mask and ignored signals on to
      // the new program, so both are cleared here.
      sigprocmask(SIG_SETMASK, &none, nullptr);
      struct sigaction dfl;
      memset(&dfl, 0, sizeof dfl);
      dfl.sa_handler = SIG_DFL;
      for (int s = 1; s < NSIG; ++s) {
         if (s != SIGKILL && s != SIGSTOP)
            sigaction(s, &dfl, nullptr);
      }
      // The parent may end between fork and prctl, and then no signal would ever come. A changed
      // parent PID shows that this happened, and the child leaves.
      if (death_signal) {
         prctl(PR_SET_PDEATHSIG, death_signal);
         if (getppid() != parent)
            _exit(126);
      }
      if (!dir.empty() && chdir(dir.c_str()) != 0) {
         int e = errno;
         (void)!write(err_fd, &e, sizeof e);
         _exit(127);
      }
      execve(program.c_str(), argv.data(), envp.data());
      int e = errno;
      (void)!write(err_fd, &e, sizeof e);
      _exit(127);
   }

   // --- parent ---
   close(null_fd);
   // While the parent still held this write end, the read below would never see end of file after
   // a successful exec.
   close(error_pipe[1]);
   int child_errno = 0;
   ssize_t got;
   do {
      got = read(error_pipe[0], &child_errno, sizeof child_errno);
   } while (got < 0 && errno == EINTR);
   close(error_pipe[0]);
   pid_ = pid;
   // A complete errno means the child is on its way to _exit, so the blocking reap is short. The
   // destructor does not run when a constructor throws, so without this reap a zombie would
   // remain.
   if (got == static_cast<ssize_t>(sizeof child_errno)) {
      reap(true);
      pid_ = -1;
      throw std::runtime_error("cannot start " + program + (dir.empty() ? "" : " in " + dir) +
                               ": " + strerror(child_errno));
   }
}

child_process::~child_process()
{
   if (pid_ > 0 && !status_)
      stop();
}

// The source is left without a process, so only one object ever stops or reaps the child.
child_process::child_process(child_process &&other) noexcept
    : pid_(other.pid_), status_(other.status_)
{
   other.pid_ = -1;
   other.status_.reset();
}

// A running child already held here is stopped first, which can take the whole grace period of
// stop.
child_process &child_process::operator=(child_process &&other) noexcept
{
   if (this != &other) {
      if (pid_ > 0 && !status_)
         stop();
      pid_ = other.pid_;
      status_ = other.status_;
      other.pid_ = -1;
      other.status_.reset();
   }
   return *this;
}

// The one place that calls waitpid. True means there is nothing left to wait for, which includes
// having no child; false comes only from a non-blocking call on a running child.
bool child_process::reap(bool block)
{
   if (pid_ <= 0 || status_)
      return true;
   int raw = 0;
   pid_t r;
   do {
      r = waitpid(pid_, &raw, block ? 0 : WNOHANG);
   } while (r < 0 && errno == EINTR);
   if (r == 0)
      return false;
   exit_status s;
   if (r < 0) {  // should not happen: someone else reaped our child
      s.exited = false;
      s.signal = 0;
      s.code = -1;
   } else if (WIFEXITED(raw)) {
      s.exited = true;
      s.code = WEXITSTATUS(raw);
   } else if (WIFSIGNALED(raw)) {
      s.exited = false;
      s.signal = WTERMSIG(raw);
   }
   // Once the child is reaped the kernel may give its PID to another process, so send_signal and
   // stop look at status_ before signalling.
   status_ = s;
   return true;
}

bool child_process::running()
{
   if (pid_ <= 0)
      return false;
   return !reap(false);
}

// waitpid has no timeout, so this polls reap every 5 ms. At the deadline status_ is still empty
// and is returned so.
std::optional<exit_status> child_process::wait(double timeout_s)
{
   if (pid_ <= 0)
      return status_;
   wait_until([this] { return reap(false); }, timeout_s, 0.005);
   return status_;
}

void child_process::send_signal(int sig)
{
   if (pid_ > 0 && !status_)
      kill(pid_, sig);
}

// A child that was already reaped gives its stored status and gets no signal. SIGKILL cannot be
// caught or ignored, so the blocking reap after it comes to an end.
exit_status child_process::stop(int sig, double grace_s)
{
   if (pid_ <= 0)
      return status_.value_or(exit_status{});
   if (!status_) {
      send_signal(sig);
      if (!wait(grace_s)) {
         send_signal(SIGKILL);
         reap(true);
      }
   }
   return *status_;
}

// Replaces the caller's stdout_fd with a pipe; the other streams stay as the options say.
run_result run_program(spawn_options options, double timeout_s)
{
   int out_pipe[2];
   if (pipe2(out_pipe, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe2 failed");
   options.stdout_fd = out_pipe[1];
   run_result result;
   child_process child;
   try {
      child = child_process(options);
   } catch (...) {
      close(out_pipe[0]);
      close(out_pipe[1]);
      throw;
   }
   // End of file comes only when no write end is open, so this process's copy has to go before the
   // loop.
   close(out_pipe[1]);
   const auto deadline = steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(
                                                  std::chrono::duration<double>(timeout_s));
   char buffer[4096];
   for (;;) {
      // Recomputed each round, so interrupted polls do not stretch the timeout. Less than a
      // millisecond left becomes 0 and counts as timed out.
      int left_ms = static_cast<int>(seconds_between(steady_clock::now(), deadline) * 1000);
      if (left_ms <= 0) {
         result.timed_out = true;
         break;
      }
      struct pollfd p = {out_pipe[0], POLLIN, 0};
      int r = poll(&p, 1, left_ms);
      if (r < 0 && errno == EINTR)
         continue;
      if (r <= 0)
         continue;
      ssize_t got = read(out_pipe[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR)
         continue;
      if (got <= 0)
         break;  // EOF
      result.out.append(buffer, static_cast<size_t>(got));
   }
   close(out_pipe[0]);
   if (result.timed_out) {
      result.status = child.stop(SIGKILL, 1.0);
   } else {
      // A program can close its output before it exits, so it gets at least 0.5 s more even when
      // the deadline is near.
      auto s = child.wait(std::max(0.5, seconds_between(steady_clock::now(), deadline)));
      if (!s) {
         result.timed_out = true;
         s = child.stop(SIGKILL, 1.0);
      }
      result.status = *s;
   }
   return result;
}

child_process start_logged(spawn_options spawn, const std::string &log_path)
{
   // One open file serves both streams, so they share a file offset and neither overwrites the
   // other's text. The child has its own copies, and this fd is closed whether or not the start
   // succeeds.
   const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
   spawn.stdout_fd = log >= 0 ? log : spawn_options::dev_null;
   spawn.stderr_fd = log >= 0 ? log : spawn_options::dev_null;
   try {
      child_process child(spawn);
      if (log >= 0)
         close(log);
      return child;
   } catch (...) {
      if (log >= 0)
         close(log);
      throw;
   }
}

std::vector<child_process> keep_cores_busy(long count)
{
   std::vector<child_process> spinners;
   spawn_options spin;
   spin.argv = {"sh", "-c", "while :; do :; done"};
   // If a later start throws, destroying the vector stops the spinners already running.
   for (long i = 0; i < count; ++i)
      spinners.emplace_back(spin);
   return spinners;
}

long core_count()
{
   return sysconf(_SC_NPROCESSORS_ONLN);
}

std::vector<std::string> lines_of(const std::string &text)
{
   std::vector<std::string> lines;
   std::istringstream in(text);
   for (std::string line; std::getline(in, line);)
      lines.push_back(line);
   return lines;
}

// A file that cannot be opened gives an empty string, not an exception.
std::string read_file(const std::string &path)
{
   std::ifstream in(path, std::ios::binary);
   std::ostringstream out;
   out << in.rdbuf();
   return out.str();
}

scoped_env::~scoped_env()
{
   restore();
}

void scoped_env::set(const std::string &name, const std::string &value)
{
   const char *old = getenv(name.c_str());
   // The old value is copied before setenv, which may invalidate the pointer from getenv.
   saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
   setenv(name.c_str(), value.c_str(), 1);
}

void scoped_env::restore()
{
   // Undone in reverse, because a name can be set twice: an unset X set to 1 and then 2 goes back
   // to 1, then to unset.
   for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
         setenv(it->first.c_str(), it->second->c_str(), 1);
      else
         unsetenv(it->first.c_str());
   }
   saved_.clear();
}

}  // namespace harness
