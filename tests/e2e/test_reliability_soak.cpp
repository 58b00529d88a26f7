// A long session in one process: 200 runs of level 1, each failed, passed through the game-over
// screen and resumed, with the program's resident memory and open files watched throughout.
#include <X11/keysym.h>

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game_driver.h"
#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::WithSound::yes);

namespace {

const int run_count = 200;
// Runs before the fit: the first runs fill the allocator's pools and the sound library's
// buffers once.
const int warm_up_runs = 10;
// One leaked level picture (800 x 600 x 4 bytes) per run would climb over 180 MiB per 100 runs;
// a leaked tune or sample, a few KiB per run, several hundred KiB.
const double largest_slope_kib_per_100_runs = 128.0;

long resident_kib(pid_t pid)
{
   std::ifstream status("/proc/" + std::to_string(pid) + "/status");
   for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0)
         return std::stol(line.substr(6));
   return -1;
}

// What each open file descriptor of the process refers to, counted by target.
std::map<std::string, int> open_files(pid_t pid)
{
   std::map<std::string, int> targets;
   for (const auto &entry :
        std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
      std::error_code gone;
      const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), gone);
      ++targets[gone ? "?" : target.string()];
   }
   return targets;
}

int total(const std::map<std::string, int> &targets)
{
   int count = 0;
   for (const auto &[target, n] : targets)
      count += n;
   return count;
}

// Least-squares slope of y over x.
double slope(const std::vector<double> &x, const std::vector<double> &y)
{
   double mean_x = 0, mean_y = 0;
   for (size_t i = 0; i < x.size(); ++i) {
      mean_x += x[i];
      mean_y += y[i];
   }
   mean_x /= static_cast<double>(x.size());
   mean_y /= static_cast<double>(y.size());
   double covariance = 0, variance = 0;
   for (size_t i = 0; i < x.size(); ++i) {
      covariance += (x[i] - mean_x) * (y[i] - mean_y);
      variance += (x[i] - mean_x) * (x[i] - mean_x);
   }
   return covariance / variance;
}

TEST(ReliabilitySoak, TwoHundredFailedRunsKeepMemoryAndOpenFilesFlat)
{
   harness::GameDriver game;
   ASSERT_TRUE(game.wait_for_menu());
   ASSERT_TRUE(game.click(harness::MenuButton::start));
   ASSERT_TRUE(game.wait_for_level(1));
   const pid_t pid = game.process().pid();
   const harness::Picture game_over = harness::game_over_screen();

   std::vector<long> resident(run_count + 1);
   std::vector<int> files(run_count + 1);
   std::map<std::string, int> files_after_first_run;
   for (int run = 1; run <= run_count; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      ASSERT_TRUE(game.fail_level(1));
      ASSERT_TRUE(game.wait_for_screen(game_over, "game_over"));
      game.x().tap_key(XK_Return);
      ASSERT_TRUE(game.wait_for_level(1));
      resident[run] = resident_kib(pid);
      const std::map<std::string, int> targets = open_files(pid);
      files[run] = total(targets);
      if (run == 1)
         files_after_first_run = targets;
      ASSERT_GT(resident[run], 0);
   }

   std::vector<double> runs, kib;
   for (int run = warm_up_runs + 1; run <= run_count; ++run) {
      runs.push_back(run);
      kib.push_back(static_cast<double>(resident[run]));
   }
   const double kib_per_100_runs = 100.0 * slope(runs, kib);
   std::printf("resident memory (KiB) after run 1: %ld, 50: %ld, 100: %ld, 150: %ld, 200: %ld\n",
               resident[1], resident[50], resident[100], resident[150], resident[200]);
   std::printf("linear fit over runs %d-%d: %+.1f KiB per 100 runs\n", warm_up_runs + 1, run_count,
               kib_per_100_runs);
   std::printf("open files after run 1: %d, 50: %d, 100: %d, 150: %d, 200: %d\n", files[1],
               files[50], files[100], files[150], files[200]);
   EXPECT_LT(kib_per_100_runs, largest_slope_kib_per_100_runs);
   EXPECT_EQ(open_files(pid), files_after_first_run)
      << "open files by target, after run " << run_count << " against run 1";

   game.x().key_down(XK_Escape);
   EXPECT_TRUE(game.wait_for_clean_exit(5.0));
   game.x().key_up(XK_Escape);
}

}  // namespace
