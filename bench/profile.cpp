// Instructions per pass of the maze run, counted by callgrind (perf on these machines has no
// instruction counter). The game runs under valgrind without sound, is taken from its menu into
// level 1, left to run with the pointer still, then again with the pointer moving to and fro
// along the start pad at a mouse's pace, and ended by holding Escape. Each pass asks the library
// once whether the pointer is in the window, after the one such call as the run starts:
// passes = those calls - 1, and a pass costs run_level's own instructions plus those calls' and
// the line walks' of a moving pointer (run_level's set-up adds a few dozen instructions in all).
// The bare loop counts its passes itself and runs in a function of its own; its passes cost
// that function's own instructions.
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "benchmarks.h"
#include "layout.h"
#include "callgrind.h"

namespace bench {

namespace {

const double spin_s = 3.0;
// Everything is slower under valgrind.
const double slow_s = 120.0;

harness::game_process::game_options under_callgrind(harness::game_process::game_options options,
                                                    const std::string &profile)
{
   options.args.insert(options.args.begin(),
                       {"--tool=callgrind", "--callgrind-out-file=" + profile, options.executable});
   options.executable = "valgrind";
   // No sound device: the sound threads would only slow the run down.
   options.env["PULSE_SERVER"] = "unix:/nonexistent/pulse/native";
   return options;
}

struct passes {
   unsigned long long count = 0;
   double instructions_each = 0;
};

// To and fro along the start pad's middle row, two pixels a move, as a slow hand.
void sway_on_pad(harness::x_client &x, double seconds)
{
   const harness::steady_clock::time_point end =
      harness::steady_clock::now() + std::chrono::duration_cast<harness::steady_clock::duration>(
                                        std::chrono::duration<double>(seconds));
   for (int step = 0; harness::steady_clock::now() < end; ++step) {
      const int offset = step % 20 < 10 ? step % 20 : 20 - step % 20;
      x.move(start_point.x - 10 + 2 * offset, start_point.y);
      harness::sleep_for(0.008);
   }
}

passes game_passes(const std::string &profile, bool moving)
{
   {
      harness::game_driver driver(under_callgrind(game_in(built_game()), profile), {},
                                  harness::valgrind_pace);
      if (!start_level_one(driver))
         throw std::runtime_error("level 1 did not start under valgrind");
      if (moving)
         sway_on_pad(driver.x(), spin_s);
      else
         harness::sleep_for(spin_s);
      if (const ::testing::AssertionResult ended = driver.escape_to_exit(); !ended)
         throw std::runtime_error(std::string("the game under valgrind did not end cleanly on "
                                              "Escape: ") +
                                  ended.message());
   }
   const auto functions = read_callgrind(profile);
   const auto run = functions.find("run_level(int, pointer_move)");
   if (run == functions.end())
      throw std::runtime_error("the profile has no run_level(int, pointer_move)");
   const call_cost *per_pass_call = nullptr;
   for (const auto &[name, cost] : run->second.callees)
      if (!per_pass_call || cost.calls > per_pass_call->calls)
         per_pass_call = &cost;
   if (!per_pass_call || per_pass_call->calls < 2)
      throw std::runtime_error("run_level made no calls once per pass");
   passes result;
   result.count = per_pass_call->calls - 1;
   // A moving pointer's lines are walked in follow_move, once per position read.
   unsigned long long instructions = run->second.own_instructions + per_pass_call->instructions;
   for (const auto &[name, cost] : run->second.callees)
      if (name.rfind("follow_move(", 0) == 0)
         instructions += cost.instructions;
   result.instructions_each = static_cast<double>(instructions) / static_cast<double>(result.count);
   return result;
}

passes bare_passes(const std::string &profile, const std::string &picture)
{
   harness::game_process::game_options options =
      under_callgrind(bare_program("bench-bare-reader", {picture, "0", "0"}), profile);
   unsigned long long count = 0;
   {
      harness::x_client x;
      harness::game_process reader(options);
      wait_for_window(x, reader, slow_s);
      if (!x.wait_for_pointer(start_point.x, start_point.y, slow_s) ||
          !x.wait_for_pointer_still(0.5, slow_s))
         throw std::runtime_error("the bare reader did not start under valgrind");
      harness::sleep_for(spin_s);
      x.key_down(XK_Escape);
      const auto status = reader.wait(slow_s);
      x.key_up(XK_Escape);
      if (!status || !status->ok())
         throw std::runtime_error("the bare reader did not end cleanly on Escape: " +
                                  reader.stderr_text());
      const std::string text = reader.stdout_text();
      const size_t at = text.find("passes ");
      if (at == std::string::npos)
         throw std::runtime_error("the bare reader did not tell its passes");
      count = std::stoull(text.substr(at + 7));
   }
   for (const auto &[name, cost] : read_callgrind(profile)) {
      if (name.find("watch(int, int)") != std::string::npos && count > 0)
         return {count, static_cast<double>(cost.own_instructions) / static_cast<double>(count)};
   }
   throw std::runtime_error("the bare reader's profile has no watch loop");
}

}  // namespace

void instructions_per_pass(report &out)
{
   const std::string dir = harness::make_temp_dir("steadyhand-bench-profile-");
   const passes game = game_passes(dir + "/game.callgrind", false);
   const passes moving = game_passes(dir + "/moving.callgrind", true);
   const passes bare =
      bare_passes(dir + "/bare.callgrind", built_game() + "/" + levels[0].image_file);
   std::remove((dir + "/game.callgrind").c_str());
   std::remove((dir + "/moving.callgrind").c_str());
   std::remove((dir + "/bare.callgrind").c_str());
   std::remove(dir.c_str());
   out.rows.push_back(
      {"Instructions per maze-run pass (callgrind)",
       format("%.1f (bare loop %.1f, x%.1f)", game.instructions_each, bare.instructions_each,
              game.instructions_each / bare.instructions_each),
       "report", verdict::reported});
   out.rows.push_back({"Instructions per maze-run pass, pointer moving (callgrind)",
                       format("%.1f", moving.instructions_each), "report", verdict::reported});
   out.notes.push_back(format("instructions per pass counted over %llu game passes (%llu with the "
                              "pointer moving) and %llu bare loop passes under callgrind",
                              game.count, moving.count, bare.count));
}

}  // namespace bench
