// The built game played from the menu: all four levels won, with the banner and jingle between
// them and the scary screen at the end; and a failed level, with the game-over screen and the
// step back.
#include <X11/keysym.h>

#include <functional>
#include <vector>

#include "game_driver.h"
#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

// The jingle's held note, played at double speed.
const double jingle_pitch = 2 * 1046.5;

TEST(Game, AllFourLevelsWonEndOnTheScaryScreen)
{
   harness::recording rec(harness::servers().sound());
   harness::game_driver game;
   ASSERT_TRUE(game.wait_for_menu());
   ASSERT_TRUE(game.click(button_action::play));
   ASSERT_TRUE(game.wait_for_level(1));

   // Every level but the last ends under its banner.
   std::vector<harness::steady_clock::time_point> banner_seen;
   for (int level = 1; level < level_count; ++level) {
      SCOPED_TRACE("level " + std::to_string(level));
      ASSERT_TRUE(game.play_level(level));
      ASSERT_TRUE(game.wait_for_screen(harness::banner_screen(level),
                                       "banner" + std::to_string(level), 2.0));
      banner_seen.push_back(harness::steady_clock::now());
      ASSERT_TRUE(game.wait_for_level(level + 1));
   }

   ASSERT_TRUE(game.play_level(level_count));
   ASSERT_TRUE(game.wait_for_screen(harness::scary_screen(false), "scary", 2.0));
   // The contact line waits five seconds under the picture.
   EXPECT_TRUE(game.still_shows(harness::scary_screen(false), "scary_before_contact", 4.0));
   EXPECT_TRUE(game.wait_for_screen(harness::scary_screen(true), "scary_with_contact", 3.0));
   game.go_on();
   EXPECT_TRUE(game.wait_for_clean_exit(5.0));

   // Between the banner and the next level the jingle's held note sounds, an octave up; the
   // level music's last notes may still be dying away below it.
   const harness::recorded_sound sound = rec.stop();
   for (size_t i = 0; i < banner_seen.size(); ++i) {
      const double from = sound.seconds_at(banner_seen[i]) + 0.3;
      const double to = from + 0.4;
      EXPECT_GT(sound.rms(from, to), 0.02) << "silence after banner " << i + 1;
      EXPECT_NEAR(sound.dominant_frequency(from, to, jingle_pitch / 1.5, jingle_pitch * 1.5),
                  jingle_pitch, jingle_pitch * 0.02)
         << "pitch (Hz) after banner " << i + 1;
   }
}

TEST(Game, FailedLevelStepsBackOneLevelAndLevelOneStays)
{
   struct key_case {
      const char *name;
      std::function<void(harness::x_client &)> press;
   };
   const key_case keys[] = {
      {"Return pressed", [](harness::x_client &x) { x.tap_key(XK_Return); }},
      // Any key ends the game-over screen, not only the one it names.
      {"space pressed", [](harness::x_client &x) { x.tap_key(XK_space); }},
   };
   for (const key_case &c : keys) {
      SCOPED_TRACE(c.name);
      harness::game_driver game;
      ASSERT_TRUE(game.wait_for_menu());
      ASSERT_TRUE(game.click(button_action::play));
      ASSERT_TRUE(game.wait_for_level(1));
      ASSERT_TRUE(game.play_level(1));
      ASSERT_TRUE(game.wait_for_level(2));

      ASSERT_TRUE(game.lose_level(2));
      c.press(game.x());
      ASSERT_TRUE(game.wait_for_level(1));

      ASSERT_TRUE(game.lose_level(1));
      c.press(game.x());
      ASSERT_TRUE(game.wait_for_level(1));
      EXPECT_TRUE(game.process().running());
   }
}

}  // namespace
