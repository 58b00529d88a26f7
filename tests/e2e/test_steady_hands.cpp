// Hands that keep to the path, played through the real game from the menu to the last screen, on
// the game's own levels and on a hard pack from steadyhand-levels: a fast mouse along the inside
// of every bend, and a careful hand at a mouse's pace while other processes keep every core busy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::no);

namespace {

using harness::draw_level_pack;
using harness::hand_route;
using harness::inside_route;
using harness::level_file_route;
using harness::walk_route;

namespace fs = std::filesystem;

enum class hand { inside_of_bends, careful_on_busy_machine };

struct hand_case {
   const char *name;
   bool generated;
   hand kind;
   double report_every_s;  // how often the mouse reports
};

// One pixel a report along the inside; at most 5 pixels a report along the middle.
std::vector<screen_point> route_for(const std::string &path, hand kind)
{
   return level_file_route(path, [kind](BITMAP *image) {
      return kind == hand::inside_of_bends
                ? inside_route(image, start_point, finish_row, label_box)
                : hand_route(image, start_point, finish_row, label_box, 5, 1);
   });
}

TEST(SteadyHands, AHandThatKeepsToThePathFinishesEveryLevel)
{
   std::string pack;
   ASSERT_TRUE(draw_level_pack("8317", "hard", pack));
   const hand_case cases[] = {
      {"the game's levels, inside of every bend at 1000 reports a second", false,
       hand::inside_of_bends, 0.001},
      {"a hard pack, inside of every bend at 1000 reports a second", true, hand::inside_of_bends,
       0.001},
      {"the game's levels, careful hand at 125 reports a second, every core busy", false,
       hand::careful_on_busy_machine, 0.008},
      {"a hard pack, careful hand at 125 reports a second, every core busy", true,
       hand::careful_on_busy_machine, 0.008},
   };
   for (const hand_case &c : cases) {
      SCOPED_TRACE(c.name);
      harness::game_folder folder;
      std::vector<harness::picture> screens;
      std::vector<std::vector<screen_point>> routes;
      for (const level_entry &level : levels) {
         const std::string picture_path =
            (c.generated ? pack : folder.path()) + "/" + level.image_file;
         if (c.generated)
            folder.replace(level.image_file, harness::read_file(picture_path));
         routes.push_back(route_for(picture_path, c.kind));
         ASSERT_FALSE(routes.back().empty()) << "no way through " << picture_path;
         screens.push_back(harness::labelled_level(harness::picture::load(picture_path),
                                                   static_cast<int>(screens.size()) + 1));
      }

      // Twice as many spinning processes as cores: the game waits for a core at every turn.
      std::vector<harness::child_process> busy = harness::keep_cores_busy(
         c.kind == hand::careful_on_busy_machine ? 2 * harness::core_count() : 0);

      harness::game_process::game_options options;
      options.executable = folder.executable();
      options.working_dir = folder.path();
      harness::game_driver game(options);
      ASSERT_TRUE(game.wait_for_menu());
      ASSERT_TRUE(game.click(button_action::play));
      for (int level = 1; level <= level_count; ++level) {
         ASSERT_TRUE(
            game.wait_for_screen(screens[level - 1], "level" + std::to_string(level), 20.0));
         ASSERT_TRUE(game.x().wait_for_pointer(start_point.x, start_point.y, 10.0))
            << "level " << level;
         game.x().wait_for_pointer_still(0.1, 5.0);
         walk_route(game.x(), routes[level - 1], c.report_every_s);
      }
      ASSERT_TRUE(game.wait_for_screen(harness::scary_screen(false), "last_screen", 20.0));
      for (harness::child_process &spinner : busy)
         spinner.stop(SIGKILL);
      ASSERT_TRUE(game.wait_for_screen(harness::scary_screen(true), "last_screen_contact", 10.0));
      game.go_on();
      EXPECT_TRUE(game.wait_for_clean_exit(10.0));
   }
   fs::remove_all(pack);
}

}  // namespace
