// take_screenshots: plays the built game in an X server of its own and saves a screenshot of
// each kind of screen, for the README. The scary screen is left out on purpose.
#include <X11/keysym.h>

#include <cstdio>
#include <string>

#include "game_driver.h"
#include "harness.h"

namespace {

// Passes a step's outcome through as a bool after printing any failure, so callers can chain steps
// with || and stop at the first that fails, its reason already on stderr.
bool done(const ::testing::AssertionResult &step)
{
   if (!step)
      std::fprintf(stderr, "take_screenshots: %s\n", step.message());
   return step;
}

}  // namespace

int main(int argc, char **argv)
{
   if (argc != 2) {
      std::fprintf(stderr, "usage: take_screenshots OUTPUT_DIR\n");
      return 2;
   }
   const std::string out = argv[1];
   // Declared before the game driver because its constructor sets DISPLAY; destruction runs in
   // reverse, so the server outlasts the driver.
   harness::x_server xvfb;
   harness::game_driver game;
   const auto save = [&](const char *name) { game.x().grab().save_png(out + "/" + name); };

   if (!done(game.wait_for_menu()) || !done(game.light(button_action::play)))
      return 1;
   save("menu.png");
   if (!done(game.click(button_action::open_help)) ||
       !done(game.wait_for_screen(harness::help_screen(false), "help")))
      return 1;
   save("help.png");
   if (!done(game.click_back()) || !done(game.click(button_action::play)))
      return 1;
   // With level_count at 4 this wins levels 1 to 3; the last level is left for the losing run
   // below, which leads to the game over screen.
   for (int level = 1; level < level_count; ++level) {
      if (!done(game.wait_for_level(level)))
         return 1;
      save(("level" + std::to_string(level) + ".png").c_str());
      if (!done(game.play_level(level)) ||
          !done(game.wait_for_screen(harness::banner_screen(level), "banner")))
         return 1;
      if (level == 1)
         save("completed.png");
   }
   if (!done(game.wait_for_level(4)))
      return 1;
   save("level4.png");
   if (!done(game.fail_level(4)) ||
       !done(game.wait_for_screen(harness::game_over_screen(), "game over")))
      return 1;
   save("gameover.png");
   // Escape stays down until the wait for the exit ends, and the result is kept so that the key is
   // released whether or not that wait succeeded.
   game.x().key_down(XK_Escape);
   const bool ended = done(game.wait_for_clean_exit());
   game.x().key_up(XK_Escape);
   return ended ? 0 : 1;
}
