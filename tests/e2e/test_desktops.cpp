// The built game under the window managers of real desktops, read back from the screen as the
// player sees it (a compositor paints it): every screen shown as drawn, the pointer put on the
// start point in the window's coordinates, the close button, and no way round a level outside
// its window or under another window.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_driver.h"
#include "harness.h"
#include "window_manager.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

// The game, with the pointer first put where the window opens.
harness::driver_options pointer_in_the_middle()
{
   harness::driver_options options;
   options.pointer = harness::pointer_start::screen_middle;
   return options;
}

class Desktop : public ::testing::TestWithParam<harness::window_manager_kind> {
  protected:
   void SetUp() override
   {
      const harness::window_manager_kind &kind = GetParam();
      if (kind.argv.empty())
         return;
      if (!harness::program_installed(kind.argv[0]))
         GTEST_SKIP() << kind.argv[0] << " is not installed (scripts/setup.sh deps installs it)";
      manager = std::make_unique<harness::window_manager>(kind);
   }
   void TearDown() override { manager.reset(); }

   std::unique_ptr<harness::window_manager> manager;
};

TEST_P(Desktop, EveryScreenIsSeenAsDrawnAndEveryLevelStartsOnItsStartPoint)
{
   harness::game_driver game(pointer_in_the_middle());
   ASSERT_TRUE(game.wait_for_menu());
   EXPECT_EQ(game.x().window_class(), "steadyhand.steadyhand");

   ASSERT_TRUE(game.click(button_action::open_help));
   ASSERT_TRUE(game.wait_for_screen(harness::help_screen(false), "help"));
   ASSERT_TRUE(game.click_back());
   ASSERT_TRUE(
      game.wait_for_screen(harness::menu_screen(button_action::open_help), "menu_after_help"));

   ASSERT_TRUE(game.click(button_action::play));
   ASSERT_TRUE(game.wait_for_level(1));
   ASSERT_TRUE(game.play_level(1));
   ASSERT_TRUE(game.wait_for_screen(harness::banner_screen(1), "banner1", 2.0));
   ASSERT_TRUE(game.wait_for_level(2));
   ASSERT_TRUE(game.lose_and_go_on(2));
   ASSERT_TRUE(game.wait_for_level(1));

   EXPECT_TRUE(game.escape_to_exit(5.0));
}

// The value of `key` in the desktop entry's template, empty when it has none.
std::string desktop_entry_value(const std::string &key)
{
   std::ifstream entry(TEST_SOURCE_DIR "/../packaging/steadyhand.desktop.in");
   std::string line;
   while (std::getline(entry, line))
      if (line.rfind(key + "=", 0) == 0)
         return line.substr(key.size() + 1);
   return "";
}

// The window's close button, on the menu and on a level: the library takes the request and,
// with no close-button handler installed, does nothing. Under a window manager the request goes
// through it, as a task bar sends it; on the bare server it goes to the window as a window
// manager passes it on.
TEST_P(Desktop, CloseRequestIsIgnoredAndTheGameGoesOn)
{
   harness::game_driver game(pointer_in_the_middle());
   ASSERT_TRUE(game.wait_for_menu());
   // The library declares its protocols on the window it names for the window manager.
   ASSERT_NE(game.x().managed_window(), 0u) << "no window of the game's has a class";
   EXPECT_EQ(game.x().window_protocols(), std::vector<std::string>{"WM_DELETE_WINDOW"});
   ASSERT_EQ(game.x().window_manager_running(), manager != nullptr)
      << "whether a window manager runs, which takes the close request";

   game.x().request_close();
   EXPECT_TRUE(game.still_shows(harness::menu_screen(std::nullopt), "menu_after_close", 1.0));
   ASSERT_TRUE(game.process().running());
   ASSERT_TRUE(game.click(button_action::play));
   ASSERT_TRUE(game.wait_for_level(1));

   game.x().request_close();
   EXPECT_TRUE(game.still_shows(harness::level_screen(1), "level1_after_close", 1.0));
   ASSERT_TRUE(game.process().running());
   ASSERT_TRUE(game.play_level(1));
   ASSERT_TRUE(game.wait_for_level(2));
   EXPECT_TRUE(game.escape_to_exit(5.0));
}

