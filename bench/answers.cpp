// Answer times: how soon the window shows the answer to a hand's act, from the moment the X
// server has the act, for the game and, side by side in the same X server, for a bare SDL2
// program waiting in SDL_WaitEvent: the pointer entering a menu button, a click on Help, a wall
// touched on a level, a key on the game-over screen and the pointer leaving the window on a
// level; at rest and with one core kept busy. Then, under KWin's Xwayland, how soon the game's
// own sprite stands where Xwayland has just put the pointer during a level.
#include <X11/keysym.h>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "bare_sdl.h"
#include "benchmarks.h"
#include "layout.h"
#include "wayland_session.h"

// After the harness's headers, which keep Xlib's macros out of theirs.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace bench {

namespace {

using harness::picture;
using harness::point;

// Rounds each contender plays, taking turns, and the acts of each kind in a round.
const int rounds = 3;
const int acts_per_round = 12;
const double goal_ms = 3.0;
const double goal_ratio = 1.25;
// How often the window is read while an answer is awaited: a fine grain, with time between the
// reads for the programs being measured.
const double poll_s = 0.00025;

enum class act { button_entered, help_clicked, wall_touched, key_on_over, window_left };
const act every_act[] = {act::button_entered, act::help_clicked, act::wall_touched,
                         act::key_on_over, act::window_left};

const char *act_name(act a)
{
   switch (a) {
   case act::button_entered:
      return "pointer into a menu button (lit)";
   case act::help_clicked:
      return "click on Help (help screen shown)";
   case act::wall_touched:
      return "wall touched on a level (game over shown)";
   case act::key_on_over:
      return "key on the game-over screen (level shown)";
   case act::window_left:
      return "pointer out of the window on a level (game over shown)";
   }
   return "?";
}

// Each kind of act's answer times, and how many acts of the kind went unanswered.
struct samples {
   std::map<act, std::vector<double>> seconds;
   std::map<act, int> unanswered;
};

// A row of the window where `a` and `b` differ, the one nearest the middle.
int differing_row(const picture &a, const picture &b)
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

// Seconds from `since` until the window's row where `before` and `after` differ is as in
// `after`, if it is so within 5 s.
std::optional<double> seconds_until(harness::x_client &x, const picture &before,
                                    const picture &after, harness::steady_clock::time_point since)
{
   const int row = differing_row(before, after);
   const picture want = after.crop(0, row, after.width(), 1);
   if (!harness::wait_until([&] { return x.grab_area(0, row, want.width(), 1) == want; }, 5.0,
                            poll_s))
      return std::nullopt;
   return harness::seconds_between(since, harness::steady_clock::now());
}

// The same for an act that must be answered.
double answer_seconds(harness::x_client &x, const picture &before, const picture &after,
                      harness::steady_clock::time_point since, const char *what)
{
   const std::optional<double> seconds = seconds_until(x, before, after, since);
   if (!seconds)
      throw std::runtime_error(std::string("no answer to ") + what);
   return *seconds;
}

// The game or the bare SDL2 program, running, with the screens it shows.
class contender {
  public:
   virtual ~contender() = default;
   virtual harness::x_client &x() = 0;
   virtual picture menu(std::optional<button_action> lit) const = 0;
   virtual picture help() const = 0;
   virtual picture level() const = 0;
   virtual picture over() const = 0;
   // A spot on the level's path, where the level leaves the pointer alone, and a wall pixel
   // one step from it.
   virtual point path_spot() const = 0;
   virtual point wall_spot() const = 0;
   // The button lit under the pointer.
   virtual void light(button_action button) = 0;
   // From the help screen back to the menu, with Help lit under the pointer.
   virtual void back_from_help() = 0;
   // From the menu into the level, ready for the hand.
   virtual void into_level() = 0;
   // After the key on the game-over screen: the level shown again and ready for the hand.
   virtual void level_again() = 0;
   virtual void quit() = 0;
};

class game_contender : public contender {
  public:
   game_contender()
   {
      if (!game_.wait_for_menu())
         throw std::runtime_error("the menu did not show");
      // Left from the start point along its row to the first pixel that is not the path's.
      const uint32_t path = level_.at(start_point.x, start_point.y);
      point at = {start_point.x, start_point.y};
      while (at.x > 0 && level_.at(at.x - 1, at.y) == path)
         --at.x;
      if (at.x == 0)
         throw std::runtime_error("no wall left of level 1's start point");
      path_spot_ = at;
      wall_spot_ = {at.x - 1, at.y};
   }
   harness::x_client &x() override { return game_.x(); }
   picture menu(std::optional<button_action> lit) const override
   {
      return harness::menu_screen(lit);
   }
   picture help() const override { return help_; }
   picture level() const override { return level_; }
   picture over() const override { return over_; }
   point path_spot() const override { return path_spot_; }
   point wall_spot() const override { return wall_spot_; }
   void light(button_action button) override
   {
      if (!game_.light(button))
         throw std::runtime_error(std::string(harness::button_name(button)) + " did not light");
   }
   void back_from_help() override
   {
      if (!game_.click_back())
         throw std::runtime_error("the help screen's back button did not answer a click");
      light(button_action::open_help);
   }
   void into_level() override
   {
      if (!game_.click(button_action::play))
         throw std::runtime_error("Start did not answer a click");
      level_again();
   }
   void level_again() override
   {
      const harness::driver_pace &pace = game_.pace();
      if (!game_.wait_for_level(1) || !x().wait_for_pointer_still(pace.still_s, pace.screen_s))
         throw std::runtime_error("level 1 did not start");
   }
   void quit() override
   {
      // The next program must not find this one's window before the X server takes it away.
      if (!game_.escape_to_exit() || !x().wait_for_window_gone(5.0))
         throw std::runtime_error("the game did not end cleanly on Escape");
   }

