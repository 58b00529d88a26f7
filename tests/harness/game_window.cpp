// The game's window opened in the test's own process by the game's own start-up.
#include "game_window.h"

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

}  // namespace harness