TEST(WindowIdentity, ClassMatchesTheDesktopEntryAndTheIconIsTheGames)
{
   harness::game_driver game(pointer_in_the_middle());
   ASSERT_TRUE(game.wait_for_menu());
   // Instance and class are the game's own: desktops match window rules on either.
   EXPECT_EQ(game.x().window_class(), std::string(window_instance_name) + "." + window_class_name);
   EXPECT_EQ(desktop_entry_value("StartupWMClass"), window_class_name)
      << "the desktop entry's StartupWMClass against the window's class";

   harness::picture colours, opaque;
   ASSERT_TRUE(game.x().read_icon(colours, opaque));
   ASSERT_EQ(colours.width(), 48);
   ASSERT_EQ(colours.height(), 48);
   ASSERT_EQ(opaque.width(), 48);
   ASSERT_EQ(opaque.height(), 48);

   // The desktop icon of the same size, drawn from the same drawing; the window icon keeps a
   // pixel opaque from half coverage up.
   const std::string png = GAME_DIR "/../icons/hicolor/48x48/apps/steadyhand.png";
   cairo_surface_t *drawn = cairo_image_surface_create_from_png(png.c_str());
   ASSERT_EQ(cairo_surface_status(drawn), CAIRO_STATUS_SUCCESS) << png;
   const unsigned char *data = cairo_image_surface_get_data(drawn);
   const int stride = cairo_image_surface_get_stride(drawn);
   harness::picture expected(48, 48), shown(48, 48);
   int differing_mask = 0;
   for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 48; ++x) {
         const uint32_t argb = reinterpret_cast<const uint32_t *>(data + y * stride)[x];
         const uint32_t alpha = argb >> 24;
         const bool expected_opaque = alpha >= 128;
         const bool shown_opaque = opaque.at(x, y) != 0;
         differing_mask += expected_opaque != shown_opaque;
         const auto straight = [alpha](uint32_t channel) {
            return alpha == 0 ? 0 : std::min<uint32_t>(255, (channel * 255 + alpha / 2) / alpha);
         };
         expected.set(x, y,
                      expected_opaque ? straight((argb >> 16) & 255) << 16 |
                                           straight((argb >> 8) & 255) << 8 | straight(argb & 255)
                                      : 0);
         shown.set(x, y, shown_opaque ? colours.at(x, y) : 0);
      }
   }
   cairo_surface_destroy(drawn);
   EXPECT_EQ(differing_mask, 0) << "pixels see-through in one icon and opaque in the other";
   // The PNG's straight colours are rounded once more on the way through the file.
   EXPECT_TRUE(harness::same_picture(shown, expected, harness::current_test_name(), 2));
}

struct way_out {
   const char *name;
   // `managed`: a window manager runs.
   std::function<void(harness::game_driver &, bool managed)> leave;
};

const way_out ways_out[] = {
   {"the pointer leaves through the bottom edge and stays out",
    [](harness::game_driver &game, bool) {
       game.hand().move({start_point.x, window_height + 40});
    }},
   // Two quick 15 px moves down from the start pad, round the window outside, and in through
   // the top edge at the finish band: the way a level used to be finished without its path.
   {"two quick moves out, round outside and in through the finish band",
    [](harness::game_driver &game, bool) {
       game.hand().move({start_point.x, start_point.y + 15});
       game.hand().move({start_point.x, window_height});
       harness::sleep_for(0.05);
       game.hand().move({window_width + 20, window_height + 20});
       harness::sleep_for(0.05);
       game.hand().move({window_width + 20, -10});
       harness::sleep_for(0.05);
       game.hand().move({start_point.x, -10});
       harness::sleep_for(0.05);
       game.hand().move({start_point.x, finish_row / 2});
    }},
   // Out through the bottom edge and straight back in beside the path, within two of the
   // library's reads: the line from the path to the point of entry crosses the wall margin.
   {"a quick flick out through the bottom edge and back in elsewhere",
    [](harness::game_driver &game, bool) {
       game.hand().move({start_point.x, window_height + 10});
       game.hand().move({start_point.x + 150, window_height - 5});
    }},
};

TEST_P(Desktop, LeavingTheWindowMidLevelIsLeavingThePath)
{
   for (const way_out &way : ways_out) {
      SCOPED_TRACE(way.name);
      harness::game_driver game(pointer_in_the_middle());
      ASSERT_TRUE(game.wait_for_menu());
      ASSERT_TRUE(game.click(button_action::play));
      ASSERT_TRUE(game.wait_for_level(1));
      way.leave(game, !GetParam().argv.empty());
      ASSERT_TRUE(game.wait_for_screen(harness::game_over_screen(), "game_over", 3.0));

      // Enter, wherever the pointer is: a level started with the pointer outside waits for it
      // to come in, then puts it on the start point and shows the level again.
      game.x().focus();
      game.go_on();
      ASSERT_TRUE(game.wait_for_screen(harness::level_screen(1), "level1_again"));
      const harness::point at = game.x().pointer();
      if (at.x < 0 || at.y < 0 || at.x >= window_width || at.y >= window_height)
         game.hand().move({100, 300});
      EXPECT_TRUE(game.wait_for_level(1));
   }
}

