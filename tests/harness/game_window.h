// The game's window opened in the test's own process, the way the game opens it at start-up,
// for tests that call the game's screens directly.
#pragma once

#include <gtest/gtest.h>

namespace harness {

::testing::AssertionResult open_game_window();

}  // namespace harness
