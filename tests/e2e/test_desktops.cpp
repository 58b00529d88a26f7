// The built game under the window managers of real desktops, read back from the screen as the
// player sees it (a compositor paints it): every screen shown as drawn, the pointer put on the
// start point in the window's coordinates, the close button, and no way round a level outside
// its window or under another window.
#include <X11/keysym.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_driver.h"
#include "harness.h"
#include "window_manager.h"

// After gtest: Xlib #defines names (None, Bool, ...) that gtest's headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

using harness::menu_item;

// Start-up moves the pointer to the window's middle only from inside the window, where the
// window opens: the middle of the screen.
void centre_pointer()
{
   harness::x_client hand;
   hand.move_screen(hand.screen_width() / 2, hand.screen_height() / 2);
}

class Desktop : public ::testing::TestWithParam<harness::window_manager_kind> {
  protected:
   void SetUp() override
   {
      centre_pointer();
      const harness::window_manager_kind &kind = GetParam();
      if (kind.argv.empty())
         return;
      if (!harness::program_installed(kind.argv[0]))
         GTEST_SKIP() << kind.argv[0] << " is not installed (scripts/setup.sh deps installs it)";
      manager = std::make_unique<harness::window_manager>(kind);
   }
   void TearDown() override { manager.reset(); }

   std::unique_ptr<harness::window_manager> manager;
};

// The request a pager or a task bar sends for the window's close button; the window manager
// passes it on to the window as WM_DELETE_WINDOW.
void ask_window_manager_to_close(harness::x_client &x)
{
   Display *display = x.display();
   XEvent event{};
   event.xclient.type = ClientMessage;
   event.xclient.window = x.window();
   event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
   event.xclient.format = 32;
   event.xclient.data.l[0] = CurrentTime;
   event.xclient.data.l[1] = 2;  // from a pager: the player's own act
   XSendEvent(display, DefaultRootWindow(display), False,
              SubstructureRedirectMask | SubstructureNotifyMask, &event);
   XSync(display, False);
}

// The names in a window's WM_PROTOCOLS property.
std::vector<std::string> protocols_of(Display *display, Window window)
{
   std::vector<std::string> protocols;
   Atom *atoms = nullptr;
   int count = 0;
   if (XGetWMProtocols(display, window, &atoms, &count)) {
      for (int i = 0; i < count; ++i) {
         char *name = XGetAtomName(display, atoms[i]);
         protocols.push_back(name);
         XFree(name);
      }
      XFree(atoms);
   }
   return protocols;
}

// What a window manager passes on to the window when the player clicks its close button.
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

// The game's window that the window manager manages: the one holding WM_CLASS, the window
// found or one of its ancestors below the root.
Window managed_window(harness::x_client &x)
{
   Display *display = x.display();
   for (Window window = x.window(); window != 0 && window != DefaultRootWindow(display);) {
      XClassHint hint{};
      if (XGetClassHint(display, window, &hint)) {
         XFree(hint.res_name);
         XFree(hint.res_class);
         return window;
      }
      Window root = 0, parent = 0;
      Window *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display, window, &root, &parent, &children, &count))
         break;
      if (children)
         XFree(children);
      window = parent;
   }
   return 0;
}

// "instance.class" of WM_CLASS, empty when no window holds one.
std::string window_class(harness::x_client &x)
{
   XClassHint hint{};
   const Window managed = managed_window(x);
   if (!managed || !XGetClassHint(x.display(), managed, &hint))
      return "";
   const std::string found = std::string(hint.res_name) + "." + hint.res_class;
   XFree(hint.res_name);
   XFree(hint.res_class);
   return found;
}

