// A pack from steadyhand-levels, its hardest difficulty, played through in the real game by
// the route walker: a copy of the game's folder with the pack's four pictures, from the menu
// through every level to the last screen.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_driver.h"
#include "harness.h"
#include "level_route.h"

STEADYHAND_TEST_SERVERS(harness::WithSound::no);

namespace {

namespace fs = std::filesystem;

TEST(GeneratedPack, HardPackIsPlayedThroughToTheLastScreen)
{
   std::string pack;
   ASSERT_TRUE(draw_level_pack("2026", "hard", pack));

   harness::GameFolder folder;
   std::vector<harness::Picture> screens;
   std::vector<std::vector<screen_point>> routes;
   for (const level_entry &level : levels) {
      const std::string picture = pack + "/" + level.image_file;
      folder.replace(level.image_file, harness::read_file(picture));
      routes.push_back(level_file_route(picture));
      ASSERT_FALSE(routes.back().empty()) << "no way through " << picture;
      screens.push_back(harness::labelled_level(harness::Picture::load(picture),
                                                static_cast<int>(screens.size()) + 1));
   }
   fs::remove_all(pack);

   harness::GameProcess::Options options;
   options.executable = folder.executable();
   options.working_dir = folder.path();
   harness::GameDriver game(options);
   ASSERT_TRUE(game.wait_for_menu());
   ASSERT_TRUE(game.click(harness::MenuButton::start));

   for (int level = 1; level <= level_count; ++level) {
      ASSERT_TRUE(game.wait_for_screen(screens[level - 1], "level" + std::to_string(level), 10.0));
      ASSERT_TRUE(game.x().wait_for_pointer(start_point.x, start_point.y, 5.0))
         << "level " << level;
      game.x().wait_for_pointer_still(0.1, 3.0);
      walk_route(game.x(), routes[level - 1]);
   }

   ASSERT_TRUE(game.wait_for_screen(harness::scary_screen(false), "last_screen", 10.0));
   ASSERT_TRUE(game.wait_for_screen(harness::scary_screen(true), "last_screen_contact", 10.0));
   game.x().tap_key(XK_Return);
   EXPECT_TRUE(game.wait_for_clean_exit(10.0));
}

}  // namespace
