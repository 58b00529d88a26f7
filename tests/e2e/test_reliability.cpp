// The built game under hostile input: a flooded key buffer during a level and during the
// jingle, the left button held across the menu and into play, Escape tapped faster than the
// library samples it, the pointer taken outside the window; and the window manager's close
// request sent to the window.
#include <X11/keysym.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game_driver.h"
#include "harness.h"

// After gtest: Xlib #defines names (None, Bool, ...) that gtest's headers use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

STEADYHAND_TEST_SERVERS(harness::WithSound::yes);

namespace {

using harness::MenuButton;

// Letter keys tapped one after another, each held as a player's finger holds it.
void tap_letters(harness::XClient &x, int count)
{
   for (int i = 0; i < count; ++i)
      x.tap_key(XK_a + i % 26);
}

::testing::AssertionResult started_on_level_one(harness::GameDriver &game)
{
   if (::testing::AssertionResult menu = game.wait_for_menu(); !menu)
      return menu;
   if (::testing::AssertionResult clicked = game.click(MenuButton::start); !clicked)
      return clicked;
   return game.wait_for_level(1);
}

TEST(Reliability, KeysFloodedDuringALevelWaitForTheGameOverScreens)
{
   harness::GameDriver game;
   ASSERT_TRUE(started_on_level_one(game));

   tap_letters(game.x(), 200);
   EXPECT_TRUE(game.still_shows(harness::level_screen(1), "level1_after_flood"));
   ASSERT_TRUE(game.process().running());

   // Each game-over screen takes the oldest waiting key at once, so play resumes untouched.
   for (int failure = 1; failure <= 3; ++failure) {
      SCOPED_TRACE("failure " + std::to_string(failure) + " with keys waiting");
      ASSERT_TRUE(game.fail_level(1));
      ASSERT_TRUE(game.wait_for_level(1));
   }
   ASSERT_TRUE(game.play_level(1));
   EXPECT_TRUE(game.wait_for_level(2));
}

TEST(Reliability, KeysTappedDuringTheJingleLeaveTheNextLevelAsUsual)
{
   harness::GameDriver game;
   ASSERT_TRUE(started_on_level_one(game));
   ASSERT_TRUE(game.play_level(1));
   ASSERT_TRUE(game.wait_for_screen(harness::banner_screen(1), "banner1", 2.0));

   tap_letters(game.x(), 8);
   ASSERT_TRUE(game.wait_for_level(2));
   // Those keys wait in the buffer: the next game-over screen passes at once.
   ASSERT_TRUE(game.fail_level(2));
   ASSERT_TRUE(game.wait_for_level(1));
   ASSERT_TRUE(game.play_level(1));
   EXPECT_TRUE(game.wait_for_level(2));
}

TEST(Reliability, LeftButtonHeldAcrossTheMenuAndIntoPlay)
{
   harness::GameDriver game;
   ASSERT_TRUE(game.wait_for_menu());
   // Pressed between the Start and Help buttons, and never let go.
   game.x().button_down();

   // Each button the pointer enters counts as clicked while the button is down.
   game.steer_to(403, 368);
   ASSERT_TRUE(game.wait_for_screen(harness::help_screen(false), "help_opened_held"));
   game.steer_to(700, 560);
   // The menu is drawn anew only for a button under the pointer, so Help stays lit.
   ASSERT_TRUE(game.wait_for_screen(harness::menu_screen(MenuButton::help), "menu_after_back"));
   game.steer_to(403, 368);
   ASSERT_TRUE(game.wait_for_screen(harness::help_screen(false), "help_opened_again"));
   game.steer_to(700, 560);
   ASSERT_TRUE(game.wait_for_screen(harness::menu_screen(MenuButton::help), "menu_again"));
   game.steer_to(405, 255);
   ASSERT_TRUE(game.wait_for_level(1));

   // The level does not read the button.
   ASSERT_TRUE(game.play_level(1));
   ASSERT_TRUE(game.wait_for_screen(harness::banner_screen(1), "banner1_held", 2.0));
   ASSERT_TRUE(game.wait_for_level(2));
   game.x().button_up();
   ASSERT_TRUE(game.fail_level(2));
   EXPECT_TRUE(game.wait_for_screen(harness::game_over_screen(), "game_over"));
}

TEST(Reliability, EscapeTappedBackToBackOnALevelLeavesAConsistentGame)
{
   harness::GameDriver game;
   ASSERT_TRUE(started_on_level_one(game));

   // Shorter than one input batch each: the library may see any of them held or none.
   for (int i = 0; i < 20; ++i) {
      game.x().key_down(XK_Escape);
      game.x().key_up(XK_Escape);
   }
   // A tap seen held ends the run; its game-over screen takes a waiting Escape at once; one
   // seen held at the top of the play loop ends the program with status 0. Otherwise level 1
   // is played again from its start.
   const std::optional<harness::ExitStatus> ended = game.process().wait(2.0);
   std::printf("after 20 Escape taps the game %s\n", ended ? "ended" : "went on");
   if (ended) {
      EXPECT_EQ(ended->describe(), "exit code 0");
      return;
   }
   ASSERT_TRUE(game.wait_for_level(1));
   ASSERT_TRUE(game.play_level(1));
   EXPECT_TRUE(game.wait_for_level(2));
}

TEST(Reliability, PointerTakenOutsideTheWindowEndsTheLevelAndTheNextStartBringsItBack)
{
   harness::GameDriver game;
   ASSERT_TRUE(started_on_level_one(game));

   // Outside the window the library keeps the last position inside, the start point on the
   // path; the game takes leaving the window for leaving the path.
   game.x().move_screen(900, 700);
   EXPECT_TRUE(game.wait_for_screen(harness::game_over_screen(), "game_over_pointer_outside"));
   // Enter from outside the window: the level waits, shown, for the pointer to come in, then
   // puts it on the start point.
   game.x().focus();
   game.x().tap_key(XK_Return);
   ASSERT_TRUE(game.wait_for_screen(harness::level_screen(1), "level1_pointer_outside"));
   EXPECT_TRUE(game.still_shows(harness::level_screen(1), "level1_waiting", 0.5));
   game.x().move(100, 300);
   ASSERT_TRUE(game.wait_for_level(1));
   ASSERT_TRUE(game.play_level(1));
   EXPECT_TRUE(game.wait_for_level(2));
}

// --- the window manager's close request ---

// The window holding the WM_PROTOCOLS property: the game's window or one of its ancestors
// below the root.
Window protocols_window(Display *display, Window window, std::vector<std::string> *protocols)
{
   const Window root = DefaultRootWindow(display);
   while (window != root && window != 0) {
      Atom *atoms = nullptr;
      int count = 0;
      if (XGetWMProtocols(display, window, &atoms, &count) && count > 0) {
         for (int i = 0; i < count; ++i) {
            char *name = XGetAtomName(display, atoms[i]);
            protocols->push_back(name);
            XFree(name);
         }
         XFree(atoms);
         return window;
      }
      Window parent = 0, tree_root = 0;
      Window *children = nullptr;
      unsigned int child_count = 0;
      if (!XQueryTree(display, window, &tree_root, &parent, &children, &child_count))
         return 0;
      if (children)
         XFree(children);
      window = parent;
   }
   return 0;
}

// What a window manager sends when the player clicks the window's close button.
void send_close_request(Display *display, Window window)
{
   XEvent event{};
   event.xclient.type = ClientMessage;
   event.xclient.window = window;
   event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
   event.xclient.format = 32;
   event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
   event.xclient.data.l[1] = CurrentTime;
   XSendEvent(display, window, False, NoEventMask, &event);
   XSync(display, False);
}

TEST(Reliability, CloseRequestIsIgnoredAndTheGameGoesOn)
{
   harness::GameDriver game;
   ASSERT_TRUE(game.wait_for_menu());
   std::vector<std::string> protocols;
   const Window target = protocols_window(game.x().display(), game.x().window(), &protocols);
   ASSERT_NE(target, 0u) << "no window of the game's declares WM_PROTOCOLS";
   EXPECT_EQ(protocols, std::vector<std::string>{"WM_DELETE_WINDOW"});

   // The library takes the request, and with no close-button handler installed does nothing.
   send_close_request(game.x().display(), target);
   EXPECT_TRUE(game.still_shows(harness::menu_screen(MenuButton::none), "menu_after_close", 1.0));
   ASSERT_TRUE(game.process().running());
   ASSERT_TRUE(game.click(MenuButton::start));
   ASSERT_TRUE(game.wait_for_level(1));

   send_close_request(game.x().display(), target);
   EXPECT_TRUE(game.still_shows(harness::level_screen(1), "level1_after_close", 1.0));
   ASSERT_TRUE(game.process().running());
   ASSERT_TRUE(game.play_level(1));
   ASSERT_TRUE(game.wait_for_level(2));
   game.x().key_down(XK_Escape);
   EXPECT_TRUE(game.wait_for_clean_exit(5.0));
   game.x().key_up(XK_Escape);
}

}  // namespace
