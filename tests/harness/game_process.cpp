// Starting, watching and stopping the real game executable.
#include "game_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <stdexcept>

#include "picture.h"  // output_path, current_test_name

namespace harness {

namespace {
// Runs the game as a child process whose output goes to two files. The constructor opens them,
// spawns the game and closes its own descriptors; waiting and stopping are left to child_process,
// and the text is read back from the files by path. This counter gives games started in one test
// separate files.
std::atomic<int> game_counter{0};
}

game_process::game_process() : game_process(game_options{}) {}

game_process::game_process(game_options options) : options_(std::move(options))
{
   if (options_.executable.empty())
      throw std::runtime_error("game_process: no executable");
   const std::string base =
      output_path(current_test_name() + ".game" + std::to_string(++game_counter));
   stdout_path_ = base + ".stdout";
   stderr_path_ = base + ".stderr";
   int out_fd = open(stdout_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
   int err_fd = open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
   // One of the two may have opened, and it is closed before the throw.
   if (out_fd < 0 || err_fd < 0) {
      if (out_fd >= 0)
         close(out_fd);
      if (err_fd >= 0)
         close(err_fd);
      throw std::runtime_error("game_process: cannot create " + base + ".stdout/.stderr");
   }
   spawn_options spawn;
   spawn.argv = {options_.executable};
   spawn.argv.insert(spawn.argv.end(), options_.args.begin(), options_.args.end());
   spawn.working_dir = options_.working_dir;
   spawn.env = options_.env;
   spawn.unset_env = options_.unset_env;
   spawn.stdout_fd = out_fd;
   spawn.stderr_fd = err_fd;
   // Comes after the files are assigned, so that closing a stream overrides them. Numbers other
   // than 0 and 1 mean stderr.
   for (int stream : options_.closed_streams)
      (stream == 0   ? spawn.stdin_fd
       : stream == 1 ? spawn.stdout_fd
                     : spawn.stderr_fd) = spawn_options::closed;
   spawn.death_signal = SIGKILL;
   try {
      process_ = child_process(spawn);
   } catch (...) {
      // A constructor that throws gets no destructor call, so the descriptors are closed here.
      close(out_fd);
      close(err_fd);
      throw;
   }
   // The child has its own copies by now.
   close(out_fd);
   close(err_fd);
}

game_process::~game_process()
{
   // A game whose end is already recorded is not signalled again.
   if (process_.started() && !process_.status())
      process_.stop(SIGTERM, 3.0);
}

std::optional<exit_status> game_process::wait(double timeout_s)
{
   return process_.wait(timeout_s);
}

exit_status game_process::wait_or_kill(double timeout_s)
{
   // A game that ends in time keeps its own status; after that it is killed.
   if (auto s = process_.wait(timeout_s))
      return *s;
   return process_.stop(SIGKILL, 5.0);
}

exit_status game_process::stop(double grace_s)
{
   return process_.stop(SIGTERM, grace_s);
}

std::string game_process::stdout_text() const
{
   return read_file(stdout_path_);
}
std::string game_process::stderr_text() const
{
   return read_file(stderr_path_);
}

std::vector<std::string> game_lines(const std::string &stderr_text)
{
   std::vector<std::string> lines;
   std::istringstream in(stderr_text);
   // Empty lines are dropped; a last line without a newline still counts.
   for (std::string line; std::getline(in, line);)
      if (!line.empty())
         lines.push_back(line);
   return lines;
}

}  // namespace harness