TEST_P(Desktop, EveryScreenIsSeenAsDrawnAndEveryLevelStartsOnItsStartPoint)
{
   harness::game_driver game;
   ASSERT_TRUE(game.wait_for_menu());
   EXPECT_EQ(window_class(game.x()), "steadyhand.steadyhand");

   ASSERT_TRUE(game.click(menu_item::help));
   ASSERT_TRUE(game.wait_for_screen(harness::help_screen(false), "help"));
   ASSERT_TRUE(game.click_back());
   ASSERT_TRUE(game.wait_for_screen(harness::menu_screen(menu_item::help), "menu_after_help"));

   ASSERT_TRUE(game.click(menu_item::start));
   ASSERT_TRUE(game.wait_for_level(1));
   ASSERT_TRUE(game.play_level(1));
   ASSERT_TRUE(game.wait_for_screen(harness::banner_screen(1), "banner1", 2.0));
   ASSERT_TRUE(game.wait_for_level(2));
   ASSERT_TRUE(game.lose_level(2));
   game.x().tap_key(XK_Return);
   ASSERT_TRUE(game.wait_for_level(1));

   EXPECT_TRUE(game.escape_to_exit(5.0));
}

// A window of the test's own laid over the game's, as another program's window would be.
class covering_window {
  public:
   covering_window(harness::x_client &x, int left, int top, int width, int height)
       : display_(x.display())
   {
      const harness::point origin = x.origin();
      window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), origin.x + left,
                                    origin.y + top, width, height, 0, 0, 0x808080);
      XSizeHints hints{};
      hints.flags = USPosition | PPosition;
      hints.x = origin.x + left;
      hints.y = origin.y + top;
      XSetWMNormalHints(display_, window_, &hints);
      XMapRaised(display_, window_);
      XSync(display_, False);
   }
   ~covering_window()
   {
      XDestroyWindow(display_, window_);
      XSync(display_, False);
   }
   covering_window(const covering_window &) = delete;
   covering_window &operator=(const covering_window &) = delete;

  private:
   Display *display_;
   Window window_;
};

// The value of `key` in the desktop entry's template, empty when it has none.
std::string desktop_entry_value(const std::string &key)
{
   std::ifstream entry(TEST_SOURCE_DIR "/../packaging/steadyhand.desktop.in");
   std::string line;
   while (std::getline(entry, line))
      if (line.rfind(key + "=", 0) == 0)
         return line.substr(key.size() + 1);
   return "";
}

