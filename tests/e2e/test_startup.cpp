// Starting the real game: the window and the menu it opens to, the ways its Exit button ends it,
// and a start with no display and its message. Missing and broken pictures are the asset failure
// tests'.
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

// After gtest: Xlib #defines names (None, Bool, ...) that gtest's headers use.
#include <X11/Xlib.h>

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

// "<width>x<height>" for each viewable window at the top of the X server's window tree.
std::vector<std::string> viewable_windows(harness::x_client &x)
{
   std::vector<std::string> sizes;
   Window root = DefaultRootWindow(x.display());
   Window root_return, parent_return;
   Window *children = nullptr;
   unsigned int count = 0;
   if (!XQueryTree(x.display(), root, &root_return, &parent_return, &children, &count))
      return sizes;
   for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(x.display(), children[i], &attributes) &&
          attributes.map_state == IsViewable)
         sizes.push_back(std::to_string(attributes.width) + "x" +
                         std::to_string(attributes.height));
   }
   if (children)
      XFree(children);
   return sizes;
}

std::string joined(const std::vector<std::string> &arguments)
{
   std::string text;
   for (const std::string &argument : arguments)
      text += (text.empty() ? "" : " ") + argument;
   return text;
}

const std::string menu_file = std::string(GAME_DIR "/") + menu_picture;

TEST(Startup, OpensTheMenuInAWindowOfExactlyTheGamesSizeAndEndsByItsExitButton)
{
   const auto click_exit = [](harness::game_driver &game) {
      ASSERT_TRUE(game.click(button_action::quit));
   };
   struct start_case {
      const char *name;
      std::vector<std::string> args;
      std::map<std::string, std::string> env;
      std::function<void(harness::game_driver &)> leave;
   };
   const start_case cases[] = {
      {"plain", {}, {}, click_exit},
      {"with arguments", {"--help", "-x", "foo"}, {}, click_exit},
      {"no sound device", {}, {{"PULSE_SERVER", "unix:/nonexistent/pulse/native"}}, click_exit},
      // A click is the button being down while the pointer is over it, wherever it went down.
      {"pressed outside Exit, then entered with the button held",
       {},
       {},
       [](harness::game_driver &game) {
          const screen_point exit =
             harness::middle_of(harness::button_layout(button_action::quit).area);
          game.steer_to(150, exit.y);
          game.hand().button(true);
          harness::sleep_for(0.1);
          game.hand().move({exit.x, exit.y});
          game.process().wait(5.0);
          game.hand().button(false);
       }},
   };
   const harness::picture menu = harness::picture::load(menu_file);
   for (const start_case &c : cases) {
      SCOPED_TRACE(c.name);
      harness::game_process::game_options options;
      options.args = c.args;
      options.env = c.env;
      harness::game_driver game(options);
      harness::x_client &x = game.x();
      ASSERT_TRUE(x.wait_for_window(10))
         << "no " << window_width << "x" << window_height
         << " window; viewable windows: " << joined(viewable_windows(x));
      EXPECT_EQ(joined(viewable_windows(x)),
                std::to_string(window_width) + "x" + std::to_string(window_height));
      x.wait_for_pointer_still();
      x.move(20, 20);  // off the buttons, which light up under the pointer
      harness::picture shown;
      EXPECT_TRUE(x.wait_for_stable_screen(0.3, 5.0, &shown));
      EXPECT_TRUE(harness::same_picture(shown, menu, harness::current_test_name() + "." + c.name));

      c.leave(game);
      ASSERT_TRUE(game.wait_for_clean_exit());
      EXPECT_TRUE(game.x().wait_for_window_gone(2.0));
      EXPECT_EQ(joined(harness::game_lines(game.process().stderr_text())), "");
   }
}

// The window opens under wherever the pointer rested, and start-up moves the pointer to the
// window's middle. Where the window system told of the pointer before that move, on a button, the
// menu must not light that button, however late the library reads it: every core is kept busy.
TEST(Startup, MenuOpensWithNothingLitWhereverThePointerRested)
{
   const int tries = 4;
   const std::vector<harness::child_process> busy = harness::keep_cores_busy(harness::core_count());
   harness::x_client hand;
   for (const button_action button :
        {button_action::play, button_action::open_help, button_action::quit}) {
      const screen_point rest = harness::middle_of(harness::button_layout(button).area);
      for (int attempt = 1; attempt <= tries; ++attempt) {
         SCOPED_TRACE(std::string("resting on ") + harness::button_name(button) + ", try " +
                      std::to_string(attempt));
         // No window manager here: the window opens at the screen's top-left corner.
         hand.move_screen(rest.x, rest.y);
         harness::game_driver game;
         ASSERT_TRUE(game.wait_for_menu());
         ASSERT_EQ(game.x().origin(), (harness::point{0, 0})) << "the window opened elsewhere";
      }
   }
}

TEST(Startup, NoDisplayEndsWithStatus1NamingTheStep)
{
   struct display_case {
      const char *name;
      std::map<std::string, std::string> env;
      std::vector<std::string> unset_env;
   };
   const display_case cases[] = {
      {"DISPLAY unset", {}, {"DISPLAY"}},
      {"DISPLAY=:999, no server there", {{"DISPLAY", ":999"}}, {}},
   };
   for (const display_case &c : cases) {
      SCOPED_TRACE(c.name);
      harness::game_process::game_options options;
      options.env = c.env;
      options.unset_env = c.unset_env;
      harness::game_process game(options);
      const harness::exit_status status = game.wait_or_kill(10.0);
      EXPECT_EQ(status.describe(), "exit code 1");
      const std::vector<std::string> lines = harness::lines_of(game.stderr_text());
      ASSERT_EQ(lines.size(), 1u) << game.stderr_text();
      EXPECT_EQ(lines[0].rfind("steadyhand: cannot start the Allegro library: ", 0), 0u)
         << lines[0];
   }
}

}  // namespace
