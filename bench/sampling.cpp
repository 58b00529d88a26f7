// Pointer sampling: the same bursts of pointer positions, each holding one short excursion onto
// a 1-pixel wall in a wide path, sent through XTest to the real game playing a fixture level and
// to a bare loop that only reads the pointer. The game shows its game-over screen when it samples
// the wall (the key that follows restarts the level); the bare loop writes a mark when it sees
// the excursion's position. Both get the same bursts in the same order and the same time to
// answer.
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>

#include "benchmarks.h"
#include "layout.h"

namespace bench {

namespace {

// The fixture level: a path column with one wall pixel on the start row, right of the start.
const int column_left = 200;
const int column_right = 599;
const int start_x = start_point.x;
const int start_y = start_point.y;
const int wall_x = start_x + 20;
// Wall in the fixture, black on the game-over screen.
const int probe_x = 100;
const int probe_y = 100;

// Every position of a burst is on the start row, so a pass that takes the column of one input
// batch and the row of the next still sees a position of the burst. Path positions are held for
// two input batches, which keeps each excursion apart from the bursts' other moves.
const double batch_s = 0.01;
const double path_hold_s = 2 * batch_s;
const int excursion_ms[] = {5, 10, 15, 20, 30};
const int bursts_per_length = 20;
const double answer_s = 0.25;
const int most_sent_again = 20;

uint32_t fixture_colour(int x, int y)
{
   if (x == wall_x && y == start_y)
      return wall_grey;
   return x >= column_left && x <= column_right ? path_green : wall_grey;
}

struct burst {
   int excursion_ms;
   // A pause before the burst, so that bursts fall at every phase of the library's input batches
   // rather than at one that the steady pace between bursts would repeat.
   double lead_s = 0;
   double held_s = 0;  // how long the wall position was held, as sent
   bool seen = false;
};

std::vector<burst> burst_plan()
{
   std::vector<burst> plan;
   for (int length : excursion_ms)
      for (int i = 0; i < bursts_per_length; ++i)
         plan.push_back({length});
   std::mt19937 random(20240611);
   for (size_t i = plan.size() - 1; i > 0; --i)
      std::swap(plan[i], plan[random() % (i + 1)]);
   for (burst &b : plan)
      b.lead_s = static_cast<double>(random() % 1000) / 1000 * batch_s;
   return plan;
}

// Sends the burst from wherever the pointer is on the start row; returns how long the wall
// position was held between the server's handling of the move onto it and of the move off it.
double send_burst(harness::x_client &x, harness::point origin, const burst &b)
{
   harness::sleep_for(b.lead_s);
   struct step {
      int x;
      double hold_s;
   };
   const step steps[] = {{410, path_hold_s},
                         {wall_x - 1, path_hold_s},
                         {wall_x, b.excursion_ms / 1000.0},
                         {wall_x + 1, path_hold_s},
                         {430, path_hold_s}};
   // Each hold counts from the moment the server has handled the move, so that a slow server
   // never shortens an excursion.
   harness::steady_clock::time_point on_wall{};
   double held = 0;
   for (const step &s : steps) {
      x.move_screen(origin.x + s.x, origin.y + start_y);
      const harness::steady_clock::time_point moved = harness::steady_clock::now();
      if (s.x == wall_x)
         on_wall = moved;
      else if (s.x == wall_x + 1)
         held = harness::seconds_between(on_wall, moved);
      std::this_thread::sleep_until(moved +
                                    std::chrono::duration_cast<harness::steady_clock::duration>(
                                       std::chrono::duration<double>(s.hold_s)));
   }
   return held;
}

// The pointer where a run begins, put there by the program, and still. Generous times: the
// machine may be busy with other work.
void wait_for_run(harness::x_client &x)
{
   if (!x.wait_for_pixel(probe_x, probe_y, wall_grey, 10.0))
      throw std::runtime_error("the fixture level is not on screen");
   if (!x.wait_for_pointer(start_x, start_y, 10.0) || !x.wait_for_pointer_still(0.05, 10.0))
      throw std::runtime_error("the pointer was not put on the fixture level's start");
}

// True when the program took the pointer back to the start after the burst's last move: the
// library's warp to the start can come that late on a busy machine, and the burst is sent again.
bool undone_by_warp(harness::x_client &x)
{
   return x.pointer() == harness::point{start_x, start_y};
}

void send_again(int &resent, size_t &burst_index)
{
   if (++resent > most_sent_again)
      throw std::runtime_error("the pointer keeps being taken back to the start");
   --burst_index;
}

int play_game(const std::string &folder, std::vector<burst> &plan)
{
   harness::game_driver driver(game_in(folder));
   harness::x_client &x = driver.x();
   harness::game_process &game = driver.process();
   if (!start_level_one(driver))
      throw std::runtime_error("the Start button did not start the fixture level");
   wait_for_run(x);
   const harness::point origin = x.origin();
   const auto restart = [&] {
      x.tap_key(XK_Return, 20);
      // A key lost on a busy machine leaves the game-over screen up: press again.
      for (int attempt = 0; attempt < 3 && !x.wait_for_pixel(probe_x, probe_y, wall_grey, 2.0);
           ++attempt)
         x.tap_key(XK_Return, 50);
      wait_for_run(x);
   };
   int resent = 0;
   for (size_t i = 0; i < plan.size(); ++i)
      try {
         // A game-over screen that came after the answer time still belongs to the last burst.
         if (i > 0 && x.pixel(probe_x, probe_y) == 0) {
            plan[i - 1].seen = true;
            restart();
         }
         plan[i].held_s = send_burst(x, origin, plan[i]);
         plan[i].seen = x.wait_for_pixel(probe_x, probe_y, 0, answer_s);
         if (plan[i].seen) {
            restart();
         } else if (undone_by_warp(x)) {
            send_again(resent, i);
         }
         if (!game.running())
            throw std::runtime_error("the game ended: " + game.stderr_text());
      } catch (const std::exception &e) {
         throw std::runtime_error(format("burst %zu of the game: %s", i + 1, e.what()));
      }
   if (x.pixel(probe_x, probe_y) == 0)
      plan.back().seen = true;
   return resent;
}

int read_bare(const std::string &fixture, std::vector<burst> &plan)
{
   harness::x_client x;
   harness::game_process reader(bare_program(
      "bench-bare-reader", {fixture, std::to_string(wall_x), std::to_string(start_y)}));
   wait_for_window(x, reader, 20.0);
   wait_for_run(x);
   const harness::point origin = x.origin();
   const auto marks = [&] {
      const std::string text = reader.stdout_text();
      return std::count(text.begin(), text.end(), '+');
   };
   int resent = 0;
   for (size_t i = 0; i < plan.size(); ++i) {
      const auto before = marks();
      plan[i].held_s = send_burst(x, origin, plan[i]);
      plan[i].seen = harness::wait_until([&] { return marks() > before; }, answer_s, 0.005);
      if (!plan[i].seen && undone_by_warp(x))
         send_again(resent, i);
   }
   x.key_down(XK_Escape);
   const auto status = reader.wait(5.0);
   x.key_up(XK_Escape);
   if (!status || !status->ok())
      throw std::runtime_error("the bare reader did not end cleanly on Escape");
   return resent;
}

struct tally {
   int seen = 0;
   int sent = 0;
   double held_s = 0;
};

}  // namespace

void pointer_sampling(report &out)
{
   const harness::game_folder folder;
   folder.replace(levels[0].image_file,
                  harness::bmp_24bit(window_width, window_height, fixture_colour));
   const std::string fixture = folder.path() + "/" + levels[0].image_file;

   std::vector<burst> game_plan = burst_plan();
   std::vector<burst> bare_plan = burst_plan();
   const int game_resent = play_game(folder.path(), game_plan);
   const int bare_resent = read_bare(fixture, bare_plan);

   const auto count = [](const std::vector<burst> &plan, std::map<int, tally> &by_length,
                         tally &all) {
      for (const burst &b : plan) {
         for (tally *t : {&by_length[b.excursion_ms], &all}) {
            t->seen += b.seen;
            ++t->sent;
            t->held_s += b.held_s;
         }
      }
   };
   std::map<int, tally> game_by_length, bare_by_length;
   tally game_all, bare_all;
   count(game_plan, game_by_length, game_all);
   count(bare_plan, bare_by_length, bare_all);
   const double game_fraction = static_cast<double>(game_all.seen) / game_all.sent;
   const double bare_fraction = static_cast<double>(bare_all.seen) / bare_all.sent;
   const double ratio = bare_fraction > 0 ? game_fraction / bare_fraction : 0;
   out.rows.push_back({"Pointer sampling, excursions seen: game / bare",
                       format("%.3f (%d/%d / %d/%d)", ratio, game_all.seen, game_all.sent,
                              bare_all.seen, bare_all.sent),
                       ">= 0.90", ratio >= 0.9 ? verdict::met : verdict::missed});
   out.notes.push_back(format("bursts sent again because a late warp to the start undid them: "
                              "game %d, bare loop %d",
                              game_resent, bare_resent));
   for (int length : excursion_ms) {
      const tally &g = game_by_length[length];
      const tally &b = bare_by_length[length];
      out.notes.push_back(
         format("excursion %2d ms (held %.1f / %.1f ms as sent): game saw %2d/%d, bare loop %2d/%d",
                length, g.held_s / g.sent * 1000, b.held_s / b.sent * 1000, g.seen, g.sent, b.seen,
                b.sent));
   }
}

}  // namespace bench