// A depth-24 or depth-1 pixmap's pixels, as XGetImage hands them.
std::vector<unsigned long> pixmap_pixels(Display *display, Pixmap pixmap, int *width, int *height)
{
   Window root = 0;
   int x = 0, y = 0;
   unsigned int w = 0, h = 0, border = 0, depth = 0;
   if (!XGetGeometry(display, pixmap, &root, &x, &y, &w, &h, &border, &depth))
      return {};
   XImage *image = XGetImage(display, pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
   if (!image)
      return {};
   std::vector<unsigned long> pixels;
   for (unsigned int row = 0; row < h; ++row)
      for (unsigned int column = 0; column < w; ++column)
         pixels.push_back(XGetPixel(image, static_cast<int>(column), static_cast<int>(row)));
   XDestroyImage(image);
   *width = static_cast<int>(w);
   *height = static_cast<int>(h);
   return pixels;
}

// The window's close button, on the menu and on a level: the library takes the request and,
// with no close-button handler installed, does nothing. Under a window manager the request goes
// through it, as a task bar sends it; on the bare server it goes to the window as a window
// manager passes it on.
TEST_P(Desktop, CloseRequestIsIgnoredAndTheGameGoesOn)
{
   harness::game_driver game;
   ASSERT_TRUE(game.wait_for_menu());
   Display *display = game.x().display();
   // The library declares its protocols on the window it names for the window manager.
   const Window target = managed_window(game.x());
   ASSERT_NE(target, 0u) << "no window of the game's has a class";
   EXPECT_EQ(protocols_of(display, target), std::vector<std::string>{"WM_DELETE_WINDOW"});
   const auto ask_to_close = [&] {
      if (manager)
         ask_window_manager_to_close(game.x());
      else
         send_close_request(display, target);
   };

   ask_to_close();
   EXPECT_TRUE(game.still_shows(harness::menu_screen(menu_item::none), "menu_after_close", 1.0));
   ASSERT_TRUE(game.process().running());
   ASSERT_TRUE(game.click(menu_item::start));
   ASSERT_TRUE(game.wait_for_level(1));

   ask_to_close();
   EXPECT_TRUE(game.still_shows(harness::level_screen(1), "level1_after_close", 1.0));
   ASSERT_TRUE(game.process().running());
   ASSERT_TRUE(game.play_level(1));
   ASSERT_TRUE(game.wait_for_level(2));
   game.x().key_down(XK_Escape);
   EXPECT_TRUE(game.wait_for_clean_exit(5.0));
   game.x().key_up(XK_Escape);
}

TEST(WindowIdentity, ClassMatchesTheDesktopEntryAndTheIconIsTheGames)
{
   centre_pointer();
   harness::game_driver game;
   ASSERT_TRUE(game.wait_for_menu());
   // Instance and class are the game's own: desktops match window rules on either.
   EXPECT_EQ(window_class(game.x()), "steadyhand.steadyhand");
   EXPECT_EQ(desktop_entry_value("StartupWMClass"), "steadyhand")
      << "the desktop entry's StartupWMClass against the window's class";

   Display *display = game.x().display();
   XWMHints *hints = XGetWMHints(display, managed_window(game.x()));
   ASSERT_NE(hints, nullptr) << "the window has no WM_HINTS";
   const bool has_icon = (hints->flags & IconPixmapHint) && (hints->flags & IconMaskHint);
   const Pixmap icon = hints->icon_pixmap;
   const Pixmap mask = hints->icon_mask;
   XFree(hints);
   ASSERT_TRUE(has_icon) << "WM_HINTS holds no icon with its mask";
   int width = 0, height = 0, mask_width = 0, mask_height = 0;
   const std::vector<unsigned long> colours = pixmap_pixels(display, icon, &width, &height);
   const std::vector<unsigned long> opaque =
      pixmap_pixels(display, mask, &mask_width, &mask_height);
   ASSERT_EQ(width, 48);
   ASSERT_EQ(height, 48);
   ASSERT_EQ(mask_width, 48);
   ASSERT_EQ(mask_height, 48);

   // The desktop icon of the same size, drawn from the same drawing; the window icon keeps a
   // pixel opaque from half coverage up.
   const std::string png = GAME_DIR "/../icons/hicolor/48x48/apps/steadyhand.png";
   cairo_surface_t *drawn = cairo_image_surface_create_from_png(png.c_str());
   ASSERT_EQ(cairo_surface_status(drawn), CAIRO_STATUS_SUCCESS) << png;
   const unsigned char *data = cairo_image_surface_get_data(drawn);
   const int stride = cairo_image_surface_get_stride(drawn);
   harness::picture expected(48, 48), shown(48, 48);
   int differing_mask = 0;
   for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 48; ++x) {
         const uint32_t argb = reinterpret_cast<const uint32_t *>(data + y * stride)[x];
         const uint32_t alpha = argb >> 24;
         const bool expected_opaque = alpha >= 128;
         const size_t at = static_cast<size_t>(y) * 48 + x;
         differing_mask += expected_opaque != (opaque[at] != 0);
         const auto straight = [alpha](uint32_t channel) {
            return alpha == 0 ? 0 : std::min<uint32_t>(255, (channel * 255 + alpha / 2) / alpha);
         };
         expected.set(x, y,
                      expected_opaque ? straight((argb >> 16) & 255) << 16 |
                                           straight((argb >> 8) & 255) << 8 | straight(argb & 255)
                                      : 0);
         shown.set(x, y, opaque[at] ? static_cast<uint32_t>(colours[at] & 0xFFFFFF) : 0);
      }
   }
   cairo_surface_destroy(drawn);
   EXPECT_EQ(differing_mask, 0) << "pixels see-through in one icon and opaque in the other";
   // The PNG's straight colours are rounded once more on the way through the file.
   EXPECT_TRUE(harness::same_picture(shown, expected, harness::current_test_name(), 2));
}

