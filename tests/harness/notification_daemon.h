// A desktop's notification daemon in the test's X server: Debian's dunst on a session bus of its
// own, each bubble placed where the test asks, shown with notify-send as any program shows one.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "layout.h"
#include "process.h"
#include "session_bus.h"

namespace harness {

class notification_daemon {
  public:
   // Starts dunst on $DISPLAY, its bubbles `width` pixels wide with their top-left corner at
   // `corner`, in screen coordinates; returns once it owns the notifications' bus name. Throws
   // when it cannot start.
   notification_daemon(screen_point corner, int width, double timeout_s = 15.0);
   ~notification_daemon();
   notification_daemon(const notification_daemon &) = delete;
   notification_daemon &operator=(const notification_daemon &) = delete;

   // Shows a bubble for `shown_ms` with notify-send and returns its area on the screen once it
   // is viewable; an empty area when none shows.
   screen_box notify(const std::string &summary, const std::string &body, int shown_ms);
   // The area of the viewable bubble; empty when none is shown.
   screen_box bubble();
   // For EXPECT_TRUE: on a timeout it names where the bubble still shows.
   ::testing::AssertionResult wait_for_no_bubble(double timeout_s = 15.0);
   std::string log_text() const;

  private:
   spawn_options on_bus() const;
   std::string dir_;
   std::optional<session_bus> bus_;
   child_process daemon_;
};

// No box: right of left or below top.
inline bool box_empty(const screen_box &box)
{
   return box.right < box.left || box.bottom < box.top;
}

}  // namespace harness
