// Start-up on displays unlike a desktop's: a screen smaller than the window, and screens of
// fewer colours than the game draws in. The library's windowed X11 driver refuses none of them
// (a 640 x 480 screen gets an 800 x 600 window reaching past its edge; 8, 15 and 16-bit screens
// get the 32-bit picture converted), so the game must start, answer, and end cleanly on each.
#include <X11/keysym.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

// After gtest: Xlib #defines names (None, Bool, ...) that gtest's headers use.
#include <X11/Xlib.h>

STEADYHAND_TEST_SERVERS(harness::with_sound::no);

namespace {

namespace fs = std::filesystem;

std::vector<std::string> core_files(const std::string &folder)
{
   std::vector<std::string> found;
   for (const fs::directory_entry &entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind("core", 0) == 0)
         found.push_back(entry.path().filename().string());
   return found;
}

TEST(ReliabilityStartup, ScreensUnlikeADesktopStillOpenTheWindowAndEndCleanly)
{
   struct screen_case {
      const char *name;
      int width, height, depth;
   };
   const screen_case cases[] = {
      {"640 x 480, smaller than the window", 640, 480, 24},
      {"640 x 480 at 8 bits (a colour map)", 640, 480, 8},
      {"1024 x 768 at 15 bits", 1024, 768, 15},
      {"1024 x 768 at 16 bits", 1024, 768, 16},
   };
   for (const screen_case &c : cases) {
      SCOPED_TRACE(c.name);
      harness::x_server::server_options display_options;
      display_options.width = c.width;
      display_options.height = c.height;
      display_options.depth = c.depth;
      display_options.set_display_env = false;
      harness::x_server server(display_options);

      harness::game_process::game_options options;
      options.env["DISPLAY"] = server.display();
      harness::game_process game(options);
      {
         harness::x_client x(server.display());
         ASSERT_TRUE(x.wait_for_window(20.0)) << "no 800 x 600 window; errors:\n"
                                              << game.stderr_text();
         EXPECT_TRUE(game.running());
         // Start-up puts the pointer in the window's middle, which every screen here shows,
         // so Escape reaches the menu, which then ends the program.
         ASSERT_TRUE(x.wait_for_pointer(400, 300, 10.0)) << "pointer at " << x.pointer();
         x.wait_for_pointer_still(0.2, 5.0);
         x.key_down(XK_Escape);
         const std::optional<harness::exit_status> status = game.wait(10.0);
         x.key_up(XK_Escape);
         ASSERT_TRUE(status.has_value()) << "still running 10 s after Escape went down";
         EXPECT_EQ(status->describe(), "exit code 0");
      }
      EXPECT_EQ(harness::game_lines(game.stderr_text()), std::vector<std::string>{});
      EXPECT_EQ(core_files(GAME_DIR), std::vector<std::string>{});
   }
}

}  // namespace
