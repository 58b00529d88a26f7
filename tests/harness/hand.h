// The player's hand on the pointer, carried to the game the way the desktop carries a real
// one's: XTest on an X server of the test's own (bare or under a window manager), or the
// compositor's own input on a Wayland desktop, whose Xwayland the game reads.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "layout.h"
#include "x_session.h"

namespace harness {

class wayland_session;

// Every place is in the game window's coordinates, as x_client has them; a place outside the
// window is beside it on the screen. `x` is the connection that reads where the pointer is.
class hand {
  public:
   virtual ~hand() = default;
   hand(const hand &) = delete;
   hand &operator=(const hand &) = delete;

   // Puts the pointer at `to` in one move.
   virtual void move(point to) = 0;
   virtual void move_by(int dx, int dy) = 0;
   virtual void button(bool pressed) = 0;  // the left button
   // Takes the pointer from `from`, where it is, to `to` where no wall lies between: XTest in
   // one jump; a compositor's pointer in a glide, since a jump into a window is no hand's (on
   // entering one, mutter's Xwayland may lock the pointer a moment and add the jump's relative
   // motion to its position).
   virtual void travel(point from, point to) = 0;
   // One move of a walk, from `from`, where the pointer is, to `to`, once the X server has it
   // there: XTest puts it there; a compositor's pointer moves by the difference, as a hand's
   // relative motion does, so that wherever it really was, it goes on from there.
   virtual ::testing::AssertionResult step(point from, point to) = 0;
   // Brings the pointer, which `move` took towards `target`, onto it. XTest's moves land where
   // they are sent, so it only checks; a compositor's pointer is steered by what Xwayland shows
   // is left, as an eye guides a hand: an approach planned off a smaller output ends off target.
   virtual ::testing::AssertionResult settle_on(point target, const std::string &move) = 0;

   // From `from` to `to` in a straight line, in relative moves of at most `step_px` pixels
   // paced as a quick hand's.
   void glide(point from, point to, int step_px = 8, double step_s = 0.003);
   // Steps onto route[from] to route[to - 1], from route[from - 1] (route[0] when `from` is 0).
   // Each step waits until the X server has the one before: the game judges every report in
   // order, however late it reads them, and the pace spares KWin, which drops an Xwayland that
   // falls behind reading a flood of motion.
   ::testing::AssertionResult walk(const std::vector<screen_point> &route, size_t from, size_t to);
   // The X server has the pointer at `target` once `move` was made.
   ::testing::AssertionResult reaches(point target, const std::string &move,
                                      double timeout_s = 5.0);

  protected:
   explicit hand(x_client &x) : x_(x) {}
   x_client &x_;
};

// XTest, through `x`.
std::unique_ptr<hand> xtest_hand(x_client &x);
// The compositor's own pointer; `x` is a connection to its Xwayland.
std::unique_ptr<hand> compositor_hand(x_client &x, wayland_session &desktop);

}  // namespace harness
