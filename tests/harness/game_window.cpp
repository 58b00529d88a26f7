// The game's window opened in the test's own process by the game's own start-up, and the hand
// that acts on it from another thread.
#include "game_window.h"

#include <X11/keysym.h>

#include <thread>

#include "start_up.h"
#include "tool_allegro.h"

namespace harness {

::testing::AssertionResult open_game_window()
{
   // A picture loaded earlier in the process may have left the library started without a
   // display, and the game's start-up needs the real one.
   leave_displayless_allegro();
   if (::open_game_window() != 0)
      return ::testing::AssertionFailure() << "the game's start-up failed; see its line above";
   return ::testing::AssertionSuccess();
}

void run_with_hand(hand_run &run, const std::function<void()> &screen,
                   const std::function<void(x_client &)> &hand)
{
   run.returned = false;
   run.escape_needed = false;
   std::atomic<bool> ready{false};
   std::atomic<bool> started{false};
   std::thread helper([&] {
      x_client other;
      other.wait_for_window();
      ready = true;
      wait_until([&] { return started.load(); }, 10.0);
      hand(other);
      while (!wait_until([&] { return run.returned.load(); }, 2.0)) {
         run.escape_needed = true;
         other.tap_key(XK_Escape);
      }
   });
   wait_until([&] { return ready.load(); }, 10.0);
   run.called_at = steady_clock::now();
   started = true;
   screen();
   run.returned_at = steady_clock::now();
   run.returned = true;
   helper.join();
}

}  // namespace harness
