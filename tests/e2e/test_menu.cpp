// The menu of the built game: the exact bounds of its three buttons, the highlight that stays
// lit between them, the pointer's picture before and after play starts, and the ways Exit ends
// the game.
#include <X11/keysym.h>

#include <functional>
#include <memory>
#include <sstream>

#include "game_driver.h"
#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::WithSound::yes);

namespace {

using harness::MenuButton;
using harness::Point;

// One game stays on the menu for the tests that only move the pointer over it.
class MenuOfOneGame : public ::testing::Test {
  protected:
   static void SetUpTestSuite()
   {
      game = std::make_unique<harness::GameDriver>();
      menu_up = game->wait_for_menu();
   }
   static void TearDownTestSuite() { game.reset(); }

   void SetUp() override { ASSERT_TRUE(menu_up) << "the menu never came up"; }

   static std::unique_ptr<harness::GameDriver> game;
   static bool menu_up;
};

std::unique_ptr<harness::GameDriver> MenuOfOneGame::game;
bool MenuOfOneGame::menu_up = false;

TEST_F(MenuOfOneGame, EachButtonAnswersExactlyWithinItsBounds)
{
   // Each pair of points lies either side of one edge of a button. Another button is lit
   // first: on the point outside, nothing is drawn, so that highlight stays; one pixel further
   // in, the button's own highlight replaces it.
   struct edge_case {
      MenuButton button;
      Point outside;
      Point inside;
      MenuButton lit_before;
   };
   const edge_case cases[] = {
      {MenuButton::start, {233, 217}, {234, 217}, MenuButton::help},
      {MenuButton::start, {234, 216}, {234, 217}, MenuButton::help},
      {MenuButton::start, {577, 293}, {576, 293}, MenuButton::help},
      {MenuButton::start, {576, 294}, {576, 293}, MenuButton::help},
      {MenuButton::help, {262, 331}, {263, 331}, MenuButton::exit},
      {MenuButton::help, {263, 330}, {263, 331}, MenuButton::exit},
      {MenuButton::help, {544, 405}, {543, 405}, MenuButton::exit},
      {MenuButton::help, {543, 406}, {543, 405}, MenuButton::exit},
      {MenuButton::exit, {278, 444}, {279, 444}, MenuButton::start},
      {MenuButton::exit, {279, 443}, {279, 444}, MenuButton::start},
      {MenuButton::exit, {527, 517}, {526, 517}, MenuButton::start},
      {MenuButton::exit, {526, 518}, {526, 517}, MenuButton::start},
   };
   for (const edge_case &c : cases) {
      std::ostringstream trace;
      trace << harness::button_name(c.button) << ": outside " << c.outside << ", inside "
            << c.inside;
      SCOPED_TRACE(trace.str());
      ASSERT_TRUE(game->light(c.lit_before));
      game->steer_to(c.outside.x, c.outside.y);
      EXPECT_TRUE(game->still_shows(harness::menu_screen(c.lit_before), "outside"));
      game->x().move(c.inside.x, c.inside.y);
      EXPECT_TRUE(game->wait_for_screen(harness::menu_screen(c.button), "inside"));
   }
}

TEST_F(MenuOfOneGame, HighlightStaysLitUntilAnotherButtonTakesIt)
{
   ASSERT_TRUE(game->light(MenuButton::start));
   game->x().move(405, 312);  // straight down into the gap above Help
   EXPECT_TRUE(game->still_shows(harness::menu_screen(MenuButton::start), "gap"));
   game->x().move(405, 368);
   EXPECT_TRUE(game->wait_for_screen(harness::menu_screen(MenuButton::help), "help"));
   game->x().move(405, 560);  // below every button
   EXPECT_TRUE(game->still_shows(harness::menu_screen(MenuButton::help), "below"));
}

TEST(Menu, PointerIsTheLibrarysArrowUntilPlayStartsThenTheGamesSprite)
{
   const harness::PointerPicture arrow = harness::library_arrow();
   harness::GameDriver game;
   ASSERT_TRUE(game.wait_for_menu());

   const auto pointer_is = [&](const harness::Picture &picture, int xhot, int yhot,
                               const std::string &where) {
      harness::CursorImage shown;
      harness::wait_until(
         [&] {
            shown = game.x().cursor();
            return shown.picture() == picture && shown.xhot == xhot && shown.yhot == yhot;
         },
         2.0);
      EXPECT_TRUE(harness::same_picture(shown.picture(), picture,
                                        harness::current_test_name() + ".pointer_" + where))
         << where;
      EXPECT_EQ(Point({shown.xhot, shown.yhot}), Point({xhot, yhot})) << "hotspot, " << where;
   };

   pointer_is(arrow.picture, arrow.xhot, arrow.yhot, "menu");
   ASSERT_TRUE(game.click(MenuButton::help));
   ASSERT_TRUE(game.wait_for_screen(harness::help_screen(false), "help"));
   pointer_is(arrow.picture, arrow.xhot, arrow.yhot, "help");
   ASSERT_TRUE(game.click_back());
   ASSERT_TRUE(game.wait_for_screen(harness::menu_screen(MenuButton::help), "menu_again"));
   ASSERT_TRUE(game.click(MenuButton::start));
   ASSERT_TRUE(game.wait_for_level(1));
   pointer_is(harness::game_picture("cursor"), 0, 0, "level1");
}

TEST(Menu, ExitEndsTheGame)
{
   struct exit_case {
      const char *name;
      std::function<void(harness::GameDriver &)> act;
   };
   const exit_case cases[] = {
      {"clicked", [](harness::GameDriver &game) { ASSERT_TRUE(game.click(MenuButton::exit)); }},
      // A click is the button being down while the pointer is over it, wherever it went down.
      {"pressed outside, then entered with the button held",
       [](harness::GameDriver &game) {
          game.steer_to(150, 480);
          game.x().button_down();
          harness::sleep_for(0.1);
          game.x().move(400, 480);
          game.process().wait(5.0);
          game.x().button_up();
       }},
   };
   for (const exit_case &c : cases) {
      SCOPED_TRACE(c.name);
      harness::GameDriver game;
      ASSERT_TRUE(game.wait_for_menu());
      c.act(game);
      EXPECT_TRUE(game.wait_for_clean_exit(5.0));
      EXPECT_TRUE(game.x().wait_for_window_gone(2.0));
   }
}

}  // namespace
