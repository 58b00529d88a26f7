// Escape held in the built game: on the menu it ends the program before any level is shown;
// during a level it ends the run, the game-over screen passes at once, and the program ends.
#include <X11/keysym.h>

#include <chrono>
#include <stdexcept>

#include "game_driver.h"
#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

TEST(Escape, HeldOnTheMenuEndsTheGameWithoutShowingALevel)
{
   harness::game_driver game;
   ASSERT_TRUE(game.wait_for_menu());

   // Two small parts of the window, looked at as often as the X server answers from the key
   // going down to the window's going: where a level shows its label, and where the game-over
   // screen shows its words. Both keep showing the menu.
   struct part {
      const char *name;
      screen_box area;
   };
   const screen_box widest_words = centred_text_box(sizeof try_again_text - 1, try_again_row);
   const part parts[] = {
      {"level label", label_box},
      {"game-over words",
       {widest_words.left, game_over_row, widest_words.right, widest_words.bottom}}};
   const harness::picture menu = harness::menu_screen(std::nullopt);
   game.x().key_down(XK_Escape);
   int looks = 0;
   bool window_gone = false;
   ::testing::AssertionResult menu_all_along = ::testing::AssertionSuccess();
   const auto deadline = harness::steady_clock::now() + std::chrono::seconds(10);
   while (!window_gone && menu_all_along && game.process().running() &&
          harness::steady_clock::now() < deadline) {
      for (const part &p : parts) {
         harness::picture shown;
         try {
            shown = game.x().grab_area(p.area.left, p.area.top, p.area.right - p.area.left + 1,
                                       p.area.bottom - p.area.top + 1);
         } catch (const std::runtime_error &) {
            window_gone = true;
         }
         window_gone = window_gone || !game.x().window_viewable();
         if (window_gone)
            break;
         ++looks;
         menu_all_along = harness::same_picture(shown, menu.crop(p.area.left, p.area.top,
                                                                 p.area.right - p.area.left + 1,
                                                                 p.area.bottom - p.area.top + 1))
                          << "\n"
                          << p.name << ", look " << looks;
         if (!menu_all_along)
            break;
      }
   }
   game.x().key_up(XK_Escape);
   EXPECT_TRUE(menu_all_along);
   EXPECT_TRUE(game.wait_for_clean_exit(1.0)) << "after " << looks << " looks at the window";
}

TEST(Escape, HeldDuringALevelEndsTheGameWithNoOtherKey)
{
   harness::game_driver game;
   ASSERT_TRUE(game.wait_for_menu());
   ASSERT_TRUE(game.click(button_action::play));
   ASSERT_TRUE(game.wait_for_level(1));

   // The run ends, and the game-over screen takes the same Escape from the key buffer.
   EXPECT_TRUE(game.escape_to_exit(5.0));
}

}  // namespace