// What a desktop lays over the game's window a while: shown over `over` (the game window's
// coordinates), it stays while `under_it` runs (what the hand does unseen), then goes, and the
// X server has the pointer over the game again. False, with the reason added to the test's
// failures, when it could not be shown over the pointer or never went.
struct cover_kind {
   const char *name;
   std::function<bool(harness::game_driver &, const screen_box &over,
                      const std::function<void()> &under_it)>
      show;
};

bool cover(harness::game_driver &game, const cover_kind &kind, const screen_box &over,
           const std::function<void()> &under_it)
{
   if (!kind.show(game, over, under_it))
      return false;
   if (harness::wait_until([&] { return harness::pointer_over_game(game.x()); }, 5.0))
      return true;
   ADD_FAILURE() << "the pointer is not over the game's window once " << kind.name << " went";
   return false;
}

bool window_over(harness::game_driver &game, const screen_box &over, bool override_redirect,
                 const std::function<void()> &under_it)
{
   harness::covering_window window(game.x(), over, override_redirect);
   if (!harness::wait_until([&] { return window.covers(game.x().pointer_screen()); }, 3.0)) {
      ADD_FAILURE() << "the covering window never showed over the pointer";
      return false;
   }
   under_it();
   return true;
}

const cover_kind cover_kinds[] = {
   // A bubble as a notification daemon shows it, over the resting hand, gone on its own.
   {"a notification bubble",
    [](harness::game_driver &game, const screen_box &over, const std::function<void()> &under_it) {
       const harness::point origin = game.x().origin();
       harness::notification_daemon daemon({origin.x + over.left, origin.y + over.top},
                                           over.right - over.left + 1);
       std::string lines = "Plug in the charger.";
       for (int line = 0; line * 13 < over.bottom - over.top; ++line)
          lines += "\n";
       const screen_box bubble = daemon.notify("Battery low", lines, 3000);
       const harness::point at = game.x().pointer_screen();
       if (harness::box_empty(bubble) || !box_holds(bubble, at.x, at.y)) {
          ADD_FAILURE() << "the bubble never showed over the pointer at " << at << ":\n"
                        << daemon.log_text();
          return false;
       }
       under_it();
       if (!box_holds(daemon.bubble(), at.x, at.y))
          ADD_FAILURE() << "the bubble went before the hand had done under it";
       return static_cast<bool>(daemon.wait_for_no_bubble());
    }},
   {"an override-redirect pop-up",
    [](harness::game_driver &game, const screen_box &over, const std::function<void()> &under_it) {
       return window_over(game, over, true, under_it);
    }},
   {"a managed window raised over the game",
    [](harness::game_driver &game, const screen_box &over, const std::function<void()> &under_it) {
       return window_over(game, over, false, under_it);
    }},
   // Minimised through the window manager (unmapped, as one would, on the bare server), then
   // brought back where it was, as a task bar brings it back, the pointer inside the window's
   // area all along.
   {"the game minimised and brought back",
    [](harness::game_driver &game, const screen_box &, const std::function<void()> &under_it) {
       const ::testing::AssertionResult hidden = game.x().minimise();
       if (hidden)
          under_it();
       const ::testing::AssertionResult back = game.x().restore();
       EXPECT_TRUE(hidden) << hidden.message();
       EXPECT_TRUE(back) << back.message();
       return hidden && back;
    }},
};

// The route of level `level`, and the places on it where the hand meets a cover.
struct covered_walk {
   std::vector<screen_point> route;
   // A third of the way, where the hand rests, or goes under a cover.
   size_t third = 0;
   // Where a hand that walked on under a cover from the third is when the cover goes: the last
   // point, within 60 moves, that the straight line from the third reaches along the path.
   size_t straight_on = 0;
   // The first point that the straight line from the third reaches only across wall.
   size_t across_wall = 0;
};

