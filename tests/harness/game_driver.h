// Driving the built game through its screens as a player would, and the pictures each screen
// should show, composed from the game's own picture files.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "game_process.h"
#include "hand.h"
#include "layout.h"
#include "picture.h"
#include "x_session.h"

namespace harness {

const char *button_name(button_action button);  // the button's label: "Start", "Help" or "Exit"
// Where the game puts the menu button of `button`; throws for the help screen's back.
const menu_button &button_layout(button_action button);
screen_point middle_of(const screen_box &box);
// Where start-up puts the pointer: between the buttons.
inline point window_middle()
{
   return {window_width / 2, window_height / 2};
}

// --- where the game's files are ---

// The folders the game reads its files from, the first that holds a file giving it: one folder
// for the build tree, a copy of it or an installed prefix's data; a pack's folder before the
// installed data, as the launcher lays a pack over the installed game.
struct game_files {
   std::vector<std::string> folders;
   // The file's path in the first folder that holds it (in the last when none does).
   std::string path(const std::string &file) const;
};
// The build tree's game folder.
game_files built_files();

// The game as found in `folder`, started there.
game_process::game_options game_in(const std::string &folder);
// `game` under valgrind's memcheck, its findings in `log_path`; memcheck's own status for its
// findings is valgrind_error_status.
const int valgrind_error_status = 99;
game_process::game_options under_valgrind(const std::string &log_path,
                                          game_process::game_options game = {});

// How long the driver waits for the game and how it spaces a steer's legs: the game's own pace,
// or memcheck's, which runs the game some 20 to 50 times slower, more on a busy machine.
struct driver_pace {
   double screen_s;  // for a screen, the pointer or the game's end
   double window_s;  // for the window to open
   double leg_s;     // between a steer's legs, each in an input batch of its own
   double still_s;   // how long the pointer must rest to count as still
};
const driver_pace game_pace{5.0, 10.0, 0.03, 0.1};
const driver_pace valgrind_pace{240.0, 240.0, 0.1, 0.5};
// A Wayland compositor maps the window and gives Xwayland its first pictures late, more so on a
// busy machine.
const driver_pace wayland_pace{5.0, 20.0, 0.03, 0.1};

// Where the hand puts the pointer before the game starts.
enum class pointer_start {
   left_alone,
   // The middle of the screen, where the window opens on a server of the test's own: start-up
   // moves the pointer to the window's middle only from inside the window.
   screen_middle,
   // The far corner of the compositor's output, outside wherever it places the window: a window
   // that opens under the pointer lights the button beneath it. Xwayland's own pointer, which
   // the game follows, is put there too: until the compositor gives it a position it stays in
   // the middle of the screen, which is on Start where KWin places the window, and under load
   // Start lit before the game's move to the window's middle could take it off.
   output_corner,
};

// Whether the game draws its pointer's sprite into the window, its tip on the pointer, as it
// does where the window system's pointer must stay hidden.
enum class sprite_shown { not_drawn, drawn, either };

class wayland_session;

struct driver_options {
   game_process::game_options game;
   game_files files;  // none: the folder the game starts in
   driver_pace pace = game_pace;
   // Whose input the hand is and how the window is read: none, the X server's (XTest, the
   // screen); a compositor, its own input and the window through its Xwayland.
   wayland_session *desktop = nullptr;
   pointer_start pointer = pointer_start::left_alone;
};
// The game on `desktop`, played with the compositor's own pointer.
driver_options on_wayland(wayland_session &desktop);

// --- what the screens should show ---

// A picture of the game's files, named as layout.h names it, e.g. menu_picture.
picture game_picture(const std::string &file, const game_files &files = built_files());
// Draws `sprite` onto `onto` with its corner at (x, y); its pink (255, 0, 255) pixels let the
// picture below show through.
void draw_masked(picture &onto, const picture &sprite, int x, int y);
// Writes `text` in the library's 8x8 font, each glyph cell `fg` on `bg`, from (x, y) rightwards.
void draw_text(picture &onto, const std::string &text, int x, int y, uint32_t fg, uint32_t bg);

// The menu with the button of `lit` lit, or none (std::nullopt).
picture menu_screen(std::optional<button_action> lit, const game_files &files = built_files());
picture help_screen(bool back_lit, const game_files &files = built_files());
// `image` as the game shows it as level `level`: "LEVEL n" written into the label box.
picture labelled_level(picture image, int level);
// Level `level`'s screen `shown` under the COMPLETED banner, whose red differs between levels.
picture under_banner(picture shown, int level);
// Level 1 to 4 of the game's own: its image with "LEVEL n" in its box.
picture level_screen(int level, const game_files &files = built_files());
picture banner_screen(int level, const game_files &files = built_files());
picture game_over_screen();
picture scary_screen(bool with_contact, const game_files &files = built_files());
// Writes the last screen's contact line onto `onto`, as the game writes it.
void draw_contact_line(picture &onto);
// The COMPLETED banner with a margin of the level around it.
screen_box banner_area();

// The pointer picture the library shows when the game has set none of its own, as the library
// itself makes it; the mask colour marks the see-through pixels.
struct pointer_sprite {
   picture image;
   int xhot = 0;
   int yhot = 0;
};
// Needs the X server and Allegro not installed in this process; leaves it not installed.
pointer_sprite library_arrow();

// --- the running game ---

// The game started from its folder, with the test's own view of its window. Start it from the
// test's main thread: the game dies with the thread that started it.
class game_driver {
  public:
   game_driver();
   // The game started with other options, e.g. game_in a copy of its folder, through the
   // launcher or under_valgrind; its screens composed from `files` (none: the folder it starts
   // in) and waited for at `pace`.
   explicit game_driver(game_process::game_options options, game_files files = {},
                        driver_pace pace = game_pace);
   explicit game_driver(const driver_options &options);

