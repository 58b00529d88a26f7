// The help screen of the built game: the back button's exact bounds and its highlight following
// the pointer, a click back to the menu, and Escape held.
#include <sstream>

#include "game_driver.h"
#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

using harness::point;

// The game started and its help screen opened from the menu.
class HelpScreen : public ::testing::Test {
  protected:
   void SetUp() override
   {
      ASSERT_TRUE(game.wait_for_menu());
      ASSERT_TRUE(game.click(button_action::open_help));
      ASSERT_TRUE(game.wait_for_screen(harness::help_screen(false), "help"));
   }

   harness::game_driver game;
};

TEST_F(HelpScreen, BackButtonLightsExactlyWithinItsBoundsAndFollowsThePointer)
{
   // Out, in, and out again across one edge of the button, which runs to the window's
   // bottom-right corner.
   struct edge_case {
      point outside;
      point inside;
   };
   const screen_box area = back_button.area;
   const edge_case cases[] = {
      {{area.left - 1, area.top}, {area.left, area.top}},
      {{area.left, area.top - 1}, {area.left, area.top}},
      {{area.left - 1, area.bottom}, {area.right, area.bottom}},
      {{area.right, area.top - 1}, {area.right, area.bottom}},
   };
   for (const edge_case &c : cases) {
      std::ostringstream trace;
      trace << "outside " << c.outside << ", inside " << c.inside;
      SCOPED_TRACE(trace.str());
      ASSERT_TRUE(game.steer_to(c.outside.x, c.outside.y));
      EXPECT_TRUE(game.wait_for_screen(harness::help_screen(false), "outside"));
      game.hand().move(c.inside);
      EXPECT_TRUE(game.wait_for_screen(harness::help_screen(true), "inside"));
      game.hand().move(c.outside);
      EXPECT_TRUE(game.wait_for_screen(harness::help_screen(false), "outside_again"));
   }
}

TEST_F(HelpScreen, BackClickReturnsToTheMenuWithHelpLit)
{
   ASSERT_TRUE(game.click_back());
   // The pointer stays on the back button's corner of the window, outside every menu button,
   // so nothing on the menu takes the highlight from Help.
   EXPECT_TRUE(game.wait_for_screen(harness::menu_screen(button_action::open_help), "menu"));
   EXPECT_TRUE(game.still_shows(harness::menu_screen(button_action::open_help), "menu_later"));
   EXPECT_TRUE(game.process().running());
}

TEST_F(HelpScreen, EscapeHeldLeavesThroughTheMenuAndEndsTheGame)
{
   // The help screen takes one key and returns; the menu, finding Escape still held, leaves for
   // play, and play, finding it held too, ends the game before a level.
   EXPECT_TRUE(game.escape_to_exit());
}

}  // namespace
