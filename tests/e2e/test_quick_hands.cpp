// Quick hands in the real game: single pointer events of tens of pixels, on the narrowest level
// pictures played as level 1, end the try when they cross a wall and never when they keep to
// the path.
#include <allegro.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::WithSound::no);

namespace {

namespace fs = std::filesystem;

using harness::draw_level_pack;
using harness::quick_hand;
using harness::quick_hand_moves;

struct quick_case {
   const char *name;
   const char *picture;  // "builtin" for the game's own level 4, else a hard pack's level 4
   quick_hand kind;
   bool finished;
};

// The single moves of the case's hand from the start point, worked out from the picture.
::testing::AssertionResult plan(const std::string &picture, quick_hand kind,
                                std::vector<screen_point> &steps)
{
   if (!harness::start_allegro())
      return ::testing::AssertionFailure() << "cannot start Allegro: " << allegro_error;
   set_color_depth(32);
   set_color_conversion(COLORCONV_TOTAL);
   BITMAP *image = load_bitmap(picture.c_str(), nullptr);
   const ::testing::AssertionResult planned = image ? quick_hand_moves(image, kind, steps)
                                                    : ::testing::AssertionFailure()
                                                         << "cannot load " << picture;
   if (image)
      destroy_bitmap(image);
   return planned;
}

TEST(QuickHands, SingleEventMovesAreJudgedByTheirWholeLine)
{
   std::string pack;
   ASSERT_TRUE(draw_level_pack("8317", "hard", pack));

   const quick_case cases[] = {
      {"flick over the thinnest wall, built-in level 4", "builtin", quick_hand::flick_over_wall,
       false},
      {"flick over the thinnest wall, hard level 4", "pack", quick_hand::flick_over_wall, false},
      {"long straight move along the path, hard level 4", "pack", quick_hand::straight_run, true},
      {"move from the path out of the window", "builtin", quick_hand::out_of_window, false},
   };
   for (const quick_case &c : cases) {
      SCOPED_TRACE(c.name);
      const std::string last_level = levels[level_count - 1].image_file;
      const std::string picture = std::string(c.picture) == "builtin"
                                     ? std::string(GAME_DIR "/") + last_level
                                     : pack + "/" + last_level;
      std::vector<screen_point> steps;
      ASSERT_TRUE(plan(picture, c.kind, steps));
      harness::GameFolder folder;
      folder.replace(levels[0].image_file, harness::read_file(picture));
      const harness::Picture level = harness::labelled_level(harness::Picture::load(picture), 1);
      const harness::Picture banner = harness::under_banner(level, 1);

      harness::GameDriver game(harness::game_in(folder.path()));
      ASSERT_TRUE(game.wait_for_menu());
      ASSERT_TRUE(game.click(harness::MenuButton::start));
      ASSERT_TRUE(game.wait_for_level(1));
      harness::walk_route(game.x(), steps);
      if (c.finished)
         EXPECT_TRUE(game.wait_for_screen(banner, "banner"));
      else
         EXPECT_TRUE(game.wait_for_screen(harness::game_over_screen(), "game_over"));
   }
   fs::remove_all(pack);
}

}  // namespace
