// Resident memory of the real game over 200 level runs: each run starts level 1, fails it by
// moving the pointer onto a wall, and leaves the game-over screen with a key. VmRSS and VmHWM are
// read at every game-over screen. The trend is the least-squares slope of VmRSS over the runs
// after the first ten, which load what the game keeps for good (its music, the sound driver's
// buffers). The baseline peak is the bare window program's, showing the menu picture.
#include <X11/keysym.h>

#include <filesystem>
#include <iterator>
#include <stdexcept>

#include "benchmarks.h"
#include "layout.h"

namespace bench {

namespace {

const int level_runs = 200;
const int warm_up_runs = 10;
const double trend_goal_kib = 64;
const int bare_runs = 3;

// Open file descriptors: a handle left open at each run grows memory too, and ends the game
// when it reaches the process's limit.
long open_files(pid_t pid)
{
   const std::filesystem::directory_iterator files("/proc/" + std::to_string(pid) + "/fd");
   return std::distance(begin(files), end(files));
}

long bare_peak_kib()
{
   const std::string menu_file = built_game() + "/" + menu_picture;
   const harness::picture menu = harness::picture::load(menu_file);
   std::vector<double> peaks;
   for (int run = 0; run < bare_runs; ++run) {
      harness::x_client x;
      harness::game_process bare(bare_program("bench-bare-window", {menu_file}));
      wait_for_window(x, bare, 20.0);
      if (!x.wait_for_picture(menu, 10.0))
         throw std::runtime_error("the bare window did not show the menu picture");
      harness::sleep_for(0.5);
      peaks.push_back(static_cast<double>(read_memory(bare.pid()).peak_kib));
      bare.stop();
      x.wait_for_window_gone(5.0);
   }
   return static_cast<long>(median(peaks));
}

}  // namespace

void memory(report &out)
{
   const harness::picture level = harness::picture::load(built_game() + "/" + levels[0].image_file);
   const uint32_t path = level.at(levels[0].reference.x, levels[0].reference.y);
   const int start_x = start_point.x;
   const int start_y = start_point.y;
   // The nearest wall left of the start: one jump there fails the level.
   int wall_x = start_x;
   while (wall_x > 0 && level.at(wall_x, start_y) == path)
      --wall_x;
   if (level.at(wall_x, start_y) == path || level.at(start_x, start_y) != path)
      throw std::runtime_error("level 1 has no wall left of its start");

   std::vector<memory_reading> readings;
   long first_open_files = 0, last_open_files = 0;
   int moves_undone = 0;
   {
      harness::game_driver driver(game_in(built_game()));
      harness::x_client &x = driver.x();
      harness::game_process &game = driver.process();
      if (!start_level_one(driver))
         throw std::runtime_error("the Start button did not start level 1");
      for (int run = 0; run < level_runs; ++run) {
         if (!x.wait_for_pixel(start_x, start_y, path, 10.0) ||
             !x.wait_for_pointer(start_x, start_y, 10.0) || !x.wait_for_pointer_still(0.05, 10.0))
            throw std::runtime_error(format("level run %d did not start", run + 1));
         // A warp to the start that comes late on a busy machine undoes the move: move again.
         bool ended = false;
         for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
            x.move(wall_x, start_y);
            ended = x.wait_for_pixel(start_x, start_y, 0, 1.0);
            moves_undone += !ended;
         }
         if (!ended)
            throw std::runtime_error(format("level run %d did not end on the wall", run + 1));
         readings.push_back(read_memory(game.pid()));
         (run == 0 ? first_open_files : last_open_files) = open_files(game.pid());
         x.tap_key(XK_Return, 20);
         // A key lost on a busy machine leaves the game-over screen up: press again.
         for (int attempt = 0; attempt < 3 && !x.wait_for_pixel(start_x, start_y, path, 2.0);
              ++attempt)
            x.tap_key(XK_Return, 50);
      }
   }

   std::vector<double> runs, resident, last_half;
   for (int run = warm_up_runs; run < level_runs; ++run) {
      runs.push_back(run + 1);
      resident.push_back(static_cast<double>(readings[run].resident_kib));
   }
   for (int run = level_runs / 2; run < level_runs; ++run)
      last_half.push_back(static_cast<double>(readings[run].resident_kib));
   const double trend = slope(runs, resident) * 100;
   const long peak = readings.back().peak_kib;
   const long bare_peak = bare_peak_kib();

   out.rows.push_back({format("Memory, RSS trend over %d level runs", level_runs),
                       format("%+.1f KiB / 100 runs", trend),
                       format("< %.0f KiB / 100 runs", trend_goal_kib),
                       trend < trend_goal_kib ? verdict::met : verdict::missed});
   out.rows.push_back({"Memory, steady RSS (median of last 100 runs)",
                       format("%.1f MiB", median(last_half) / 1024), "report", verdict::reported});
   out.rows.push_back({"Memory, peak (VmHWM): game / bare",
                       format("%.2f (%.1f MiB / %.1f MiB)",
                              static_cast<double>(peak) / static_cast<double>(bare_peak),
                              peak / 1024.0, bare_peak / 1024.0),
                       "report", verdict::reported});
   std::string samples = "VmRSS (KiB) at game-over after run";
   for (int run : {1, 2, 10, 50, 100, 150, 200})
      samples += format(" %d: %ld", run, readings[run - 1].resident_kib);
   out.notes.push_back(samples);
   out.notes.push_back(format("open files at game-over after run 1: %ld, after run %d: %ld",
                              first_open_files, level_runs, last_open_files));
   if (moves_undone > 0)
      out.notes.push_back(
         format("moves onto the wall made again after a late warp: %d", moves_undone));
}

}  // namespace bench
