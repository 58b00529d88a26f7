// The game on Wayland desktops (KWin, sway with its stock configuration, mutter) through their
// Xwayland, played with each compositor's own pointer: every level starts with the player on
// the start point (under sway, which takes no client's move, once the player brings the pointer
// onto the start pad), and a short move along the path keeps the level going.
#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

using harness::level_file_route;

using harness::compositor_kind;
using harness::menu_item;
using harness::picture;
using harness::point;

// The middle of Start.
const screen_point start_middle = harness::middle_of(harness::button_layout(menu_item::start).area);
const point start_button = {start_middle.x, start_middle.y};
// The bottom-right corner of the compositor's 1024 x 768 output.
const point screen_corner = {1023, 767};
// Left of every menu button: the pointer reaches Start along this column, so that no other
// button lights on the way.
const int margin_x = 100;
// How many pixels of the route the first move at a level start takes.
const size_t first_steps = 6;

std::vector<screen_point> route_of(int level)
{
   return level_file_route(std::string(GAME_DIR "/") + levels[level - 1].image_file);
}

class Wayland : public ::testing::TestWithParam<compositor_kind> {
  protected:
   // Whether the game draws the pointer's sprite into the window itself (with its tip on the
   // pointer), as it does during a run where the window system's pointer must stay hidden.
   enum class sprite_shown { drawn, not_drawn, either };

   // The window shows `expected`, with or without the sprite drawn in.
   ::testing::AssertionResult shows(const picture &expected, const std::string &what,
                                    double timeout_s = 5.0,
                                    sprite_shown sprite = sprite_shown::either)
   {
      picture last, with_sprite;
      // A window that the compositor is still mapping cannot be read yet: that is "not shown
      // yet", not a failure, until the time is up.
      std::string unreadable;
      const auto seen = [&] {
         try {
            last = harness::grab_window(*x_);
         } catch (const std::runtime_error &e) {
            unreadable = e.what();
            return false;
         }
         unreadable.clear();
         if (sprite != sprite_shown::drawn && last == expected)
            return true;
         const point tip = x_->pointer();
         with_sprite = expected;
         harness::draw_masked(with_sprite, sprite_, tip.x, tip.y);
         return sprite != sprite_shown::not_drawn && last == with_sprite;
      };
      if (harness::wait_until(seen, timeout_s, 0.1))
         return ::testing::AssertionSuccess();
      if (!unreadable.empty())
         return ::testing::AssertionFailure() << unreadable << " while waiting for " << what;
      return harness::same_picture(last, sprite == sprite_shown::drawn ? with_sprite : expected,
                                   harness::current_test_name() + "." + what)
             << "\n(" << what << ", waited " << timeout_s << " s)";
   }

   // Waits until Xwayland, whose pointer the game reads, has it at `target` (window
   // coordinates): the compositor has passed the move on.
   ::testing::AssertionResult pointer_reaches(const point &target, const std::string &move,
                                              double timeout_s = 5.0)
   {
      if (harness::wait_until([&] { return x_->pointer() == target; }, timeout_s, 0.002))
         return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << "after " << move << ", Xwayland has the pointer at " << x_->pointer()
             << " in the window, not at " << target << " (waited " << timeout_s << " s)";
   }

