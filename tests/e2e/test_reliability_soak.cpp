// A long session in one process: 200 runs of level 1, each failed, passed through the game-over
// screen and resumed, with the program's open files watched throughout. Its memory over the same
// runs is the memory benchmark's trend, measured there against its goal.

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game_driver.h"
#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

const int run_count = 200;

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

TEST(ReliabilitySoak, TwoHundredFailedRunsKeepOpenFilesFlat)
{
   harness::game_driver game;
   ASSERT_TRUE(game.wait_for_menu());
   ASSERT_TRUE(game.click(button_action::play));
   ASSERT_TRUE(game.wait_for_level(1));
   const pid_t pid = game.process().pid();

   std::vector<int> files(run_count + 1);
   std::map<std::string, int> files_after_first_run;
   for (int run = 1; run <= run_count; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      ASSERT_TRUE(game.lose_and_go_on(1));
      ASSERT_TRUE(game.wait_for_level(1));
      const std::map<std::string, int> targets = open_files(pid);
      files[run] = total(targets);
      if (run == 1)
         files_after_first_run = targets;
   }

   std::printf("open files after run 1: %d, 50: %d, 100: %d, 150: %d, 200: %d\n", files[1],
               files[50], files[100], files[150], files[200]);
   EXPECT_EQ(open_files(pid), files_after_first_run)
      << "open files by target, after run " << run_count << " against run 1";

   EXPECT_TRUE(game.escape_to_exit(5.0));
}

}  // namespace
