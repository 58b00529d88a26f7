// Start-up: from exec to the menu's first frame on screen, the game against a bare program that
// opens the same window and shows the same picture. Runs alternate so that both meet the same
// state of the machine; each figure is the median of its runs.
#include <stdexcept>

#include "benchmarks.h"

namespace bench {

namespace {

const int warm_up_runs = 1;
const int timed_runs = 15;

// Seconds from just before the fork to the first grab of the window that equals `expected`.
// One row is polled until it matches, and only then the whole window: whole grabs every few
// milliseconds would take much of the machine from the program being timed.
double seconds_to_picture(const harness::game_process::game_options &options,
                          const harness::picture &expected)
{
   const int row = expected.height() / 2;
   const harness::picture expected_row = expected.crop(0, row, expected.width(), 1);
   harness::x_client x;
   // Outside where the window opens, so that no button of the menu lights up before the library
   // puts the pointer at the window's centre.
   x.move_screen(x.screen_width() - 1, x.screen_height() - 1);
   const harness::steady_clock::time_point started = harness::steady_clock::now();
   harness::game_process program(options);
   double seconds = -1;
   harness::wait_until(
      [&] {
         if (!program.running())
            return true;
         if ((x.has_window() || x.find_window()) &&
             x.grab_area(0, row, expected.width(), 1) == expected_row && x.grab() == expected)
            seconds = harness::seconds_between(started, harness::steady_clock::now());
         return seconds >= 0;
      },
      20.0, 0.002);
   if (seconds < 0)
      throw std::runtime_error(options.executable +
                               " did not show its first picture: " + program.stderr_text());
   program.stop();
   x.wait_for_window_gone(5.0);
   return seconds;
}

}  // namespace

void start_up(report &out)
{
   const std::string menu_file = built_game() + "/BITMAP/menu.bmp";
   const harness::picture menu = harness::picture::load(menu_file);
   const harness::game_process::game_options game = game_in(built_game());
   const harness::game_process::game_options bare = bare_program("bench-bare-window", {menu_file});

   for (int run = 0; run < warm_up_runs; ++run) {
      seconds_to_picture(game, menu);
      seconds_to_picture(bare, menu);
   }
   std::vector<double> game_seconds, bare_seconds;
   for (int run = 0; run < timed_runs; ++run) {
      // Each goes first every other time.
      if (run % 2 == 0) {
         game_seconds.push_back(seconds_to_picture(game, menu));
         bare_seconds.push_back(seconds_to_picture(bare, menu));
      } else {
         bare_seconds.push_back(seconds_to_picture(bare, menu));
         game_seconds.push_back(seconds_to_picture(game, menu));
      }
   }

   const double game_median = median(game_seconds);
   const double bare_median = median(bare_seconds);
   const double ratio = game_median / bare_median;
   out.rows.push_back(
      {"Start-up, exec to menu frame: game / bare",
       format("%.3f (%.0f ms / %.0f ms)", ratio, game_median * 1000, bare_median * 1000), "<= 1.05",
       ratio <= 1.05 ? verdict::met : verdict::missed});
   std::string runs = "start-up runs (ms), game:";
   for (double s : game_seconds)
      runs += format(" %.0f", s * 1000);
   runs += "; bare:";
   for (double s : bare_seconds)
      runs += format(" %.0f", s * 1000);
   out.notes.push_back(runs);
}

}  // namespace bench
