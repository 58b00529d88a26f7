// A pack from steadyhand-levels, its hardest difficulty, played through in the real game by
// the route walker: a copy of the game's folder with the pack's four pictures, from the menu
// through every level to the last screen.
#include <X11/keysym.h>
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game_driver.h"
#include "harness.h"
#include "level_route.h"

STEADYHAND_TEST_SERVERS(harness::WithSound::no);

namespace {

namespace fs = std::filesystem;

const char *const level_files[] = {"a.bmp", "b.bmp", "c.bmp", "d.bmp"};
const pixel_box label_box = {370, 10, 425, 17};

// The route walker's way through a level picture, from the start point into the finish band.
std::vector<route_point> way_through(const std::string &path)
{
   const bool mine = system_driver == nullptr;
   if (mine)
      install_allegro(SYSTEM_NONE, &errno, atexit);
   set_color_depth(32);
   std::vector<route_point> route;
   if (BITMAP *image = load_bitmap(path.c_str(), nullptr)) {
      route = hand_route(image, {400, 570}, 38, label_box);
      destroy_bitmap(image);
   }
   if (mine)
      allegro_exit();
   return route;
}

::testing::AssertionResult shows(harness::XClient &x, const harness::Picture &expected,
                                 const std::string &what, double timeout_s = 10.0)
{
   harness::Picture last;
   if (x.wait_for_picture(expected, timeout_s, &last))
      return ::testing::AssertionSuccess();
   return harness::same_picture(last, expected, harness::current_test_name() + "." + what)
          << "\n(" << what << ", waited " << timeout_s << " s)";
}

TEST(GeneratedPack, HardPackIsPlayedThroughToTheLastScreen)
{
   std::string pack;
   ASSERT_TRUE(draw_level_pack("2026", "hard", pack));

   harness::GameFolder folder;
   std::vector<harness::Picture> screens;
   std::vector<std::vector<route_point>> routes;
   for (int level = 1; level <= 4; ++level) {
      const std::string picture = pack + "/BITMAP/" + level_files[level - 1];
      folder.replace(std::string("BITMAP/") + level_files[level - 1], harness::read_file(picture));
      routes.push_back(way_through(picture));
      ASSERT_FALSE(routes.back().empty()) << "no way through " << picture;
      harness::Picture screen = harness::Picture::load(picture);
      harness::draw_text(screen, "LEVEL " + std::to_string(level), 370, 10, 0x0000FF, 0xFFC864);
      screens.push_back(screen);
   }
   fs::remove_all(pack);

   harness::GameProcess::Options options;
   options.executable = folder.executable();
   options.working_dir = folder.path();
   harness::GameProcess game(options);
   harness::XClient x;
   ASSERT_TRUE(x.wait_for_window(10.0)) << game.stderr_text();
   ASSERT_TRUE(x.wait_for_pointer(400, 300, 5.0));
   x.wait_for_pointer_still(0.1, 3.0);
   ASSERT_TRUE(shows(x, harness::menu_screen(harness::MenuButton::none), "menu"));

   // Start, reached through the left margin a leg per input batch and held until answered.
   const harness::Picture lit = harness::menu_screen(harness::MenuButton::start);
   x.move(100, 300);
   harness::sleep_for(0.03);
   x.move(100, 255);
   harness::sleep_for(0.03);
   x.move(400, 255);
   ASSERT_TRUE(shows(x, lit, "start_lit"));
   x.button_down();
   harness::wait_until([&] { return x.grab() != lit; }, 5.0, 0.02);
   x.button_up();

   for (int level = 1; level <= 4; ++level) {
      ASSERT_TRUE(shows(x, screens[level - 1], "level" + std::to_string(level)));
      ASSERT_TRUE(x.wait_for_pointer(400, 570, 5.0)) << "level " << level;
      x.wait_for_pointer_still(0.1, 3.0);
      ASSERT_TRUE(walk_route(x, routes[level - 1], game.pid())) << "level " << level;
   }

   ASSERT_TRUE(shows(x, harness::scary_screen(false), "last_screen"));
   ASSERT_TRUE(shows(x, harness::scary_screen(true), "last_screen_contact"));
   x.tap_key(XK_Return);
   const std::optional<harness::ExitStatus> status = game.wait(10.0);
   ASSERT_TRUE(status) << "Return did not end the game";
   EXPECT_TRUE(status->ok()) << status->describe() << "\n" << game.stderr_text();
}

}  // namespace
