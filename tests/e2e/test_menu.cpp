// The menu of the built game: the exact bounds of its three buttons, the highlight that stays
// lit between them, and the pointer's picture before and after play starts. Exit's ways of ending
// the game are start-up's tests.

#include <memory>
#include <iterator>
#include <sstream>
#include <vector>

#include "game_driver.h"
#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

using harness::point;

// One game stays on the menu for the tests that only move the pointer over it.
class MenuOfOneGame : public ::testing::Test {
  protected:
   static void SetUpTestSuite()
   {
      game = std::make_unique<harness::game_driver>();
      menu_up = game->wait_for_menu();
   }
   static void TearDownTestSuite() { game.reset(); }

   void SetUp() override { ASSERT_TRUE(menu_up) << "the menu never came up"; }

   static std::unique_ptr<harness::game_driver> game;
   static bool menu_up;
};

std::unique_ptr<harness::game_driver> MenuOfOneGame::game;
bool MenuOfOneGame::menu_up = false;

TEST_F(MenuOfOneGame, EachButtonAnswersExactlyWithinItsBounds)
{
   // Each pair of points lies either side of one edge of a button. Another button is lit
   // first: on the point outside, nothing is drawn, so that highlight stays; one pixel further
   // in, the button's own highlight replaces it.
   struct edge_case {
      button_action button;
      point outside;
      point inside;
      button_action lit_before;
   };
   const button_action buttons[] = {button_action::play, button_action::open_help,
                                    button_action::quit};
   std::vector<edge_case> cases;
   for (size_t i = 0; i < std::size(buttons); ++i) {
      const screen_box area = harness::button_layout(buttons[i]).area;
      const button_action other = buttons[(i + 1) % std::size(buttons)];
      const point top_left = {area.left, area.top};
      const point bottom_right = {area.right, area.bottom};
      cases.push_back({buttons[i], {area.left - 1, area.top}, top_left, other});
      cases.push_back({buttons[i], {area.left, area.top - 1}, top_left, other});
      cases.push_back({buttons[i], {area.right + 1, area.bottom}, bottom_right, other});
      cases.push_back({buttons[i], {area.right, area.bottom + 1}, bottom_right, other});
   }
   for (const edge_case &c : cases) {
      std::ostringstream trace;
      trace << harness::button_name(c.button) << ": outside " << c.outside << ", inside "
            << c.inside;
      SCOPED_TRACE(trace.str());
      ASSERT_TRUE(game->light(c.lit_before));
      ASSERT_TRUE(game->steer_to(c.outside.x, c.outside.y));
      EXPECT_TRUE(game->still_shows(harness::menu_screen(c.lit_before), "outside"));
      game->hand().move(c.inside);
      EXPECT_TRUE(game->wait_for_screen(harness::menu_screen(c.button), "inside"));
   }
}

TEST_F(MenuOfOneGame, HighlightStaysLitUntilAnotherButtonTakesIt)
{
   const screen_box start = harness::button_layout(button_action::play).area;
   const screen_box help = harness::button_layout(button_action::open_help).area;
   const screen_box exit = harness::button_layout(button_action::quit).area;
   const int x = harness::middle_of(start).x;
   ASSERT_TRUE(game->light(button_action::play));
   game->hand().move({x, (start.bottom + help.top) / 2});  // straight down into the gap above Help
   EXPECT_TRUE(game->still_shows(harness::menu_screen(button_action::play), "gap"));
   game->hand().move({x, harness::middle_of(help).y});
   EXPECT_TRUE(game->wait_for_screen(harness::menu_screen(button_action::open_help), "help"));
   game->hand().move({x, exit.bottom + 40});  // below every button
   EXPECT_TRUE(game->still_shows(harness::menu_screen(button_action::open_help), "below"));
}

TEST(Menu, PointerIsTheLibrarysArrowUntilPlayStartsThenTheGamesSprite)
{
   const harness::pointer_sprite arrow = harness::library_arrow();
   harness::game_driver game;
   ASSERT_TRUE(game.wait_for_menu());

   const auto pointer_is = [&](const harness::picture &expected, int xhot, int yhot,
                               const std::string &where) {
      harness::cursor_image shown;
      harness::wait_until(
         [&] {
            shown = game.x().cursor();
            return shown.to_picture() == expected && shown.xhot == xhot && shown.yhot == yhot;
         },
         2.0);
      EXPECT_TRUE(harness::same_picture(shown.to_picture(), expected,
                                        harness::current_test_name() + ".pointer_" + where))
         << where;
      EXPECT_EQ(point({shown.xhot, shown.yhot}), point({xhot, yhot})) << "hotspot, " << where;
   };

   pointer_is(arrow.image, arrow.xhot, arrow.yhot, "menu");
   ASSERT_TRUE(game.click(button_action::open_help));
   ASSERT_TRUE(game.wait_for_screen(harness::help_screen(false), "help"));
   pointer_is(arrow.image, arrow.xhot, arrow.yhot, "help");
   ASSERT_TRUE(game.click_back());
   ASSERT_TRUE(game.wait_for_screen(harness::menu_screen(button_action::open_help), "menu_again"));
   ASSERT_TRUE(game.click(button_action::play));
   ASSERT_TRUE(game.wait_for_level(1));
   pointer_is(harness::game_picture(pointer_picture), 0, 0, "level1");
}

}  // namespace
