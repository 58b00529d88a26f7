// The game's sound server going away mid-game and another starting at the same address: the game
// plays on in silence, and the next level's music is heard on the new server.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game_driver.h"
#include "harness.h"

// Runs the game against sound servers the test starts itself, reached through a symlink whose path
// stays the same for the game's whole life. Each case checks for menu music on the first server,
// destroys that server during level 1, then brings up a second one and repoints the link before
// the next level is due. The same game process must then be heard on the second server, hold one
// stream there, fall silent on exit and print nothing.
STEADYHAND_TEST_SERVERS(harness::with_sound::no);

namespace {

namespace fs = std::filesystem;
using harness::game_driver;
using harness::steady_clock;

const double quiet = 0.003;  // RMS of what counts as silence; the null sink is exactly 0

std::unique_ptr<harness::sound_server> new_server()
{
   harness::sound_server::server_options options;
   options.set_env = false;
   return std::make_unique<harness::sound_server>(options);
}

// Points the address the game knows at `server`'s socket.
void point_at(const std::string &address, const harness::sound_server &server)
{
   // The old link has to go first, since create_symlink fails on an existing path; on the first
   // call there is nothing to remove, which is no error.
   fs::remove(address);
   fs::create_symlink(server.runtime_dir() + "/pulse/native", address);
}

TEST(SoundReturn, MusicIsHeardAgainOnTheLevelAfterTheServerCameBack)
{
   enum class ending { game_over, level_completed };
   struct return_case {
      const char *name;
      ending way;
      int games_over_without_server;
      int next_level;
   };
   // A game over leads back to level 1, a completed level on to level 2. The second case loses
   // level 1 twice: once with no server, then again with the new server started before going on.
   const return_case cases[] = {
      {"server lost before a game over", ending::game_over, 0, 1},
      {"server still lost at the next level, back before the game over after it", ending::game_over,
       1, 1},
      {"server lost before a level is completed", ending::level_completed, 0, 2},
   };
   for (const return_case &c : cases) {
      SCOPED_TRACE(c.name);
      harness::temp_folder home("steadyhand-home");
      std::ofstream(home.path() + "/.asoundrc")
         << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
      const std::string address = home.path() + "/native";
      std::unique_ptr<harness::sound_server> server = new_server();
      point_at(address, *server);
      harness::game_process::game_options options;
      options.env["HOME"] = home.path();
      options.env["XDG_RUNTIME_DIR"] = home.path();
      options.env["PULSE_SERVER"] = "unix:" + address;
      game_driver game(options);

      {
         // The block ends the recording before the server it refers to is stopped and destroyed.
         harness::recording rec(*server);
         ASSERT_TRUE(game.wait_for_menu());
         ASSERT_TRUE(rec.wait_for_sound(0.02, 3.0)) << "no menu music on the first server";
      }
      ASSERT_TRUE(game.click(button_action::play));
      ASSERT_TRUE(game.wait_for_level(1));
      server->stop();
      server.reset();

      for (int round = 0; round < c.games_over_without_server; ++round) {
         ASSERT_TRUE(game.lose_level(1));
         harness::sleep_for(1.0);
         game.go_on();
         ASSERT_TRUE(game.wait_for_level(1));
      }
      if (c.way == ending::game_over) {
         ASSERT_TRUE(game.lose_level(1));
         // Long enough on the screen for the game to see its sound stopped.
         harness::sleep_for(1.0);
         server = new_server();
         point_at(address, *server);
         game.go_on();
      } else {
         // The new server is up while level 1 is still being played, so the next level start is
         // level 2's.
         server = new_server();
         point_at(address, *server);
         ASSERT_TRUE(game.play_level(1));
      }
      harness::recording rec(*server);
      // Taken before the wait for the level, so that music starting while its screen is still
      // being matched falls inside the stretch searched.
      const steady_clock::time_point waiting = steady_clock::now();
      ASSERT_TRUE(game.wait_for_level(c.next_level));
      const ::testing::AssertionResult music =
         rec.wait_for_sound(0.02, 3.0, 0.005, rec.seconds_at(waiting));
      EXPECT_TRUE(music) << "no music on the new server within 3 s of level " << c.next_level;
      EXPECT_EQ(server->playback_streams(), 1) << "streams on the new server";
      EXPECT_TRUE(game.escape_to_exit());
      EXPECT_TRUE(rec.wait_for_silence(0.5, quiet, 3.0)) << "sound after the game ended";
      EXPECT_EQ(game.process().stderr_text(), "");
   }
}

}  // namespace
