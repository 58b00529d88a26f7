// The real game executable as a child process.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

namespace harness {

// Starts the executable (default GAME_DIR/steadyhand) in a working directory (default
// GAME_DIR) with arguments and extra environment; stdin is /dev/null; stdout and stderr go to
// TEST_OUTPUT_DIR/<test name>.game<N>.stdout / .stderr (kept for looking at failures).
// It inherits this process's environment: DISPLAY from x_server, HOME / XDG_RUNTIME_DIR /
// PULSE_SERVER from sound_server. The destructor stops it if still running (SIGTERM, then
// SIGKILL after 3 s), by its PID only.
class game_process {
  public:
   struct game_options {
#ifdef GAME_DIR
      std::string executable = GAME_DIR "/steadyhand";
      std::string working_dir = GAME_DIR;
#else
      std::string executable;
      std::string working_dir;
#endif
      std::vector<std::string> args;
      std::map<std::string, std::string> env;  // added to / overriding the inherited environment
      std::vector<std::string> unset_env;
      // Standard streams (0, 1, 2) the game starts with closed, as some launchers start programs.
      std::vector<int> closed_streams;
   };
   game_process();
   explicit game_process(
      game_options options);  // starts it; throws std::runtime_error if it cannot
   ~game_process();
   game_process(const game_process &) = delete;
   game_process &operator=(const game_process &) = delete;

   pid_t pid() const
   {
      return process_.pid();
   }
   bool running()
   {
      return process_.running();
   }
   // Exit status once it ends within timeout_s; nullopt if still running (it is left running).
   std::optional<exit_status> wait(double timeout_s);
   // Waits up to timeout_s, then kills it (SIGKILL); returns how it ended (killed: signal 9).
   exit_status wait_or_kill(double timeout_s);
   exit_status stop(double grace_s = 3.0);  // SIGTERM, then SIGKILL after grace_s
   void send_signal(int sig)
   {
      process_.send_signal(sig);
   }
   std::optional<exit_status> status() const
   {
      return process_.status();
   }

   std::string stdout_text() const;
   std::string stderr_text() const;
   const std::string &stdout_path() const
   {
      return stdout_path_;
   }
   const std::string &stderr_path() const
   {
      return stderr_path_;
   }

  private:
   game_options options_;
   child_process process_;
   std::string stdout_path_, stderr_path_;
};

// The non-empty lines of a game's standard error.
std::vector<std::string> game_lines(const std::string &stderr_text);

}  // namespace harness