  private:
   harness::game_driver game_;
   const picture help_ = harness::help_screen(false);
   const picture level_ = harness::level_screen(1);
   const picture over_ = harness::game_over_screen();
   point path_spot_, wall_spot_;
};

picture filled(uint32_t colour)
{
   return picture(window_width, window_height, colour);
}

void paint(picture &onto, const screen_box &box, uint32_t colour)
{
   for (int y = box.top; y <= box.bottom; ++y)
      for (int x = box.left; x <= box.right; ++x)
         onto.set(x, y, colour);
}

class sdl_contender : public contender {
  public:
   sdl_contender() : program_(bare_program("bench-bare-sdl", {}))
   {
      wait_for_window(x_, program_, 10.0);
   }
   harness::x_client &x() override { return x_; }
   picture menu(std::optional<button_action> lit) const override
   {
      picture shown = filled(bare_sdl::menu_colour);
      if (lit)
         paint(shown, harness::button_layout(*lit).area, bare_sdl::lit_colour);
      return shown;
   }
   picture help() const override { return filled(bare_sdl::help_colour); }
   picture level() const override
   {
      picture shown = filled(bare_sdl::level_colour);
      paint(shown, bare_sdl::wall, bare_sdl::wall_colour);
      return shown;
   }
   picture over() const override { return filled(bare_sdl::over_colour); }
   point path_spot() const override
   {
      return {bare_sdl::wall.left - 1, (bare_sdl::wall.top + bare_sdl::wall.bottom) / 2};
   }
   point wall_spot() const override { return {bare_sdl::wall.left, path_spot().y}; }
   void light(button_action button) override
   {
      const screen_point middle = harness::middle_of(harness::button_layout(button).area);
      x_.move(middle.x, middle.y);
      shows(menu(button), "a lit button");
   }
   void back_from_help() override
   {
      x_.click();
      shows(menu(button_action::open_help), "the menu");
   }
   void into_level() override
   {
      light(button_action::play);
      x_.click();
      level_again();
   }
   void level_again() override { shows(level(), "the level"); }
   void quit() override
   {
      x_.tap_key(XK_Escape);
      const std::optional<harness::exit_status> status = program_.wait(5.0);
      if (!status || !status->ok() || !x_.wait_for_window_gone(5.0))
         throw std::runtime_error("the SDL2 program did not end cleanly on Escape");
      // With no window manager SDL2 gives its window the keyboard, to go nowhere once the window
      // has gone; keys go back to the window under the pointer, where the game looks for them.
      XSetInputFocus(x_.display(), PointerRoot, RevertToPointerRoot, CurrentTime);
      x_.sync();
   }

