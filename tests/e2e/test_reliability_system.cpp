// The game where the system around it is not as a desktop usually leaves it: started with its
// standard streams closed, with no sound device at all, and with its display going away.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game_driver.h"
#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

using harness::game_driver;

TEST(System, ClosedStandardStreamsLeaveTheGameAnswering)
{
   struct streams_case {
      const char *name;
      std::vector<int> closed;
   };
   const streams_case cases[] = {
      {"standard error closed", {2}},
      {"all three closed", {0, 1, 2}},
   };
   for (const streams_case &c : cases) {
      SCOPED_TRACE(c.name);
      harness::game_process::game_options options;
      options.closed_streams = c.closed;
      game_driver game(options);
      ASSERT_TRUE(game.wait_for_menu());
      ASSERT_TRUE(game.click(button_action::play));
      ASSERT_TRUE(game.wait_for_level(1));
      ASSERT_TRUE(game.lose_level(1));
      EXPECT_TRUE(game.escape_to_exit());
   }
}

TEST(System, NoSoundDeviceIsPlayedThroughInSilenceWithoutAWord)
{
   // ALSA's default device names a sound card that is not there, and no sound server is known.
   const std::string home = harness::make_temp_dir("steadyhand-home");
   std::ofstream(home + "/.asoundrc") << "pcm.!default { type hw card 99 }\n"
                                         "ctl.!default { type hw card 99 }\n";
   harness::game_process::game_options options;
   options.env["HOME"] = home;
   options.unset_env = {"PULSE_SERVER"};
   game_driver game(options);

   // Every cue plays into silence: the menu's music, the game-over music, the jingle.
   ASSERT_TRUE(game.wait_for_menu());
   ASSERT_TRUE(game.click(button_action::play));
   ASSERT_TRUE(game.wait_for_level(1));
   ASSERT_TRUE(game.lose_and_go_on(1));
   ASSERT_TRUE(game.wait_for_level(1));
   ASSERT_TRUE(game.play_level(1));
   ASSERT_TRUE(game.wait_for_level(2));
   EXPECT_TRUE(game.escape_to_exit());
   EXPECT_EQ(game.process().stderr_text(), "");
   std::filesystem::remove_all(home);
}

enum class screen_up { menu, level, game_over };

TEST(System, LosingTheDisplayEndsTheGameWithOneLine)
{
   struct display_case {
      const char *name;
      screen_up screen;
   };
   const display_case cases[] = {
      {"on the menu", screen_up::menu},
      {"during a level", screen_up::level},
      {"while the game-over screen waits for a key", screen_up::game_over},
   };
   for (const display_case &c : cases) {
      SCOPED_TRACE(c.name);
      // A display of this case's own, which it can end.
      harness::x_server display;
      const harness::game_folder folder;
      harness::game_process::game_options options;
      options.executable = folder.executable();
      options.working_dir = folder.path();
      game_driver game(options);
      ASSERT_TRUE(game.wait_for_menu());
      if (c.screen != screen_up::menu) {
         ASSERT_TRUE(game.click(button_action::play));
         ASSERT_TRUE(game.wait_for_level(1));
      }
      if (c.screen == screen_up::game_over) {
         ASSERT_TRUE(game.lose_level(1));
      }

      game.x().disconnect();
      display.stop();
      const std::optional<harness::exit_status> status = game.process().wait(10.0);
      ASSERT_TRUE(status) << "still running 10 s after its display went away";
      EXPECT_EQ(status->describe(), "exit code 1");
      EXPECT_EQ(harness::game_lines(game.process().stderr_text()),
                std::vector<std::string>{"steadyhand: lost the display"});
      // A crash would leave a core file in the folder it was started from.
      std::vector<std::string> left;
      for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
         if (entry.path().filename().string().rfind("core", 0) == 0)
            left.push_back(entry.path().filename().string());
      EXPECT_EQ(left, std::vector<std::string>{});
   }
}

}  // namespace
