// The game driver: screens composed from the game's files, and the player's moves on them.
#include "game_driver.h"

#include <X11/keysym.h>
#include <allegro.h>

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "level_route.h"
#include "tool_allegro.h"
#include "wayland_session.h"

namespace harness {

namespace {

// Left of every button on the menu and the help screen.
const int margin_x = 100;

// Written as 0xRRGGBB, the order in which draw_text also takes its colours.
const uint32_t mask_pink = 0xFF00FF;

// Screens, routes and the banner's red look their level up here, so a number out of range throws
// before numbered_level is asked.
const level_entry &level_of(int level)
{
   if (level < 1 || level > level_count)
      throw std::invalid_argument("levels are numbered 1 to " + std::to_string(level_count));
   return numbered_level(level);
}

// Where the game writes `text` centred across the window at `row`.
screen_box centred_text(const std::string &text, int row)
{
   return centred_text_box(static_cast<int>(text.size()), row);
}

void draw_centred(picture &onto, const std::string &text, int row, uint32_t fg, uint32_t bg)
{
   // Only the left edge of the centred box is used; the width drawn comes from the text itself.
   draw_text(onto, text, centred_text(text, row).left, row, fg, bg);
}

}  // namespace

const menu_button &button_layout(button_action button)
{
   // The reference returned is to the table's own entry, not to a copy, so callers may hold on to
   // it as long as the table lives.
   for (const menu_button &place : menu_buttons)
      if (place.action == button)
         return place;
   throw std::invalid_argument("no menu button has that action");
}

screen_point middle_of(const screen_box &box)
{
   // The halves round down: edges 10 and 15 give 12, which still lies inside the box.
   return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

const char *button_name(button_action button)
{
   return button_layout(button).label;
}

std::string game_files::path(const std::string &file) const
{
   // Checked first because the fallback at the end takes folders.back(), which an empty list does
   // not have.
   if (folders.empty())
      throw std::invalid_argument("no folder to find " + file + " in");
   for (const std::string &folder : folders) {
      struct stat found;
      // The order of the folders decides: a file in an earlier folder hides one of the same name
      // in a later one.
      if (stat((folder + "/" + file).c_str(), &found) == 0)
         return folder + "/" + file;
   }
   // A path comes back even when no folder holds the file, so getting one is no promise that it
   // exists.
   return folders.back() + "/" + file;
}

game_files built_files()
{
   return {{GAME_DIR}};
}

game_process::game_options game_in(const std::string &folder)
{
   game_process::game_options options;
   options.executable = folder + "/steadyhand";
   options.working_dir = folder;
   return options;
}

game_process::game_options under_valgrind(const std::string &log_path,
                                          game_process::game_options game)
{
   // The options and the game's program go in front of the game's own arguments, as valgrind
   // expects: program "g" with argument "x" becomes valgrind, its options, "g", "x". The
   // executable is read here, so this has to come before it is overwritten below.
   game.args.insert(game.args.begin(),
                    {"--error-exitcode=" + std::to_string(valgrind_error_status),
                     "--leak-check=full", "--num-callers=40",
                     "--suppressions=" TEST_SOURCE_DIR "/valgrind/steadyhand.supp",
                     "--log-file=" + log_path, game.executable});
   game.executable = "valgrind";
   return game;
}

picture game_picture(const std::string &file, const game_files &files)
{
   // Loading through the library takes a good part of a second per picture, and the same few
   // pictures make up every screen. A copy of the game's folder may replace a file under the
   // same path, so the file's identity is part of the key.
   static std::mutex loading;
   static std::map<std::string, picture> loaded;
   // The folder search runs on each call, so a file that appears later in an earlier folder is
   // picked up.
   const std::string path = files.path(file);
   // Zeroed, so that a failed stat gives a key of zeros instead of stray values; the load below is
   // then still tried.
   struct stat found {};
   stat(path.c_str(), &found);
   // Inode and modification time to the nanosecond: a file replaced or rewritten under the same
   // path gets a new key and is loaded afresh, while the old entry stays in the map.
   const std::string key = path + "@" + std::to_string(found.st_ino) + "." +
                           std::to_string(found.st_mtim.tv_sec) + "." +
                           std::to_string(found.st_mtim.tv_nsec);
   // Held over the lookup, the load and the copy out, so two threads can neither change the map at
   // once nor load the same picture twice.
   const std::lock_guard<std::mutex> lock(loading);
   auto known = loaded.find(key);
   // The load runs before the entry is made, so one that throws leaves nothing in the map and the
   // next call tries again.
   if (known == loaded.end())
      known = loaded.emplace(key, picture::load(path)).first;
   // Handed out by value, since menu_screen and help_screen draw on what they get while the stored
   // picture must stay as loaded.
   return known->second;
}

void draw_masked(picture &onto, const picture &sprite, int x, int y)
{
   // Each pixel is checked against the target's edges, so a sprite that hangs over an edge, as the
   // pointer's may, loses only the part outside.
   for (int sy = 0; sy < sprite.height(); ++sy)
      for (int sx = 0; sx < sprite.width(); ++sx)
         if (sprite.at(sx, sy) != mask_pink && onto.contains(x + sx, y + sy))
            onto.set(x + sx, y + sy, sprite.at(sx, sy));
}

void draw_text(picture &onto, const std::string &text, int x, int y, uint32_t fg, uint32_t bg)
{
   if (!start_allegro())
      throw std::runtime_error(std::string("draw_text: cannot start Allegro: ") + allegro_error);
   // Splits 0xRRGGBB into its channels: 0xFF8010 gives 255, 128 and 16. The red is not masked, so
   // a colour must stay within 24 bits.
   const auto colour = [](uint32_t rgb) {
      return makecol32(rgb >> 16, (rgb >> 8) & 255, rgb & 255);
   };
   // Just as large as the text, and 32 bits deep to match the colours makecol32 packs.
   BITMAP *glyphs = create_bitmap_ex(32, text_length(font, text.c_str()), text_height(font));
   // With a background colour given, the library fills the glyph cells as well as the strokes,
   // which matters because a new bitmap's memory is not cleared.
   textout_ex(glyphs, font, text.c_str(), 0, 0, colour(fg), colour(bg));
   const picture drawn = picture::from_bitmap(glyphs);
   destroy_bitmap(glyphs);
   for (int gy = 0; gy < drawn.height(); ++gy)
      for (int gx = 0; gx < drawn.width(); ++gx)
         if (onto.contains(x + gx, y + gy))
            onto.set(x + gx, y + gy, drawn.at(gx, gy));
}

picture menu_screen(std::optional<button_action> lit, const game_files &files)
{
   picture screen = game_picture(menu_picture, files);
   // The lit picture covers only its button, so it is laid over the unlit menu at the button's
   // sprite corner.
   if (lit) {
      const menu_button &place = button_layout(*lit);
      draw_masked(screen, game_picture(place.lit_file, files), place.sprite_corner.x,
                  place.sprite_corner.y);
   }
   return screen;
}

picture help_screen(bool back_lit, const game_files &files)
{
   picture screen = game_picture(help_picture, files);
   if (back_lit)
      draw_masked(screen, game_picture(back_button.lit_file, files), back_button.sprite_corner.x,
                  back_button.sprite_corner.y);
   return screen;
}

picture labelled_level(picture image, int level)
{
   // `image` is the function's own copy, so the caller's picture stays without the label.
   draw_text(image, label_prefix + std::to_string(level), label_box.left, label_box.top, label_ink,
             notice_paper);
   return image;
}

picture under_banner(picture shown, int level)
{
   // Made unsigned before the shift, the red takes the bits above the lower sixteen: a red of 0x80
   // over a green and blue of 0x4020 would give 0x804020.
   const uint32_t red = static_cast<uint32_t>(level_of(level).banner_red);
   draw_centred(shown, banner_text, banner_row, red << 16 | banner_green_blue, banner_paper);
   return shown;
}

picture level_screen(int level, const game_files &files)
{
   return labelled_level(game_picture(level_of(level).image_file, files), level);
}

picture banner_screen(int level, const game_files &files)
{
   // The label goes on first and the banner over it, so the banner would win where the two met.
   return under_banner(level_screen(level, files), level);
}

picture game_over_screen()
{
   picture screen(window_width, window_height, 0x000000);
   draw_centred(screen, game_over_text, game_over_row, notice_ink, notice_paper);
   draw_centred(screen, try_again_text, try_again_row, notice_ink, notice_paper);
   return screen;
}

picture scary_screen(bool with_contact, const game_files &files)
{
   picture screen = game_picture(scary_picture, files);
   if (with_contact)
      draw_contact_line(screen);
   return screen;
}

void draw_contact_line(picture &onto)
{
   draw_centred(onto, contact_line, contact_row, notice_ink, notice_paper);
}

screen_box banner_area()
{
   const screen_box text = centred_text(banner_text, banner_row);
   // One glyph wider on either side and half a glyph above and below. With 8-pixel glyphs a text
   // box of 100 to 171 by 50 to 57 becomes 92 to 179 by 46 to 61.
   return {text.left - glyph_size, text.top - glyph_size / 2, text.right + glyph_size,
           text.bottom + glyph_size / 2};
}

pointer_sprite library_arrow()
{
   // draw_text may have started the library in this process already; that has to be undone before
   // the check below and the installation of its own.
   leave_displayless_allegro();
   if (system_driver)
      throw std::logic_error("library_arrow: Allegro is already installed in this process");
   if (allegro_init() != 0)
      throw std::runtime_error(std::string("library_arrow: allegro_init: ") + allegro_error);
   set_color_depth(32);
   // install_mouse returns the number of buttons, so zero is no failure and only a negative result
   // is. The library is taken down again before the throw, to keep the promise of leaving it not
   // installed.
   if (install_mouse() < 0) {
      allegro_exit();
      throw std::runtime_error("library_arrow: no mouse driver");
   }
   // Null asks the library for its own default arrow.
   set_mouse_sprite(nullptr);
   // The picture and its focus point are read before allegro_exit, which takes the mouse sprite
   // away with the rest of the library.
   pointer_sprite arrow{picture::from_bitmap(mouse_sprite), mouse_x_focus, mouse_y_focus};
   allegro_exit();
   return arrow;
}

driver_options on_wayland(wayland_session &desktop)
{
   driver_options options;
   options.pace = wayland_pace;
   // Only the address is kept, so the compositor's session must outlive the options and a driver
   // made from them.
   options.desktop = &desktop;
   options.pointer = pointer_start::output_corner;
   return options;
}

game_driver::game_driver() : game_driver(game_process::game_options{}) {}

game_driver::game_driver(game_process::game_options options, game_files files, driver_pace pace)
    : game_driver(driver_options{options, files, pace})
{
}

// Members are set up in the order the class declares them, and that order matters: ready_hand uses
// desktop_, display_lost_ and x_, and game_ comes after hand_ so that the pointer is in place
// before the program starts. Without folders of its own, the driver composes its screens from the
// game's working directory.
game_driver::game_driver(const driver_options &options)
    : files_(options.files.folders.empty() ? game_files{{options.game.working_dir}}
                                           : options.files),
      pace_(options.pace), desktop_(options.desktop), hand_(ready_hand(options)),
      game_(options.game)
{
}

std::unique_ptr<hand> game_driver::ready_hand(const driver_options &options)
{
   // The type needs its namespace here, because inside the class plain `hand` names the member
   // function.
   std::unique_ptr<harness::hand> made;
   if (desktop_) {
      // Set up before the hand is made, so that a connection lost from here on is reported in
      // display_lost_.
      outlive_display_loss(x_, display_lost_);
      made = compositor_hand(x_, *desktop_);
   } else {
      made = xtest_hand(x_);
   }
   switch (options.pointer) {
   case pointer_start::left_alone:
      break;
   case pointer_start::screen_middle:
      x_.move_screen(x_.screen_width() / 2, x_.screen_height() / 2);
      break;
   case pointer_start::output_corner:
      // A throw here leaves the constructor before game_ is made, so no game is started with a
      // wrong set of options.
      if (!desktop_)
         throw std::invalid_argument("the output's corner is a Wayland compositor's");
      // Coordinates count from zero, so the last pixel is one less than the width and the height.
      desktop_->pointer_to(output_width - 1, output_height - 1);
      x_.move_screen(output_width - 1, output_height - 1);
      break;
   }
   return made;
}

picture game_driver::grab()
{
   // Either way of reading may throw std::runtime_error when there is no window to read; the
   // callers catch it and decide what it means for them.
   return desktop_ ? grab_window(x_) : x_.grab();
}

::testing::AssertionResult game_driver::wait_for_menu()
{
   const ::testing::AssertionResult window = x_.wait_for_window(pace_.window_s);
   // Looked at before the window's own result, since a lost connection is the cause to report and
   // a missing window would only be its effect.
   if (display_lost_)
      return ::testing::AssertionFailure()
             << "the compositor dropped its Xwayland before the menu showed; " << ended_how();
   if (!window)
      return ::testing::AssertionFailure() << window.message() << "; " << ended_how();
   // Start-up moves the pointer to the window's middle, between the buttons, but the library
   // makes that move only if the pointer is in the window by then, which a window manager on a
   // busy machine may not yet have placed under it. The move goes out before the menu's first
   // frame on the game's one X connection: once the menu shows, it has been made or passed over.
   // The window's first pictures come late through a compositor: the menu is given as long as
   // the window.
   const ::testing::AssertionResult menu =
      wait_for_screen(menu_screen(std::nullopt, files_), "menu", pace_.window_s);
   if (display_lost_)
      return ::testing::AssertionFailure()
             << "the compositor dropped its Xwayland before the menu showed; " << ended_how();
   // The rest is waited for only once the menu shows, and its outcome does not change the result:
   // the menu's own check is what the caller gets.
   if (menu)
      x_.wait_for_pointer_still(pace_.still_s, pace_.screen_s);
   return menu;
}

::testing::AssertionResult game_driver::wait_for_screen(const picture &expected,
                                                        const std::string &what, double timeout_s)
{
   return wait_for_screen(expected, what, timeout_s,
                          desktop_ ? sprite_shown::either : sprite_shown::not_drawn);
}

::testing::AssertionResult game_driver::wait_for_screen(const picture &expected,
                                                        const std::string &what, double timeout_s,
                                                        sprite_shown sprite)
{
   if (timeout_s <= 0)
      timeout_s = pace_.screen_s;
   // The pointer's picture is fetched only where it may be needed; otherwise an empty one stands
   // in and is not drawn.
   const picture pointer =
      sprite == sprite_shown::not_drawn ? picture() : game_picture(pointer_picture, files_);
   // Kept outside the lambda, so that after a timeout the report can show what the last look saw.
   picture last, with_sprite;
   std::string unreadable;
   const auto shown = [&] {
      try {
         last = grab();
         // The plain picture counts unless the sprite is required; with `either`, a mismatch here
         // goes on to the comparison with the sprite drawn in.
         if (sprite != sprite_shown::drawn && last == expected)
            return true;
         if (sprite == sprite_shown::not_drawn)
            return false;
         // The pointer is read after the grab, so one still moving can make a single look fail;
         // the next look takes both anew.
         const point tip = x_.pointer();
         with_sprite = expected;
         draw_masked(with_sprite, pointer, tip.x, tip.y);
      } catch (const std::runtime_error &e) {
         unreadable = e.what();
         return false;
      }
      unreadable.clear();
      return last == with_sprite;
   };
   // Reading a window through Xwayland costs the compositor more than a grab costs Xvfb.
   if (wait_until(shown, timeout_s, desktop_ ? 0.1 : 0.02))
      return ::testing::AssertionSuccess();
   if (!unreadable.empty())
      return ::testing::AssertionFailure() << "expected " << what << ", got no window to read ("
                                           << unreadable << "); " << ended_how();
   // The running number keeps apart several checks of the same screen in one test: the first
   // failed wait for "menu" is saved under the test's name followed by ".1.menu".
   const std::string name =
      current_test_name() + "." + std::to_string(++screens_checked_) + "." + what;
   // For `either`, the differences listed are those from the picture without the sprite.
   return same_picture(last, sprite == sprite_shown::drawn ? with_sprite : expected, name)
          << "\n(" << what << ", waited " << timeout_s << " s)";
}

::testing::AssertionResult game_driver::still_shows(const picture &expected,
                                                    const std::string &what, double settle_s)
{
   // One look after the wait, not a series of them: the picture has to be right at the end of that
   // time.
   sleep_for(settle_s);
   picture shown;
   try {
      shown = grab();
   } catch (const std::runtime_error &) {
      return ::testing::AssertionFailure()
             << "the window went before " << what << "; " << ended_how();
   }
   const std::string name =
      current_test_name() + "." + std::to_string(++screens_checked_) + "." + what;
   return same_picture(shown, expected, name) << "\n(" << what << ")";
}

::testing::AssertionResult game_driver::steer_to(int x, int y)
{
   const point at = x_.pointer();
   // From (300, 200) to (400, 350) with the margin at 100, the legs end at (100, 200), (100, 350)
   // and (400, 350), so only one coordinate changes at a time.
   const point legs[] = {{margin_x, at.y}, {margin_x, y}, {x, y}};
   point from = at;
   for (const point &leg : legs) {
      // Each leg in an input batch of its own, so the library never merges two legs into one
      // diagonal jump.
      if (&leg != legs)
         sleep_for(pace_.leg_s);
      // Each leg starts where the last was meant to end, without asking the server; settle_on
      // below makes up for what was missed.
      hand_->travel(from, leg);
      from = leg;
   }
   return hand_->settle_on({x, y}, "steering to " + std::to_string(x) + ", " + std::to_string(y));
}

::testing::AssertionResult game_driver::light_at(screen_point middle, const picture &lit_screen,
                                                 const std::string &what)
{
   const ::testing::AssertionResult steered = steer_to(middle.x, middle.y);
   if (!steered)
      return steered;
   ::testing::AssertionResult lit = wait_for_screen(lit_screen, what);
   if (!lit) {
      // Finding the pointer can itself throw once the window is gone; caught here, it adds a note
      // and the failed screen check is still what gets reported.
      try {
         lit << "\n(the X server has the pointer at " << x_.pointer() << ", steered to "
             << point{middle.x, middle.y} << ")";
      } catch (const std::runtime_error &) {
         lit << "\n(the window went before the pointer could be found in it)";
      }
   }
   return lit;
}

::testing::AssertionResult game_driver::light(button_action button)
{
   // The button's label goes into the name, so Start's check is saved as "menu_Start_lit".
   return light_at(middle_of(button_layout(button).area), menu_screen(button, files_),
                   std::string("menu_") + button_name(button) + "_lit");
}

::testing::AssertionResult game_driver::click(button_action button)
{
   const ::testing::AssertionResult lit = light(button);
   if (lit)
      press_until_answered(menu_screen(button, files_));
   return lit;
}

::testing::AssertionResult game_driver::light_back()
{
   return light_at(middle_of(back_button.area), help_screen(true, files_), "help_back_lit");
}

::testing::AssertionResult game_driver::click_back()
{
   const ::testing::AssertionResult lit = light_back();
   if (lit)
      press_until_answered(help_screen(true, files_));
   return lit;
}

void game_driver::press_until_answered(const picture &shown)
{
   // A game that ended, a window no longer viewable, a changed picture and a failed grab each
   // count as an answer, so the button is not held on against a game that has gone.
   const auto answered = [&] {
      if (!game_.running() || !x_.window_viewable())
         return true;
      try {
         return grab() != shown;
      } catch (const std::runtime_error &) {
         return true;  // the window went between the two looks
      }
   };
   hand_->button(true);
   // The result is dropped on purpose of order: the button is released below whether or not an
   // answer came, and a press without effect shows in the caller's next wait.
   wait_until(answered, pace_.screen_s, 0.02);
   hand_->button(false);
}

::testing::AssertionResult game_driver::wait_for_level(int level)
{
   const ::testing::AssertionResult shown =
      wait_for_screen(level_screen(level, files_), "level" + std::to_string(level));
   if (!shown)
      return shown;
   // Asked only once the level shows, so that a pointer passing the start point under an earlier
   // screen does not count.
   const ::testing::AssertionResult on_start =
      x_.wait_for_pointer(start_point.x, start_point.y, pace_.screen_s);
   if (!on_start)
      return ::testing::AssertionFailure() << "level " << level << ": " << on_start.message();
   x_.wait_for_pointer_still(pace_.still_s, pace_.screen_s);
   return ::testing::AssertionSuccess();
}

::testing::AssertionResult game_driver::play_level(int level)
{
   // The route is worked out from the same file that level_screen composes its picture from, so a
   // test's own level in another folder is walked by its own path.
   const std::string path = files_.path(level_of(level).image_file);
   const std::vector<screen_point> route = level_file_route(path);
   if (route.empty())
      return ::testing::AssertionFailure()
             << "level " << level << " has no route to its finish in " << path;
   return hand_->walk(route, 0, route.size());
}

::testing::AssertionResult game_driver::fail_level(int level)
{
   const picture image = game_picture(level_of(level).image_file, files_);
   // The path's colour is taken from the level's image at the start point, not from a constant, so
   // levels may differ in it.
   const uint32_t path_colour = image.at(start_point.x, start_point.y);
   // The step comes before the colour check, so the pointer ends on the first pixel off the path.
   // With a start at 300 and path down to 290, it stops on 289. Column 0 is still tried.
   for (int x = start_point.x - 1; x >= 0; --x) {
      const ::testing::AssertionResult moved =
         hand_->step({x + 1, start_point.y}, {x, start_point.y});
      if (!moved)
         return moved;
      if (image.at(x, start_point.y) != path_colour)
         return ::testing::AssertionSuccess();
   }
   return ::testing::AssertionFailure()
          << "level " << level << " has no wall left of its start point on row " << start_point.y;
}

::testing::AssertionResult game_driver::lose_level(int level)
{
   const ::testing::AssertionResult failed = fail_level(level);
   if (!failed)
      return failed;
   return wait_for_screen(game_over_screen(), "game_over_level" + std::to_string(level));
}

::testing::AssertionResult game_driver::lose_and_go_on(int level)
{
   const ::testing::AssertionResult lost = lose_level(level);
   if (lost)
      go_on();
   return lost;
}

::testing::AssertionResult game_driver::finish_by_jump(int level)
{
   // Far enough into the band that the row the library reads lies in it.
   const point band = {start_point.x, finish_row - 8};
   const picture image = game_picture(level_of(level).image_file, files_);
   const uint32_t path_colour = image.at(start_point.x, start_point.y);
   // Looks at each row from the start point up to the band's, both included, before anything
   // moves: a wall in between fails the check with the pointer still at the start.
   for (int y = start_point.y; y >= band.y; --y)
      if (image.at(start_point.x, y) != path_colour)
         return ::testing::AssertionFailure()
                << "expected level " << level << "'s path straight up from its start point, got "
                << colour_name(image.at(start_point.x, y)) << " at (" << start_point.x << ", " << y
                << ")";
   hand_->move(band);
   return ::testing::AssertionSuccess();
}

void game_driver::go_on()
{
   x_.tap_key(XK_Return);
}

::testing::AssertionResult game_driver::escape_to_exit(double timeout_s)
{
   x_.key_down(XK_Escape);
   const ::testing::AssertionResult ended = wait_for_clean_exit(timeout_s);
   // Released whether or not the game ended, so that the key does not stay down on the server for
   // what follows.
   x_.key_up(XK_Escape);
   return ended;
}

std::string game_driver::ended_how()
{
   // A game on its way out gets up to a second to finish, so that the message can give its status
   // instead of saying it still runs.
   const std::optional<exit_status> status = game_.wait(1.0);
   return status ? "the game ended with " + status->describe() : "the game still runs";
}

::testing::AssertionResult game_driver::wait_for_clean_exit(double timeout_s)
{
   // With the game's own pace of 5 seconds a screen this allows 10, and with valgrind's 240 it
   // allows 480.
   if (timeout_s <= 0)
      timeout_s = 2 * pace_.screen_s;
   const std::optional<exit_status> status = game_.wait(timeout_s);
   if (!status)
      return ::testing::AssertionFailure() << "the game still runs after " << timeout_s << " s";
   if (!status->ok())
      return ::testing::AssertionFailure()
             << "the game ended with " << status->describe() << "; its errors:\n"
             << game_.stderr_text();
   return ::testing::AssertionSuccess();
}

}  // namespace harness
