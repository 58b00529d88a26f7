// The built game under hostile input: a flooded key buffer during a level and during the
// jingle, the left button held across the menu and into play, Escape tapped faster than the
// library samples it, and the pointer taken outside the window.
#include <X11/keysym.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game_driver.h"
#include "harness.h"

// After gtest: Xlib #defines names (None, Bool, ...) that gtest's headers use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

// Letter keys tapped one after another, each held as a player's finger holds it.
void tap_letters(harness::x_client &x, int count)
{
   for (int i = 0; i < count; ++i)
      x.tap_key(XK_a + i % 26);
}

::testing::AssertionResult started_on_level_one(harness::game_driver &game)
{
   if (::testing::AssertionResult menu = game.wait_for_menu(); !menu)
      return menu;
   if (::testing::AssertionResult clicked = game.click(button_action::play); !clicked)
      return clicked;
   return game.wait_for_level(1);
}

TEST(Reliability, KeysFloodedDuringALevelWaitForTheGameOverScreens)
{
   harness::game_driver game;
   ASSERT_TRUE(started_on_level_one(game));

   tap_letters(game.x(), 200);
   EXPECT_TRUE(game.still_shows(harness::level_screen(1), "level1_after_flood"));
   ASSERT_TRUE(game.process().running());

   // Each game-over screen takes the oldest waiting key at once, so play resumes untouched.
   for (int failure = 1; failure <= 3; ++failure) {
      SCOPED_TRACE("failure " + std::to_string(failure) + " with keys waiting");
      ASSERT_TRUE(game.fail_level(1));
      ASSERT_TRUE(game.wait_for_level(1));
   }
   ASSERT_TRUE(game.play_level(1));
   EXPECT_TRUE(game.wait_for_level(2));
}

TEST(Reliability, KeysTappedDuringTheJingleLeaveTheNextLevelAsUsual)
{
   harness::game_driver game;
   ASSERT_TRUE(started_on_level_one(game));
   ASSERT_TRUE(game.play_level(1));
   ASSERT_TRUE(game.wait_for_screen(harness::banner_screen(1), "banner1", 2.0));

   tap_letters(game.x(), 8);
   ASSERT_TRUE(game.wait_for_level(2));
   // Those keys wait in the buffer: the next game-over screen passes at once.
   ASSERT_TRUE(game.fail_level(2));
   ASSERT_TRUE(game.wait_for_level(1));
   ASSERT_TRUE(game.play_level(1));
   EXPECT_TRUE(game.wait_for_level(2));
}

TEST(Reliability, LeftButtonHeldAcrossTheMenuAndIntoPlay)
{
   harness::game_driver game;
   ASSERT_TRUE(game.wait_for_menu());
   // Pressed between the Start and Help buttons, and never let go.
   game.hand().button(true);

   // Each button the pointer enters counts as clicked while the button is down.
   const screen_point start = harness::middle_of(harness::button_layout(button_action::play).area);
   const screen_point help =
      harness::middle_of(harness::button_layout(button_action::open_help).area);
   const screen_point back = harness::middle_of(back_button.area);
   game.steer_to(help.x, help.y);
   ASSERT_TRUE(game.wait_for_screen(harness::help_screen(false), "help_opened_held"));
   game.steer_to(back.x, back.y);
   // The menu is drawn anew only for a button under the pointer, so Help stays lit.
   ASSERT_TRUE(
      game.wait_for_screen(harness::menu_screen(button_action::open_help), "menu_after_back"));
   game.steer_to(help.x, help.y);
   ASSERT_TRUE(game.wait_for_screen(harness::help_screen(false), "help_opened_again"));
   game.steer_to(back.x, back.y);
   ASSERT_TRUE(game.wait_for_screen(harness::menu_screen(button_action::open_help), "menu_again"));
   game.steer_to(start.x, start.y);
   ASSERT_TRUE(game.wait_for_level(1));

   // The level does not read the button.
   ASSERT_TRUE(game.play_level(1));
   ASSERT_TRUE(game.wait_for_screen(harness::banner_screen(1), "banner1_held", 2.0));
   ASSERT_TRUE(game.wait_for_level(2));
   game.hand().button(false);
   ASSERT_TRUE(game.fail_level(2));
   EXPECT_TRUE(game.wait_for_screen(harness::game_over_screen(), "game_over"));
}

TEST(Reliability, EscapeTappedBackToBackOnALevelLeavesAConsistentGame)
{
   harness::game_driver game;
   ASSERT_TRUE(started_on_level_one(game));

   // Shorter than one input batch each: the library may see any of them held or none.
   for (int i = 0; i < 20; ++i) {
      game.x().key_down(XK_Escape);
      game.x().key_up(XK_Escape);
   }
   // A tap seen held ends the run; its game-over screen takes a waiting Escape at once; one
   // seen held at the top of the play loop ends the program with status 0. Otherwise level 1
   // is played again from its start.
   const std::optional<harness::exit_status> ended = game.process().wait(2.0);
   std::printf("after 20 Escape taps the game %s\n", ended ? "ended" : "went on");
   if (ended) {
      EXPECT_EQ(ended->describe(), "exit code 0");
      return;
   }
   ASSERT_TRUE(game.wait_for_level(1));
   ASSERT_TRUE(game.play_level(1));
   EXPECT_TRUE(game.wait_for_level(2));
}

TEST(Reliability, PointerTakenOutsideTheWindowEndsTheLevelAndTheNextStartBringsItBack)
{
   harness::game_driver game;
   ASSERT_TRUE(started_on_level_one(game));

   // Outside the window the library keeps the last position inside, the start point on the
   // path; the game takes leaving the window for leaving the path.
   game.hand().move({window_width + 100, window_height + 100});
   EXPECT_TRUE(game.wait_for_screen(harness::game_over_screen(), "game_over_pointer_outside"));
   // Enter from outside the window: the level waits, shown, for the pointer to come in, then
   // puts it on the start point.
   game.x().focus();
   game.go_on();
   ASSERT_TRUE(game.wait_for_screen(harness::level_screen(1), "level1_pointer_outside"));
   EXPECT_TRUE(game.still_shows(harness::level_screen(1), "level1_waiting", 0.5));
   game.hand().move({100, 300});
   ASSERT_TRUE(game.wait_for_level(1));
   ASSERT_TRUE(game.play_level(1));
   EXPECT_TRUE(game.wait_for_level(2));
}

}  // namespace