   x_client &x() { return x_; }
   harness::hand &hand() { return *hand_; }
   game_process &process() { return game_; }
   const game_files &files() const { return files_; }
   const driver_pace &pace() const { return pace_; }
   // The compositor dropped its Xwayland, and with it the game's window and this connection.
   bool display_lost() const { return display_lost_; }

   // The window open, the pointer where start-up left it, and the menu with nothing lit.
   ::testing::AssertionResult wait_for_menu();

   // Waits until the window shows exactly `expected`, for `timeout_s` or the pace's screen_s
   // (0), with the game's pointer sprite drawn in as `sprite` says (by default not on an X
   // server, either way on Wayland); on a timeout the last grab is saved beside the test's
   // output under `what`, and the message lists the differing pixels. A window the compositor
   // is still mapping cannot be read yet: that is "not shown yet" until the time is up.
   ::testing::AssertionResult wait_for_screen(const picture &expected, const std::string &what,
                                              double timeout_s = 0);
   ::testing::AssertionResult wait_for_screen(const picture &expected, const std::string &what,
                                              double timeout_s, sprite_shown sprite);
   // Waits `settle_s`, then checks that the window shows `expected`: for a change that must
   // not happen. A failure is saved as wait_for_screen's is.
   ::testing::AssertionResult still_shows(const picture &expected, const std::string &what,
                                          double settle_s = 0.25);

   // Moves the pointer to (x, y) a single axis at a time, through the left margin where no
   // button lies, each leg as the hand travels: the library takes a jump's column and row one
   // after the other, and a diagonal jump seen half made could land on a button on the way.
   // Then brings it onto (x, y), which a compositor's pointer may have missed.
   ::testing::AssertionResult steer_to(int x, int y);
   // Steers into the middle of a menu button and waits for its highlight.
   ::testing::AssertionResult light(button_action button);
   // Lights a menu button, then clicks it.
   ::testing::AssertionResult click(button_action button);
   // The same for the help screen's back button.
   ::testing::AssertionResult light_back();
   ::testing::AssertionResult click_back();

   // The level's screen shown and the pointer put on the start point by the game.
   ::testing::AssertionResult wait_for_level(int level);
   // Walks the level's route from the start into the finish band, one pixel at a time.
   ::testing::AssertionResult play_level(int level);
   // Walks left from the start point along the path until the first pixel of another colour.
   ::testing::AssertionResult fail_level(int level);
   // Fails the level and waits for the game-over screen.
   ::testing::AssertionResult lose_level(int level);
   // Loses the level, then answers the game-over screen with go_on.
   ::testing::AssertionResult lose_and_go_on(int level);
   // One jump of the row alone from the start point into the finish band, the column kept: for
   // a level whose path runs straight up from its start point, as a test's own level's does.
   ::testing::AssertionResult finish_by_jump(int level);
   // Taps Enter, as a player answers the game-over screen ("try again: ENTER") and the last
   // screen, either of which any key answers.
   void go_on();
   // Holds Escape until the game has ended, which must be with status 0: a tap could fall
   // between two of the game's looks at the keyboard.
   ::testing::AssertionResult escape_to_exit(double timeout_s = 0);

   // Waits for the program to end, for `timeout_s` or twice the pace's screen_s (0), and checks
   // that it ended with status 0.
   ::testing::AssertionResult wait_for_clean_exit(double timeout_s = 0);

  private:
   // Holds the left button down until the screen stops showing `shown` or the game ends, as a
   // player holds a button until the game answers. While the game copies a whole picture to the
   // screen on every pass, the library can take a short press together with its release and
   // never report the press.
   void press_until_answered(const picture &shown);
   // Steers to `middle` and waits for `lit_screen`, the screen with the button there lit; a
   // failure says where the X server has the pointer, which tells a lost move from one the game
   // did not take.
   ::testing::AssertionResult light_at(screen_point middle, const picture &lit_screen,
                                       const std::string &what);
   std::string ended_how();
   picture grab();
   // Makes the hand and puts the pointer where the game should find it, before it starts.
   std::unique_ptr<harness::hand> ready_hand(const driver_options &options);

   game_files files_;
   driver_pace pace_;
   wayland_session *desktop_;
   // Before the connection, which reports its loss here until it is gone.
   std::atomic<bool> display_lost_{false};
   x_client x_;
   std::unique_ptr<harness::hand> hand_;
   game_process game_;
   int screens_checked_ = 0;
};

}  // namespace harness
