// The game's window opened in the test's own process, the way the game opens it at start-up,
// for tests that call the game's screens directly, and a hand that acts on it from another
// thread while a screen runs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "process.h"
#include "x_session.h"

namespace harness {

::testing::AssertionResult open_game_window();

// One screen of the game run in this process, and what its hand saw of it.
struct hand_run {
   steady_clock::time_point called_at;    // the screen was called, the hand ready
   steady_clock::time_point returned_at;  // the screen returned
   std::atomic<bool> returned{false};
   // The screen had not returned once the hand was done, and Escape was tapped until it did.
   bool escape_needed = false;
};

// Calls `screen` on this thread once `hand`, on a thread of its own with an X connection of its
// own, has found the window; `hand` then acts, reading `run` as it goes. If the screen has not
// returned two seconds after the hand is done, Escape is tapped until it does, so a faulty screen
// fails its test instead of hanging it.
void run_with_hand(hand_run &run, const std::function<void()> &screen,
                   const std::function<void(x_client &)> &hand);

}  // namespace harness
