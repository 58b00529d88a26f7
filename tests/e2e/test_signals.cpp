// The signals a desktop sends to end a program, on every screen of the real game, with and
// without a sound server, while a core is kept busy: the game ends as the signal's default would,
// never by an abort or a crash, never hangs, and prints nothing. A game started with SIGINT
// ignored, as a script's background job is, keeps playing.
#include <signal.h>

#include <map>
#include <string>
#include <vector>

#include "game_driver.h"
#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

enum class screen_reached { menu, help, level, game_over };

struct signal_case {
   const char *name;
   int signal;
   bool started_ignoring_it;
};

// Tries of each case: a race that ends one game in ten is caught in some case of its screen.
const int tries = 5;

::testing::AssertionResult reach(harness::game_driver &game, screen_reached where)
{
   if (::testing::AssertionResult menu = game.wait_for_menu(); !menu)
      return menu;
   switch (where) {
   case screen_reached::menu:
      return ::testing::AssertionSuccess();
   case screen_reached::help:
      return game.click(button_action::open_help);
   case screen_reached::level:
      if (::testing::AssertionResult started = game.click(button_action::play); !started)
         return started;
      return game.wait_for_level(1);
   case screen_reached::game_over:
      if (::testing::AssertionResult started = game.click(button_action::play); !started)
         return started;
      if (::testing::AssertionResult level = game.wait_for_level(1); !level)
         return level;
      return game.lose_level(1);
   }
   return ::testing::AssertionFailure() << "no such screen";
}

TEST(Signals, EveryStopSignalEndsTheGameCleanlyOnEveryScreen)
{
   const signal_case signals[] = {
      {"SIGTERM", SIGTERM, false},
      {"SIGINT", SIGINT, false},
      {"SIGHUP", SIGHUP, false},
      {"SIGINT, started ignoring it", SIGINT, true},
   };
   const struct {
      const char *name;
      screen_reached where;
   } screens[] = {{"menu", screen_reached::menu},
                  {"help", screen_reached::help},
                  {"level", screen_reached::level},
                  {"game over", screen_reached::game_over}};
   const struct {
      const char *name;
      std::map<std::string, std::string> env;
   } sounds[] = {{"with a sound server", {}},
                 {"without a sound server", {{"PULSE_SERVER", "unix:/nonexistent/pulse/native"}}}};

   const std::vector<harness::child_process> busy = harness::keep_cores_busy(1);

   for (const auto &sound : sounds) {
      for (const auto &where : screens) {
         for (const signal_case &c : signals) {
            for (int attempt = 1; attempt <= tries; ++attempt) {
               SCOPED_TRACE(std::string(c.name) + " on the " + where.name + ", " + sound.name +
                            ", try " + std::to_string(attempt));
               harness::game_process::game_options options;
               options.env = sound.env;
               if (c.started_ignoring_it) {
                  // The shell's ignored SIGINT stays ignored across the exec, as a background
                  // job's does.
                  options.args = {"-c", "trap '' INT; exec ./steadyhand"};
                  options.executable = "/bin/sh";
               }
               harness::game_driver game(options);
               ASSERT_TRUE(reach(game, where.where));
               game.process().send_signal(c.signal);
               if (c.started_ignoring_it) {
                  EXPECT_FALSE(game.process().wait(0.5).has_value())
                     << "the ignored signal ended the game";
                  game.process().send_signal(SIGTERM);
               }
               const std::optional<harness::exit_status> ended = game.process().wait(2.0);
               ASSERT_TRUE(ended.has_value()) << "still running 2 s after the signal";
               const int expected = c.started_ignoring_it ? SIGTERM : c.signal;
               harness::exit_status signalled;
               signalled.signal = expected;
               EXPECT_EQ(ended->describe(), signalled.describe());
               EXPECT_EQ(game.process().stderr_text(), "");
            }
         }
      }
   }
}

TEST(Signals, AGameKilledMidLevelLeavesNothingInTheNextOnesWay)
{
   // SIGKILL cannot be caught: the X server and the sound server must take a game back after it.
   for (int game_number = 1; game_number <= 2; ++game_number) {
      SCOPED_TRACE("game " + std::to_string(game_number));
      harness::game_driver game;
      ASSERT_TRUE(reach(game, screen_reached::level));
      if (game_number == 1) {
         game.process().send_signal(SIGKILL);
         ASSERT_TRUE(game.process().wait(2.0).has_value());
         EXPECT_TRUE(game.x().wait_for_window_gone(5));
      } else {
         EXPECT_TRUE(game.play_level(1));
         EXPECT_TRUE(game.wait_for_screen(harness::banner_screen(1), "banner"));
         EXPECT_TRUE(game.escape_to_exit());
      }
   }
}

}  // namespace
