// Answer times: how soon the window shows the game's answer to a hand's act while the game
// rests, from the moment the X server has the act: the pointer entering a menu button, a click
// on Help, and the pointer leaving the window on a level (which, like a key, makes no pointer
// report: only the library's pass over the X events wakes the game for it).
#include <X11/keysym.h>

#include <algorithm>
#include <stdexcept>

#include "benchmarks.h"
#include "layout.h"

namespace bench {

namespace {

const int acts = 15;
const double goal_ms = 10.0;

// A row of the window where `a` and `b` differ, the one nearest the middle.
int differing_row(const harness::picture &a, const harness::picture &b)
{
   for (int offset = 0; offset < a.height(); ++offset) {
      for (int row : {a.height() / 2 + offset, a.height() / 2 - offset}) {
         if (row >= 0 && row < a.height() &&
             a.crop(0, row, a.width(), 1) != b.crop(0, row, b.width(), 1))
            return row;
      }
   }
   throw std::runtime_error("the two screens are the same");
}

// Seconds from `since` until the window's row `row` is as in `expected`.
double seconds_until(harness::x_client &x, const harness::picture &expected, int row,
                     harness::steady_clock::time_point since, const char *what)
{
   const harness::picture want = expected.crop(0, row, expected.width(), 1);
   if (!harness::wait_until([&] { return x.grab_area(0, row, want.width(), 1) == want; }, 5.0,
                            0.0005))
      throw std::runtime_error(std::string("the game did not answer ") + what);
   return harness::seconds_between(since, harness::steady_clock::now());
}

void add_answer(report &out, const std::string &act, std::vector<double> seconds)
{
   std::sort(seconds.begin(), seconds.end());
   const double middle_ms = 1000 * median(seconds);
   out.rows.push_back({"Answer, " + act,
                       format("median %.1f ms, slowest %.1f ms (%zu acts)", middle_ms,
                              1000 * seconds.back(), seconds.size()),
                       format("median <= %.0f ms", goal_ms),
                       middle_ms <= goal_ms ? verdict::met : verdict::missed});
}

// The pointer jumps between the middles of Start and Help; each jump lights the other.
std::vector<double> button_lights(harness::game_driver &game)
{
   const harness::picture start_lit = harness::menu_screen(harness::menu_item::start);
   const harness::picture help_lit = harness::menu_screen(harness::menu_item::help);
   const int row = differing_row(start_lit, help_lit);
   if (!game.light(harness::menu_item::start))
      throw std::runtime_error("Start did not light");
   std::vector<double> seconds;
   for (int act = 0; act < acts; ++act) {
      const harness::menu_item to = act % 2 ? harness::menu_item::start : harness::menu_item::help;
      const screen_point middle = harness::middle_of(harness::button_layout(to).area);
      game.x().move(middle.x, middle.y);
      seconds.push_back(seconds_until(game.x(),
                                      to == harness::menu_item::start ? start_lit : help_lit, row,
                                      harness::steady_clock::now(), "a button entered"));
   }
   return seconds;
}

// With Help lit under the pointer, the button goes down; back on the menu, the pointer goes to
// Help again, where it is lit already.
std::vector<double> help_clicks(harness::game_driver &game)
{
   const harness::picture help_lit = harness::menu_screen(harness::menu_item::help);
   const harness::picture help = harness::help_screen(false);
   const int row = differing_row(help_lit, help);
   const screen_point middle =
      harness::middle_of(harness::button_layout(harness::menu_item::help).area);
   if (!game.light(harness::menu_item::help))
      throw std::runtime_error("Help did not light");
   std::vector<double> seconds;
   for (int act = 0; act < acts; ++act) {
      game.x().move(middle.x, middle.y);
      game.x().button_down();
      seconds.push_back(
         seconds_until(game.x(), help, row, harness::steady_clock::now(), "a click on Help"));
      game.x().button_up();
      if (!game.click_back() || !game.wait_for_screen(help_lit, "menu_help_lit"))
         throw std::runtime_error("the help screen did not go back to the menu");
   }
   return seconds;
}

// From the start point straight out past the window's bottom-right corner; the pointer's return
// and the game-over screen's key start the level again.
std::vector<double> window_leaves(harness::game_driver &game)
{
   harness::x_client &x = game.x();
   const harness::picture over = harness::game_over_screen();
   const int row = differing_row(harness::level_screen(1), over);
   const harness::driver_pace &pace = game.pace();
   std::vector<double> seconds;
   for (int act = 0; act < acts; ++act) {
      const harness::point origin = x.origin();
      x.move_screen(std::min(x.screen_width() - 1, origin.x + window_width + 20),
                    std::min(x.screen_height() - 1, origin.y + window_height + 20));
      seconds.push_back(
         seconds_until(x, over, row, harness::steady_clock::now(), "the pointer leaving"));
      // Keys go to the window under the pointer.
      x.move(window_width / 2, window_height / 2);
      x.key_down(XK_Return);
      harness::sleep_for(0.1);
      x.key_up(XK_Return);
      if (!game.wait_for_level(1) || !x.wait_for_pointer_still(pace.still_s, pace.screen_s))
         throw std::runtime_error("level 1 did not start again");
   }
   return seconds;
}

}  // namespace

void answer_times(report &out)
{
   harness::game_driver game;
   if (!game.wait_for_menu())
      throw std::runtime_error("the menu did not show");
   add_answer(out, "pointer into a menu button (lit)", button_lights(game));
   add_answer(out, "click on Help (help screen shown)", help_clicks(game));
   if (!game.click(harness::menu_item::start) || !game.wait_for_level(1))
      throw std::runtime_error("level 1 did not start");
   add_answer(out, "pointer out of the window on a level (game over shown)", window_leaves(game));
   game.escape_to_exit();
   out.notes.push_back(
      "Answer: from the X server having the act (XTest, synced) to the window showing the answer, "
      "read a row at a time every half millisecond; the game takes its X events as they arrive, "
      "where the library's input thread would take them up to 10 ms later.");
}

}  // namespace bench
