// The game's sound server going away mid-game and another starting at the same address: the game
// plays on in silence, and the next level's music is heard on the new server.
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "game_driver.h"
#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::WithSound::no);

namespace {

namespace fs = std::filesystem;
using harness::Clock;
using harness::GameDriver;
using harness::MenuButton;

const double quiet = 0.003;  // RMS of what counts as silence; the null sink is exactly 0

std::unique_ptr<harness::SoundServer> new_server()
{
   harness::SoundServer::Options options;
   options.set_env = false;
   return std::make_unique<harness::SoundServer>(options);
}

// Points the address the game knows at `server`'s socket.
void point_at(const std::string &address, const harness::SoundServer &server)
{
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
   const return_case cases[] = {
      {"server lost before a game over", ending::game_over, 0, 1},
      {"server still lost at the next level, back before the game over after it", ending::game_over,
       1, 1},
      {"server lost before a level is completed", ending::level_completed, 0, 2},
   };
   for (const return_case &c : cases) {
      SCOPED_TRACE(c.name);
      harness::TempFolder home("steadyhand-home");
      std::ofstream(home.path() + "/.asoundrc")
         << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
      const std::string address = home.path() + "/native";
      std::unique_ptr<harness::SoundServer> server = new_server();
      point_at(address, *server);
      harness::GameProcess::Options options;
      options.env["HOME"] = home.path();
      options.env["XDG_RUNTIME_DIR"] = home.path();
      options.env["PULSE_SERVER"] = "unix:" + address;
      GameDriver game(options);

      {
         harness::Recording recording(*server);
         ASSERT_TRUE(game.wait_for_menu());
         ASSERT_TRUE(recording.wait_for_sound(0.02, 3.0)) << "no menu music on the first server";
      }
      ASSERT_TRUE(game.click(MenuButton::start));
      ASSERT_TRUE(game.wait_for_level(1));
      server->stop();
      server.reset();

      for (int round = 0; round < c.games_over_without_server; ++round) {
         ASSERT_TRUE(game.lose_level(1));
         harness::sleep_for(1.0);
         game.x().tap_key(XK_Return);
         ASSERT_TRUE(game.wait_for_level(1));
      }
      if (c.way == ending::game_over) {
         ASSERT_TRUE(game.lose_level(1));
         // Long enough on the screen for the game to see its sound stopped.
         harness::sleep_for(1.0);
         server = new_server();
         point_at(address, *server);
         game.x().tap_key(XK_Return);
      } else {
         server = new_server();
         point_at(address, *server);
         ASSERT_TRUE(game.play_level(1));
      }
      harness::Recording recording(*server);
      const Clock::time_point waiting = Clock::now();
      ASSERT_TRUE(game.wait_for_level(c.next_level));
      const std::optional<double> music =
         recording.wait_for_sound(0.02, 3.0, 0.005, recording.seconds_at(waiting));
      EXPECT_TRUE(music) << "no music on the new server within 3 s of level " << c.next_level;
      EXPECT_EQ(server->playback_streams(), 1) << "streams on the new server";
      EXPECT_TRUE(game.escape_to_exit());
      EXPECT_TRUE(recording.wait_for_silence(0.5, quiet, 3.0)) << "sound after the game ended";
      EXPECT_EQ(game.process().stderr_text(), "");
   }
}

}  // namespace