::testing::AssertionResult plan_walk(const harness::game_driver &game, int level,
                                     covered_walk &walk)
{
   walk.route = harness::level_file_route(
      game.files().path(numbered_level(level).image_file), [&](BITMAP *image) {
         std::vector<screen_point> route =
            harness::hand_route(image, start_point, finish_row, label_box);
         walk.third = route.size() / 3;
         walk.across_wall = harness::first_across_wall(image, route, walk.third, route.size())
                               .value_or(route.size());
         walk.straight_on = std::min(walk.third + 60, walk.across_wall - 1);
         return route;
      });
   if (walk.route.empty())
      return ::testing::AssertionFailure() << "level " << level << " has no route";
   if (walk.across_wall >= walk.route.size() || walk.straight_on <= walk.third)
      return ::testing::AssertionFailure()
             << "level " << level << " has no wall beside its path a third of the way";
   return ::testing::AssertionSuccess();
}

// The smallest box holding `points` with `margin` pixels round them, within the window.
screen_box around(const std::vector<screen_point> &points, int margin)
{
   screen_box box{window_width, window_height, -1, -1};
   for (const screen_point &p : points) {
      box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
             std::max(box.bottom, p.y)};
   }
   return {std::max(0, box.left - margin), std::max(0, box.top - margin),
           std::min(window_width - 1, box.right + margin),
           std::min(window_height - 1, box.bottom + margin)};
}

// A window over the game is no wall: a hand that rests under it, or walks on along the path
// under it, finishes the level; only a hand that crossed a wall unseen loses, once it is seen
// again across it. One game a kind of cover: level 1 rests, level 2 walks, level 3 crosses.
TEST_P(Desktop, AWindowOverTheGameIsNoWall)
{
   if (!harness::program_installed("dunst") || !harness::program_installed("notify-send"))
      GTEST_SKIP() << "dunst or notify-send is not installed (scripts/setup.sh deps installs them)";
   for (const cover_kind &kind : cover_kinds) {
      SCOPED_TRACE(kind.name);
      harness::game_driver game(pointer_in_the_middle());
      ASSERT_TRUE(game.wait_for_menu());
      ASSERT_TRUE(game.click(button_action::play));

      ASSERT_TRUE(game.wait_for_level(1));
      covered_walk one;
      ASSERT_TRUE(plan_walk(game, 1, one));
      ASSERT_TRUE(game.hand().walk(one.route, 0, one.third + 1));
      // Shown for a while, as a pop-up is, over a hand that does not move.
      ASSERT_TRUE(
         cover(game, kind, around({one.route[one.third]}, 40), [] { harness::sleep_for(0.5); }));
      ASSERT_TRUE(game.hand().walk(one.route, one.third, one.route.size()));
      ASSERT_TRUE(game.wait_for_screen(harness::banner_screen(1), "banner1"));

      ASSERT_TRUE(game.wait_for_level(2));
      covered_walk two;
      ASSERT_TRUE(plan_walk(game, 2, two));
      ASSERT_TRUE(game.hand().walk(two.route, 0, two.third + 1));
      const std::vector<screen_point> covered(two.route.begin() + two.third,
                                              two.route.begin() + two.straight_on + 1);
      ASSERT_TRUE(cover(game, kind, around(covered, 30), [&] {
         EXPECT_TRUE(game.hand().walk(two.route, two.third, two.straight_on + 1));
      }));
      ASSERT_TRUE(game.hand().walk(two.route, two.straight_on, two.route.size()));
      ASSERT_TRUE(game.wait_for_screen(harness::banner_screen(2), "banner2"));

      ASSERT_TRUE(game.wait_for_level(3));
      covered_walk three;
      ASSERT_TRUE(plan_walk(game, 3, three));
      ASSERT_TRUE(game.hand().walk(three.route, 0, three.third + 1));
      const screen_point beyond = three.route[three.across_wall];
      ASSERT_TRUE(cover(game, kind, around({three.route[three.third], beyond}, 40), [&] {
         game.hand().move({beyond.x, beyond.y});
      }));
      ASSERT_TRUE(game.wait_for_screen(harness::game_over_screen(), "game_over"));
      EXPECT_TRUE(game.escape_to_exit());
   }
}

// The bare X server first, as the other end-to-end tests run the game.
std::vector<harness::window_manager_kind> desktops()
{
   std::vector<harness::window_manager_kind> kinds = {{"no_window_manager", {}, {}, false}};
   const std::vector<harness::window_manager_kind> &managers = harness::desktop_window_managers();
   kinds.insert(kinds.end(), managers.begin(), managers.end());
   return kinds;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, Desktop, ::testing::ValuesIn(desktops()),
                         [](const ::testing::TestParamInfo<harness::window_manager_kind> &info) {
                            return info.param.name;
                         });

}  // namespace
