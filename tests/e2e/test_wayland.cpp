// The game on Wayland desktops (KWin, sway with its stock configuration, mutter) through their
// Xwayland, played with each compositor's own pointer: every level starts with the player on
// the start point (under sway, which takes no client's move, once the player brings the pointer
// onto the start pad), and a short move along the path keeps the level going.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

using harness::level_file_route;

using harness::compositor_kind;
using harness::point;
using harness::sprite_shown;

// How many pixels of the route the first move at a level start takes.
const size_t first_steps = 6;

std::vector<screen_point> route_of(int level)
{
   return level_file_route(std::string(GAME_DIR "/") + numbered_level(level).image_file);
}

class Wayland : public ::testing::TestWithParam<compositor_kind> {
  protected:
   // The level has started: its first steps from the start point keep it going. Where the
   // compositor never takes the game's move, the player's pointer is still where it was, and
   // moving it there must not end the level; the player brings it onto the start pad.
   ::testing::AssertionResult level_goes_on(int level, const std::vector<screen_point> &route)
   {
      harness::game_driver &game = *game_;
      const std::string name = "level" + std::to_string(level);
      ::testing::AssertionResult shown = game.wait_for_screen(harness::level_screen(level), name);
      if (!shown)
         return shown;
      // The game moves the pointer a little after the level's picture shows.
      harness::sleep_for(0.3);
      if (GetParam() == compositor_kind::sway) {
         const point before = game.x().pointer();
         for (int step = 0; step < 3; ++step)
            game.hand().move_by(0, 2);
         harness::sleep_for(0.3);
         shown = game.wait_for_screen(harness::level_screen(level), name + "_before_the_pad", 0.5);
         if (!shown || !game.process().running())
            return shown << "\n(moving the pointer from " << before
                         << ", away from the start pad, ended level " << level << ")";
         const point pad = {start_point.x, start_point.y};
         game.hand().move(pad);
         // Xwayland's view of the seat's pixel can be one off in the window (a window placed
         // half a pixel off its grid is one way): the player steers onto the pad by what the
         // window shows, as a hand does.
         const auto by_the_pad = [&] {
            const point at = game.x().pointer();
            return std::abs(at.x - pad.x) <= 1 && std::abs(at.y - pad.y) <= 1;
         };
         if (!harness::wait_until(by_the_pad, 5.0, 0.002))
            return ::testing::AssertionFailure()
                   << "sway's cursor set left Xwayland's pointer at " << game.x().pointer()
                   << ", not by the start pad at " << pad;
         shown = game.hand().settle_on(pad, "steering onto the start pad");
         if (!shown)
            return shown;
      }
      shown = game.hand().walk(route, 1, first_steps + 1);
      if (!shown)
         return shown << "\n(the first steps of level " << level << ")";
      harness::sleep_for(0.3);
      const point expected = {route[first_steps].x, route[first_steps].y};
      const point seen = game.x().pointer();
      if (!game.process().running())
         return ::testing::AssertionFailure() << "the game ended at level " << level;
      // Under sway the window system's pointer stays shown; elsewhere the game draws it.
      shown = game.wait_for_screen(harness::level_screen(level), name + "_after_first_steps", 0.5,
                                   GetParam() == compositor_kind::sway ? sprite_shown::not_drawn
                                                                       : sprite_shown::drawn);
      if (!shown)
         return shown << "\n(the first steps from the start point ended level " << level
                      << "; the game saw the pointer at " << seen << ")";
      if (seen != expected)
         return ::testing::AssertionFailure()
                << "after " << first_steps << " px from the start point the pointer is at " << seen
                << ", expected " << expected;
      return ::testing::AssertionSuccess();
   }

   void TearDown() override
   {
      game_.reset();
      if (HasFailure() && session_)
         std::cerr << harness::compositor_name(GetParam()) << " said:\n"
                   << session_->log_text() << "\n";
   }

   std::unique_ptr<harness::wayland_session> session_;
   std::unique_ptr<harness::game_driver> game_;
};

