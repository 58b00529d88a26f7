// The two hands: XTest's and a Wayland compositor's own pointer.
#include "hand.h"

#include <algorithm>
#include <cstdlib>

#include "wayland_session.h"

namespace harness {

void hand::glide(point from, point to, int step_px, double step_s)
{
   // Rounds the longer axis up to whole moves, so no move passes step_px on either axis: 20 px at
   // 8 px a move is (20 + 7) / 8 = 3 moves. When `from` equals `to` the count is 0 and nothing is
   // sent.
   const int longest = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
   const int steps = (longest + step_px - 1) / step_px;
   point at = from;
   for (int i = 1; i <= steps; ++i) {
      // Worked out from the start each time, so rounding does not add up and the last move ends
      // exactly on `to`: 20 px in 3 moves goes by 6 and 13 to 20.
      const point next = {from.x + (to.x - from.x) * i / steps,
                          from.y + (to.y - from.y) * i / steps};
      move_by(next.x - at.x, next.y - at.y);
      at = next;
      sleep_for(step_s);
   }
}

::testing::AssertionResult hand::walk(const std::vector<screen_point> &route, size_t from,
                                      size_t to)
{
   for (size_t i = from; i < std::min(to, route.size()); ++i) {
      // For i == 0 this is route[0] itself, a step of no distance: XTest still puts the pointer
      // there, while the compositor's hand just checks that it is there already.
      const screen_point before = route[i == 0 ? 0 : i - 1];
      ::testing::AssertionResult taken = step({before.x, before.y}, {route[i].x, route[i].y});
      if (!taken)
         return taken << " (move " << i << " of the route)";
   }
   return ::testing::AssertionSuccess();
}

::testing::AssertionResult hand::reaches(point target, const std::string &move, double timeout_s)
{
   ::testing::AssertionResult reached = x_.wait_for_pointer(target.x, target.y, timeout_s);
   if (!reached)
      reached << " after " << move;
   return reached;
}

namespace {

class xtest : public hand {
  public:
   explicit xtest(x_client &x) : hand(x) {}
   void move(point to) override { x_.move(to.x, to.y); }
   void move_by(int dx, int dy) override
   {
      // The difference is added to where the X server has the pointer now, since x_.move takes a
      // place and not a distance.
      const point at = x_.pointer();
      x_.move(at.x + dx, at.y + dy);
   }
   void button(bool pressed) override
   {
      if (pressed)
         x_.button_down();
      else
         x_.button_up();
   }
   void travel(point, point to) override { move(to); }
   ::testing::AssertionResult step(point, point to) override
   {
      // Synced: the X server has taken the move once it returns.
      move(to);
      return ::testing::AssertionSuccess();
   }
   ::testing::AssertionResult settle_on(point target, const std::string &move) override
   {
      return reaches(target, move);
   }
};

class compositor : public hand {
  public:
   compositor(x_client &x, wayland_session &desktop) : hand(x), desktop_(desktop) {}
   void move(point to) override
   {
      // Adding the window's origin turns window coordinates into the desktop's.
      const point origin = x_.origin();
      desktop_.pointer_to(origin.x + to.x, origin.y + to.y);
   }
   void move_by(int dx, int dy) override { desktop_.pointer_by(dx, dy); }
   void button(bool pressed) override { desktop_.button(pressed); }
   void travel(point from, point to) override { glide(from, to); }
   ::testing::AssertionResult step(point from, point to) override
   {
      // A step of no distance sends no motion, but the arrival is still checked.
      if (to != from)
         move_by(to.x - from.x, to.y - from.y);
      return reaches(to, "a relative move");
   }
   ::testing::AssertionResult settle_on(point target, const std::string &move) override
   {
      // Up to three rounds of a 1 s check and a glide over what the X server shows is left. The
      // check after the third glide has the default 5 s, and its failure is what the caller gets.
      for (int correction = 0; correction < 3; ++correction) {
         if (reaches(target, move, 1.0))
            return ::testing::AssertionSuccess();
         glide(x_.pointer(), target);
      }
      return reaches(target, move);
   }

  private:
   // Held by reference, as `x_` is, so both must outlive the hand.
   wayland_session &desktop_;
};

}  // namespace

std::unique_ptr<hand> xtest_hand(x_client &x)
{
   return std::make_unique<xtest>(x);
}

std::unique_ptr<hand> compositor_hand(x_client &x, wayland_session &desktop)
{
   return std::make_unique<compositor>(x, desktop);
}

}  // namespace harness