  private:
   void shows(const picture &expected, const char *what)
   {
      if (!x_.wait_for_picture(expected, 5.0))
         throw std::runtime_error(std::string("the SDL2 program did not show ") + what);
   }
   harness::game_process program_;
   harness::x_client x_;
};

// The pointer jumps between the middles of Start and Help; each jump lights the other.
void button_lights(contender &c, std::vector<double> &seconds)
{
   c.light(button_action::play);
   for (int i = 0; i < acts_per_round; ++i) {
      const button_action from = i % 2 ? button_action::open_help : button_action::play;
      const button_action to = i % 2 ? button_action::play : button_action::open_help;
      const screen_point middle = harness::middle_of(harness::button_layout(to).area);
      c.x().move(middle.x, middle.y);
      seconds.push_back(answer_seconds(c.x(), c.menu(from), c.menu(to),
                                       harness::steady_clock::now(), "a button entered"));
   }
}

// With Help lit under the pointer, the button goes down; back on the menu, Help is lit again.
void help_clicks(contender &c, std::vector<double> &seconds)
{
   c.light(button_action::open_help);
   for (int i = 0; i < acts_per_round; ++i) {
      c.x().button_down();
      seconds.push_back(answer_seconds(c.x(), c.menu(button_action::open_help), c.help(),
                                       harness::steady_clock::now(), "a click on Help"));
      c.x().button_up();
      c.back_from_help();
   }
}

// The key that answers the game-over screen, held as a hand holds it. A key that goes
// unanswered is counted, and the key pressed again, so that the acts go on.
void key_on_over(contender &c, samples &record)
{
   c.x().key_down(XK_Return);
   const std::optional<double> seconds =
      seconds_until(c.x(), c.over(), c.level(), harness::steady_clock::now());
   harness::sleep_for(0.1);
   c.x().key_up(XK_Return);
   if (seconds) {
      record.seconds[act::key_on_over].push_back(*seconds);
   } else {
      ++record.unanswered[act::key_on_over];
      c.x().tap_key(XK_Return);
   }
   c.level_again();
}

// On the level, in turn: a step from the path onto a wall, then the key; straight out past the
// window's bottom-right corner, back in (keys go to the window under the pointer), then the key.
void level_acts(contender &c, samples &record)
{
   harness::x_client &x = c.x();
   c.into_level();
   for (int i = 0; i < acts_per_round; ++i) {
      const point path = c.path_spot(), wall = c.wall_spot();
      x.move(path.x, path.y);
      x.move(wall.x, wall.y);
      record.seconds[act::wall_touched].push_back(
         answer_seconds(x, c.level(), c.over(), harness::steady_clock::now(), "a wall touched"));
      key_on_over(c, record);

      const point origin = x.origin();
      x.move_screen(std::min(x.screen_width() - 1, origin.x + window_width + 20),
                    std::min(x.screen_height() - 1, origin.y + window_height + 20));
      record.seconds[act::window_left].push_back(answer_seconds(
         x, c.level(), c.over(), harness::steady_clock::now(), "the pointer leaving"));
      x.move(window_width / 2, window_height / 2);
      key_on_over(c, record);
   }
}

void play_round(contender &c, samples &record)
{
   button_lights(c, record.seconds[act::button_entered]);
   help_clicks(c, record.seconds[act::help_clicked]);
   level_acts(c, record);
   c.quit();
}

struct spread {
   double median_ms, p90_ms, slowest_ms;
   size_t count;
};

spread spread_of(const std::vector<double> &seconds)
{
   return {1000 * median(seconds), 1000 * percentile(seconds, 0.9),
           1000 * *std::max_element(seconds.begin(), seconds.end()), seconds.size()};
}

std::string describe(const spread &s, int unanswered)
{
   const std::string figures =
      format("median %.2f, p90 %.2f, slowest %.2f ms", s.median_ms, s.p90_ms, s.slowest_ms);
   return unanswered ? figures + format(", %d not answered in 5 s", unanswered) : figures;
}

// Both contenders take turns, the one first in a round second in the next, so that a drift of
// the machine's load falls on both.
void side_by_side(report &out, const std::string &condition)
{
   samples game_record, sdl_record;
   for (int round = 0; round < rounds; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
         const bool game_turn = (round + turn) % 2 == 0;
         try {
            if (game_turn) {
               game_contender game;
               play_round(game, game_record);
            } else {
               sdl_contender sdl;
               play_round(sdl, sdl_record);
            }
         } catch (const std::exception &e) {
            throw std::runtime_error(std::string(game_turn ? "the game" : "the SDL2 program") +
                                     ", " + condition + ": " + e.what());
         }
      }
   }
   for (act a : every_act) {
      const spread game = spread_of(game_record.seconds[a]), sdl = spread_of(sdl_record.seconds[a]);
      const int game_missed = game_record.unanswered[a], sdl_missed = sdl_record.unanswered[a];
      const bool met =
         game_missed == 0 && game.p90_ms <= goal_ratio * sdl.p90_ms && game.p90_ms <= goal_ms;
      out.rows.push_back(
         {format("Answer %s, %s", condition.c_str(), act_name(a)),
          format("game %s; SDL2 %s (%zu acts each)", describe(game, game_missed).c_str(),
                 describe(sdl, sdl_missed).c_str(), game.count + game_missed),
          format("game p90 <= %.2f x SDL2's and <= %.0f ms", goal_ratio, goal_ms),
          met ? verdict::met : verdict::missed});
   }
}

