// The game where sound cannot be had, with every sound device slow to open: the drivers are tried
// once, at start-up, and never again while the game plays on through game over after game over.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "game_driver.h"
#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::no);

namespace {

using harness::game_driver;

int lines_of(const std::string &path)
{
   const std::string text = std::filesystem::exists(path) ? harness::read_file(path) : "";
   return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(SoundProbe, SlowDevicesAreTriedOnceAndNoGameOverEndsTheGame)
{
   struct probe_case {
      const char *name;
      const char *asoundrc;
   };
   const probe_case cases[] = {
      {"ALSA's default is a sound server that is not running",
       "pcm.!default { type pulse }\nctl.!default { type pulse }\n"},
      {"ALSA's default is a sound card that is not there",
       "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n"},
   };
   const int game_overs = 20;
   for (const probe_case &c : cases) {
      SCOPED_TRACE(c.name);
      harness::temp_folder home("steadyhand-home");
      std::ofstream(home.path() + "/.asoundrc") << c.asoundrc;
      const std::string opens = home.path() + "/opens";
      harness::game_process::game_options options;
      options.env["HOME"] = home.path();
      options.env["XDG_RUNTIME_DIR"] = home.path();
      options.env["LD_PRELOAD"] = SLOW_SOUND_OPEN;
      options.env["SLOW_OPEN_LOG"] = opens;
      options.unset_env = {"PULSE_SERVER"};
      game_driver game(options);

      ASSERT_TRUE(game.wait_for_menu());
      // Sound is looked for a moment after the menu shows; once the search has begun, a lit
      // button shows the menu's loop, after it.
      ASSERT_TRUE(harness::wait_until([&] { return lines_of(opens) > 0; }, 20.0))
         << "no sound device was opened through the slow open";
      ASSERT_TRUE(game.light(button_action::play));
      const int opens_at_start = lines_of(opens);
      ASSERT_GT(opens_at_start, 0) << "no sound device was opened through the slow open";
      ASSERT_TRUE(game.click(button_action::play));
      for (int round = 1; round <= game_overs; ++round) {
         SCOPED_TRACE("game over " + std::to_string(round));
         ASSERT_TRUE(game.wait_for_level(1));
         ASSERT_TRUE(game.lose_and_go_on(1));
      }
      ASSERT_TRUE(game.wait_for_level(1));
      EXPECT_EQ(lines_of(opens), opens_at_start) << "sound devices opened after start-up:\n"
                                                 << harness::read_file(opens);
      EXPECT_EQ(harness::read_file(opens).find("rawmidi"), std::string::npos)
         << "a raw MIDI port was tried:\n"
         << harness::read_file(opens);
      EXPECT_TRUE(game.escape_to_exit());
      EXPECT_EQ(game.process().stderr_text(), "");
   }
}

}  // namespace