   // Moves the compositor's pointer from `from` to `to` (screen coordinates) in a straight
   // line, in moves of at most 8 px paced as a quick hand's.
   void glide(const point &from, const point &to)
   {
      const int steps = (std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) + 7) / 8;
      point at = from;
      for (int step = 1; step <= steps; ++step) {
         const point next = {from.x + (to.x - from.x) * step / steps,
                             from.y + (to.y - from.y) * step / steps};
         session_->pointer_by(next.x - at.x, next.y - at.y);
         at = next;
         harness::sleep_for(0.003);
      }
   }

   // With the pointer in the window, brings it onto `target` (window coordinates) by what
   // Xwayland shows is left, as an eye guides a hand: an approach planned from a corner off a
   // smaller output (sway's is 1280 x 720) ends off target.
   ::testing::AssertionResult settle_on(const point &target, const std::string &move)
   {
      for (int correction = 0; correction < 3; ++correction) {
         if (pointer_reaches(target, move, 1.0))
            return ::testing::AssertionSuccess();
         const point origin = x_->origin();
         const point at = x_->pointer();
         glide({origin.x + at.x, origin.y + at.y}, {origin.x + target.x, origin.y + target.y});
      }
      return pointer_reaches(target, move);
   }

   // Relative motion, as a hand gives it: wherever the compositor's pointer is, it goes from
   // there, so a level start that left the real pointer elsewhere ends the level. Each move
   // waits until Xwayland has the one before: the game judges every report in order, however
   // late it reads them, and the pace spares KWin, which drops an Xwayland that falls behind
   // reading a flood of motion.
   ::testing::AssertionResult walk(const std::vector<screen_point> &route, size_t from, size_t to)
   {
      for (size_t i = from; i < to; ++i) {
         session_->pointer_by(route[i].x - route[i - 1].x, route[i].y - route[i - 1].y);
         const std::string move = "move " + std::to_string(i) + " of the route";
         ::testing::AssertionResult reached = pointer_reaches({route[i].x, route[i].y}, move);
         if (!reached)
            return reached;
      }
      return ::testing::AssertionSuccess();
   }

   // The level has started: its first steps from the start point keep it going. Where the
   // compositor never takes the game's move, the player's pointer is still where it was, and
   // moving it there must not end the level; the player brings it onto the start pad.
   ::testing::AssertionResult level_goes_on(int level, const std::vector<screen_point> &route)
   {
      const std::string name = "level" + std::to_string(level);
      ::testing::AssertionResult shown = shows(harness::level_screen(level), name);
      if (!shown)
         return shown;
      // The game moves the pointer a little after the level's picture shows.
      harness::sleep_for(0.3);
      if (GetParam() == compositor_kind::sway) {
         const point before = x_->pointer();
         for (int step = 0; step < 3; ++step)
            session_->pointer_by(0, 2);
         harness::sleep_for(0.3);
         shown = shows(harness::level_screen(level), name + "_before_the_pad", 0.5);
         if (!shown || !game_->running())
            return shown << "\n(moving the pointer from " << before
                         << ", away from the start pad, ended level " << level << ")";
         const point origin = x_->origin();
         const point pad = {start_point.x, start_point.y};
         session_->pointer_to(origin.x + pad.x, origin.y + pad.y);
         // Xwayland's view of the seat's pixel can be one off in the window (a window placed
         // half a pixel off its grid is one way): the player steers onto the pad by what the
         // window shows, as a hand does.
         const auto by_the_pad = [&] {
            const point at = x_->pointer();
            return std::abs(at.x - pad.x) <= 1 && std::abs(at.y - pad.y) <= 1;
         };
         if (!harness::wait_until(by_the_pad, 5.0, 0.002))
            return ::testing::AssertionFailure()
                   << "sway's cursor set left Xwayland's pointer at " << x_->pointer()
                   << ", not by the start pad at " << pad;
         const point at = x_->pointer();
         if (at != pad)
            session_->pointer_by(pad.x - at.x, pad.y - at.y);
         shown = pointer_reaches(pad, "steering onto the start pad");
         if (!shown)
            return shown;
      }
      shown = walk(route, 1, first_steps + 1);
      if (!shown)
         return shown << "\n(the first steps of level " << level << ")";
      harness::sleep_for(0.3);
      const point expected = {route[first_steps].x, route[first_steps].y};
      const point seen = x_->pointer();
      if (!game_->running())
         return ::testing::AssertionFailure() << "the game ended at level " << level;
      // Under sway the window system's pointer stays shown; elsewhere the game draws it.
      shown =
         shows(harness::level_screen(level), name + "_after_first_steps", 0.5,
               GetParam() == compositor_kind::sway ? sprite_shown::not_drawn : sprite_shown::drawn);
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
      x_.reset();
      game_.reset();
      if (HasFailure() && session_)
         std::cerr << harness::compositor_name(GetParam()) << " said:\n"
                   << session_->log_text() << "\n";
   }

   const picture sprite_ = harness::game_picture(pointer_picture);
   std::atomic<bool> x_lost_{false};
   std::unique_ptr<harness::wayland_session> session_;
   std::unique_ptr<harness::game_process> game_;
   std::unique_ptr<harness::x_client> x_;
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
      // The compositor's pointer waits in the output's far corner, outside wherever the game's
      // window is placed: a window that opens under the pointer lights the button beneath it.
      // Xwayland's own pointer, which the game follows, is put there too: until the compositor
      // gives it a position it stays in the middle of the screen, which is on Start where KWin
      // places the window, and under load Start lit before the game's move to the window's
      // middle could take it off.
      session_->pointer_to(screen_corner.x, screen_corner.y);
      x_ = std::make_unique<harness::x_client>();
      harness::outlive_display_loss(*x_, x_lost_);
      x_->move_screen(screen_corner.x, screen_corner.y);
      game_ = std::make_unique<harness::game_process>();
      const bool window = x_->wait_for_window(15.0);
      if (window && !x_lost_) {
         const ::testing::AssertionResult menu =
            shows(harness::menu_screen(menu_item::none), "menu", 20.0);
         if (menu && !x_lost_)
            break;
         ASSERT_TRUE(x_lost_ && attempt < 3) << menu.message();
      } else {
         ASSERT_TRUE(x_lost_ && attempt < 3) << "no game window on Xwayland; the compositor said:\n"
                                             << session_->log_text();
      }
      std::cerr << "attempt " << attempt << ": " << compositor_name(GetParam())
                << " dropped its Xwayland before the game's menu showed; it said:\n"
                << session_->log_text() << "\n";
      x_.reset();
      game_.reset();
      session_.reset();
      x_lost_ = false;
   }

   // Start is clicked with the compositor's own pointer, brought from its corner in a hand's
   // short moves: under the window to the left margin, up it and across onto Start. Jumps
   // into the window are no hand's: on entering it mutter's Xwayland may lock the pointer for
   // a moment and add the jump's relative motion to its position, so the pointer the game
   // follows landed at twice the jump, or stayed where the jump before left it, and Start did
   // not light. Start is judged once Xwayland has the pointer on it.
   const point origin = x_->origin();
   const point margin_below = {origin.x + margin_x, screen_corner.y};
   const point margin_level = {origin.x + margin_x, origin.y + start_button.y};
   glide(screen_corner, margin_below);
   glide(margin_below, margin_level);
   glide(margin_level, {origin.x + start_button.x, origin.y + start_button.y});
   ASSERT_TRUE(settle_on(start_button, "the moves onto Start"));
   ASSERT_TRUE(shows(harness::menu_screen(menu_item::start), "menu_start_lit"));
   session_->button(true);
   harness::wait_until(
      [&] { return harness::grab_window(*x_) != harness::menu_screen(menu_item::start); }, 5.0,
      0.02);
   session_->button(false);

   ASSERT_TRUE(level_goes_on(1, level1));
   ASSERT_TRUE(walk(level1, first_steps + 1, level1.size()));
   ASSERT_TRUE(shows(harness::banner_screen(1), "banner1", 3.0));
   ASSERT_TRUE(level_goes_on(2, level2));

   // Another X program's pop-up, a surface of its own to the compositor, over the resting
   // pointer a while; once it has gone the walk goes on to the finish. KWin ends Xwayland's
   // pointer lock when a surface comes under the pointer, and puts its pointer back where it
   // was before the level's move to the start point: the hand's place is lost, so the try is,
   // and KWin is spared the case.
   int level = 2;
   if (GetParam() != compositor_kind::kwin) {
      const point at = x_->pointer();
      const point origin = x_->origin();
      {
         const harness::covering_window popup(*x_, {at.x - 40, at.y - 40, at.x + 40, at.y + 40},
                                              true);
         ASSERT_TRUE(harness::wait_until(
            [&] {
               return popup.covers({origin.x + at.x, origin.y + at.y});
            },
            5.0));
         harness::sleep_for(0.5);
      }
      ASSERT_TRUE(harness::wait_until([&] { return harness::pointer_over_game(*x_); }, 5.0));
      ASSERT_TRUE(walk(level2, first_steps + 1, level2.size()));
      ASSERT_TRUE(shows(harness::banner_screen(2), "banner2", 3.0));
      level = 3;
      ASSERT_TRUE(level_goes_on(level, level3));
   }

   // Out through the bottom edge at a quick hand's pace: Xwayland keeps the last position it
   // saw in the window, so only the wall margin on the way out tells; that ends the try.
   const point at = x_->pointer();
   const point corner = x_->origin();
   glide({corner.x + at.x, corner.y + at.y}, {corner.x + at.x, corner.y + window_height + 60});
   ASSERT_TRUE(shows(harness::game_over_screen(), "game_over_level" + std::to_string(level), 3.0));
   EXPECT_TRUE(game_->running());
}

INSTANTIATE_TEST_SUITE_P(Desktops, Wayland,
                         ::testing::Values(compositor_kind::kwin, compositor_kind::sway,
                                           compositor_kind::mutter),
                         [](const ::testing::TestParamInfo<compositor_kind> &info) {
                            return std::string(harness::compositor_name(info.param));
                         });

}  // namespace