// Under KWin's Xwayland: the game on level 1, the compositor's pointer walked along its route in
// steps of a few pixels; from Xwayland having each step (its pointer there, asked over and over)
// to the window showing the game's sprite with its tip there and nowhere else.
std::vector<double> sprite_moves()
{
   const int sprite_acts = 40;
   const size_t step = 4;
   const std::vector<screen_point> route =
      harness::level_file_route(built_game() + "/" + levels[0].image_file);
   if (route.size() < step * (sprite_acts + 1) + 1)
      throw std::runtime_error("level 1's route is too short for the sprite's moves");
   const picture sprite = harness::game_picture(pointer_picture);
   const picture level = harness::level_screen(1);

   harness::wayland_session desktop(harness::compositor_kind::kwin);
   // The compositor's own pointer brings the game from its menu into level 1, as in the tests.
   harness::game_driver game(harness::on_wayland(desktop));
   harness::x_client &x = game.x();
   if (!game.wait_for_menu())
      throw std::runtime_error("the game's menu did not show under KWin");
   if (!game.click(button_action::play))
      throw std::runtime_error("Start did not answer a click under KWin");
   if (!game.wait_for_level(1))
      throw std::runtime_error("level 1 did not put the pointer on its start point under KWin");

   // The first step is not timed: until the hand moves, the sprite may still stand where the
   // menu left the pointer.
   std::vector<double> seconds;
   for (int i = 0; i <= sprite_acts; ++i) {
      const screen_point from = route[step * i], to = route[step * (i + 1)];
      if (!game.process().running() || game.display_lost())
         throw std::runtime_error("the game or Xwayland ended during the sprite's moves");
      const screen_box box = {
         std::min(from.x, to.x), std::min(from.y, to.y),
         std::min(window_width - 1, std::max(from.x, to.x) + sprite.width()),
         std::min(window_height - 1, std::max(from.y, to.y) + sprite.height())};
      picture expected = level;
      harness::draw_masked(expected, sprite, to.x, to.y);
      const picture want =
         expected.crop(box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1);
      // Timed from the last look at Xwayland's pointer that did not see the step yet: Xwayland
      // had it no sooner, so no part of the answer is left out.
      auto had = harness::steady_clock::now();
      desktop.pointer_by(to.x - from.x, to.y - from.y);
      const auto took_step = [&] {
         if (x.pointer() == point{to.x, to.y})
            return true;
         had = harness::steady_clock::now();
         return false;
      };
      if (!harness::wait_until(took_step, 5.0, 0.0001))
         throw std::runtime_error("Xwayland did not take a step along the route");
      if (!harness::wait_until([&] { return harness::grab_window(x, box) == want; }, 5.0, poll_s))
         throw std::runtime_error("the sprite did not follow a step along the route");
      if (i > 0)
         seconds.push_back(harness::seconds_between(had, harness::steady_clock::now()));
   }
   return seconds;
}

}  // namespace

void answer_times(report &out)
{
   side_by_side(out, "at rest");
   {
      const std::vector<harness::child_process> spinner = harness::keep_cores_busy(1);
      side_by_side(out, "one core busy");
   }
   out.notes.push_back(format(
      "Answer: from the X server having the act (XTest, synced) to the window showing the "
      "answer, its row read every %.2f ms; %d acts of each kind, the game and the bare SDL2 "
      "program (bench/bare_sdl.cpp, SDL_WaitEvent) taking turns in %d rounds. One core busy: a "
      "spinning child process beside them.",
      1000 * poll_s, rounds * acts_per_round, rounds));
   const std::string sprite_row = "Answer under KWin's Xwayland, sprite at the pointer";
   try {
      const spread s = spread_of(sprite_moves());
      out.rows.push_back({sprite_row, format("%s (%zu moves)", describe(s, 0).c_str(), s.count),
                          format("p90 <= %.0f ms", goal_ms),
                          s.p90_ms <= goal_ms ? verdict::met : verdict::missed});
      out.notes.push_back(
         "Sprite: from the last look at Xwayland's pointer (asked every 0.1 ms) that did not see "
         "the compositor's move yet to the window, read through Xwayland every 0.25 ms, showing "
         "the sprite at the new place.");
   } catch (const harness::compositor_unavailable &e) {
      out.rows.push_back(
         {sprite_row, "did not run", format("p90 <= %.0f ms", goal_ms), verdict::missed});
      out.notes.push_back(std::string("Sprite: KWin cannot run here: ") + e.what());
   } catch (const std::exception &e) {
      out.rows.push_back(
         {sprite_row, "failed", format("p90 <= %.0f ms", goal_ms), verdict::missed});
      out.notes.push_back(std::string("Sprite: ") + e.what());
   }
}

}  // namespace bench