struct way_out {
   const char *name;
   // `managed`: a window manager runs.
   std::function<void(harness::game_driver &, bool managed)> leave;
};

const way_out ways_out[] = {
   {"the pointer leaves through the bottom edge and stays out",
    [](harness::game_driver &game, bool) { game.x().move(start_point.x, window_height + 40); }},
   // Two quick 15 px moves down from the start pad, round the window outside, and in through
   // the top edge at the finish band: the way a level used to be finished without its path.
   {"two quick moves out, round outside and in through the finish band",
    [](harness::game_driver &game, bool) {
       game.x().move(start_point.x, start_point.y + 15);
       game.x().move(start_point.x, window_height);
       harness::sleep_for(0.05);
       game.x().move(window_width + 20, window_height + 20);
       harness::sleep_for(0.05);
       game.x().move(window_width + 20, -10);
       harness::sleep_for(0.05);
       game.x().move(start_point.x, -10);
       harness::sleep_for(0.05);
       game.x().move(start_point.x, finish_row / 2);
    }},
   {"another window dropped over the game under the pointer",
    [](harness::game_driver &game, bool) {
       const covering_window cover(game.x(), 300, 500, 200, 100);
       harness::sleep_for(0.3);
    }},
   // Minimised through the window manager (unmapped, as one would, on the bare server), then
   // brought back to show what the game shows.
   {"the game minimised and brought back",
    [](harness::game_driver &game, bool managed) {
       Display *display = game.x().display();
       const Window window = managed_window(game.x());
       if (managed)
          XIconifyWindow(display, window, DefaultScreen(display));
       else
          XUnmapWindow(display, window);
       XSync(display, False);
       harness::wait_until([&] { return !game.x().window_viewable(); }, 3.0);
       harness::sleep_for(0.3);
       XMapRaised(display, window);
       XSync(display, False);
       harness::wait_until([&] { return game.x().window_viewable(); }, 3.0);
    }},
};

TEST_P(Desktop, LeavingTheWindowMidLevelIsLeavingThePath)
{
   for (const way_out &way : ways_out) {
      SCOPED_TRACE(way.name);
      centre_pointer();
      harness::game_driver game;
      ASSERT_TRUE(game.wait_for_menu());
      ASSERT_TRUE(game.click(menu_item::start));
      ASSERT_TRUE(game.wait_for_level(1));
      way.leave(game, !GetParam().argv.empty());
      ASSERT_TRUE(game.wait_for_screen(harness::game_over_screen(), "game_over", 3.0));

      // Enter, wherever the pointer is: a level started with the pointer outside waits for it
      // to come in, then puts it on the start point and shows the level again.
      game.x().focus();
      game.x().tap_key(XK_Return);
      ASSERT_TRUE(game.wait_for_screen(harness::level_screen(1), "level1_again"));
      const harness::point at = game.x().pointer();
      if (at.x < 0 || at.y < 0 || at.x >= window_width || at.y >= window_height)
         game.x().move(100, 300);
      EXPECT_TRUE(game.wait_for_level(1));
   }
}

// The bare X server first, as the other end-to-end tests run the game.
std::vector<harness::window_manager_kind> desktops()
{
   std::vector<harness::window_manager_kind> kinds = {{"no_window_manager", {}, {}, false}};
   const std::vector<harness::window_manager_kind> &managers = harness::desktop_window_managers();
   kinds.insert(kinds.end(), managers.begin(), managers.end());
   return kinds;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, Desktop, ::testing::ValuesIn(desktops()),
                         [](const ::testing::TestParamInfo<harness::window_manager_kind> &info) {
                            return info.param.name;
                         });

}  // namespace