// Every level starts on the start point; a window laid over the game's is no wall, and the
// pointer leaving the window's area is leaving the path, as on an X server of the game's own.
TEST_P(Wayland, LevelsStartOnTheStartPointAndOnlyWallsEndATry)
{
   const std::vector<screen_point> level1 = route_of(1), level2 = route_of(2), level3 = route_of(3);
   ASSERT_GT(level1.size(), first_steps);
   ASSERT_GT(level2.size(), first_steps);
   ASSERT_GT(level3.size(), first_steps);

   // Under load, KWin 5.27 at times drops its Xwayland while the game's window first appears
   // ("error in client communication") and may then end itself; the desktop is started anew
   // then, at most three times, before anything of the game is tested.
   for (int attempt = 1;; ++attempt) {
      try {
         session_ = std::make_unique<harness::wayland_session>(GetParam());
      } catch (const harness::compositor_unavailable &e) {
         GTEST_SKIP() << compositor_name(GetParam()) << " cannot run here: " << e.what();
      }
      game_ = std::make_unique<harness::game_driver>(harness::on_wayland(*session_));
      const ::testing::AssertionResult menu = game_->wait_for_menu();
      if (menu)
         break;
      ASSERT_TRUE(game_->display_lost() && attempt < 3)
         << menu.message() << "\nthe compositor said:\n"
         << session_->log_text();
      std::cerr << "attempt " << attempt << ": " << compositor_name(GetParam())
                << " dropped its Xwayland before the game's menu showed; it said:\n"
                << session_->log_text() << "\n";
      game_.reset();
      session_.reset();
   }
   harness::game_driver &game = *game_;

   // Start is clicked with the compositor's own pointer, brought from its corner in a hand's
   // short moves: under the window to the left margin, up it and across onto Start. Start is
   // judged once Xwayland has the pointer on it.
   ASSERT_TRUE(game.click(button_action::play));

   ASSERT_TRUE(level_goes_on(1, level1));
   ASSERT_TRUE(game.hand().walk(level1, first_steps + 1, level1.size()));
   ASSERT_TRUE(game.wait_for_screen(harness::banner_screen(1), "banner1", 3.0));
   ASSERT_TRUE(level_goes_on(2, level2));

   // Another X program's pop-up, a surface of its own to the compositor, over the resting
   // pointer a while; once it has gone the walk goes on to the finish. KWin ends Xwayland's
   // pointer lock when a surface comes under the pointer, and puts its pointer back where it
   // was before the level's move to the start point: the hand's place is lost, so the try is,
   // and KWin is spared the case.
   int level = 2;
   if (GetParam() != compositor_kind::kwin) {
      const point at = game.x().pointer();
      const point origin = game.x().origin();
      {
         const harness::covering_window popup(game.x(),
                                              {at.x - 40, at.y - 40, at.x + 40, at.y + 40}, true);
         ASSERT_TRUE(harness::wait_until(
            [&] {
               return popup.covers({origin.x + at.x, origin.y + at.y});
            },
            5.0));
         harness::sleep_for(0.5);
      }
      ASSERT_TRUE(harness::wait_until([&] { return harness::pointer_over_game(game.x()); }, 5.0));
      ASSERT_TRUE(game.hand().walk(level2, first_steps + 1, level2.size()));
      ASSERT_TRUE(game.wait_for_screen(harness::banner_screen(2), "banner2", 3.0));
      level = 3;
      ASSERT_TRUE(level_goes_on(level, level3));
   }

   // Out through the bottom edge at a quick hand's pace: Xwayland keeps the last position it
   // saw in the window, so only the wall margin on the way out tells; that ends the try.
   const point at = game.x().pointer();
   game.hand().glide(at, {at.x, window_height + 60});
   ASSERT_TRUE(game.wait_for_screen(harness::game_over_screen(),
                                    "game_over_level" + std::to_string(level), 3.0));
   EXPECT_TRUE(game.process().running());
}

INSTANTIATE_TEST_SUITE_P(Desktops, Wayland,
                         ::testing::Values(compositor_kind::kwin, compositor_kind::sway,
                                           compositor_kind::mutter),
                         [](const ::testing::TestParamInfo<compositor_kind> &info) {
                            return std::string(harness::compositor_name(info.param));
                         });

}  // namespace
