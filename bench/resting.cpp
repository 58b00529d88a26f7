// What the game costs while it waits, and how many of the pointer's reports a run judges. CPU per
// screen: the game's and the X server's CPU time over 5 s on each screen, as a share of a core.
// Reports judged: a run in this process's own game window, while a hand walks level 1 along the
// inside of its bends at 1000 reports a second, at rest and with other processes keeping every
// core busy; of the moves the X server took, the share the run took from the queue.
#include <dirent.h>

#include <allegro.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "benchmarks.h"
#include "harness.h"
#include "input_queue.h"
#include "layout.h"
#include "levels.h"

namespace bench {

namespace {

using harness::inside_route;
using harness::level_file_route;
using harness::walk_route;

const double measure_s = 5.0;

long long thread_cpu_ns(const std::string &task)
{
   std::ifstream in(task + "/schedstat");
   long long spent = 0;
   in >> spent;
   return spent;
}

// Nanoseconds every thread of `pid` has spent on a CPU.
long long cpu_ns(pid_t pid)
{
   const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
   DIR *dir = opendir(tasks.c_str());
   if (!dir)
      throw std::runtime_error("no process " + std::to_string(pid));
   long long total = 0;
   while (const dirent *entry = readdir(dir)) {
      if (entry->d_name[0] == '.')
         continue;
      total += thread_cpu_ns(tasks + "/" + entry->d_name);
   }
   closedir(dir);
   return total;
}

struct cpu_share {
   double game;
   double main_thread;  // the screens' own loop, without the library's input and sound threads
   double x_server;
};

cpu_share share_over(pid_t game, pid_t x_server, const std::function<void()> &during)
{
   const std::string main_task = "/proc/" + std::to_string(game) + "/task/" + std::to_string(game);
   const long long game_before = cpu_ns(game);
   const long long main_before = thread_cpu_ns(main_task);
   const long long x_before = cpu_ns(x_server);
   const auto start = harness::steady_clock::now();
   during();
   const double wall = harness::seconds_between(start, harness::steady_clock::now());
   return {(cpu_ns(game) - game_before) / 1e9 / wall,
           (thread_cpu_ns(main_task) - main_before) / 1e9 / wall,
           (cpu_ns(x_server) - x_before) / 1e9 / wall};
}

void add_share(report &out, const std::string &screen, cpu_share share, double goal)
{
   const std::string figure =
      format("%.2f %% of a core (main thread %.2f %%, X server %.2f %%)", 100 * share.game,
             100 * share.main_thread, 100 * share.x_server);
   if (goal <= 0) {
      out.rows.push_back({"CPU, " + screen, figure, "-", verdict::reported});
      return;
   }
   out.rows.push_back({"CPU, " + screen, figure, format("<= %.0f %%", 100 * goal),
                       share.game <= goal ? verdict::met : verdict::missed});
}

// Back and forth along the first stretch of level 1's inside route, one pixel a report.
void move_on_path(harness::x_client &x, const std::vector<screen_point> &route, double seconds,
                  double report_every_s)
{
   const size_t stretch = std::min<size_t>(route.size(), 40);
   const auto start = harness::steady_clock::now();
   for (size_t i = 0; harness::seconds_between(start, harness::steady_clock::now()) < seconds;
        ++i) {
      const size_t lap = i % (2 * stretch - 2);
      const screen_point p = route[lap < stretch ? lap : 2 * stretch - 2 - lap];
      x.move(p.x, p.y);
      harness::sleep_for(report_every_s);
   }
}

std::vector<screen_point> level_one_inside_route()
{
   const std::vector<screen_point> route =
      level_file_route(built_game() + "/" + levels[0].image_file, [](BITMAP *image) {
         return inside_route(image, start_point, finish_row, label_box);
      });
   if (route.size() < 3)
      throw std::runtime_error("no route through level 1");
   return route;
}

// Each screen in turn, in one game. With `music`, the game plays its tunes through the sound
// server as a player hears them; the synth then mixes every 10 ms whether or not the game waits,
// so those figures are reported beside the goal, which is what the waiting costs.
void cpu_per_screen(report &out, pid_t x_server, bool music)
{
   const std::vector<screen_point> route = level_one_inside_route();
   harness::game_process::game_options options;
   harness::temp_folder home("steadyhand-bench-home");
   if (!music) {
      // ALSA's default names a card that is not there: the game finds no sound and plays on.
      std::ofstream(home.path() + "/.asoundrc") << "pcm.!default { type hw card 99 }\n"
                                                   "ctl.!default { type hw card 99 }\n";
      // Nor does it find the sound server: ALSA's pulse plugin looks in XDG_RUNTIME_DIR.
      options.env["HOME"] = home.path();
      options.env["XDG_RUNTIME_DIR"] = home.path();
      options.unset_env = {"PULSE_SERVER"};
   }
   harness::game_driver game(options);
   const pid_t pid = game.process().pid();
   const auto still = [] { harness::sleep_for(measure_s); };
   const std::string how = music ? ", music playing" : ", silent";
   const double still_goal = music ? 0 : 0.01;
   const double moving_goal = music ? 0 : 0.03;
   if (!game.wait_for_menu())
      throw std::runtime_error("the menu did not show");
   // The sound is looked for a moment after the menu shows; the figures are for the menu waiting.
   harness::sleep_for(1.0);
   add_share(out, "menu, pointer still" + how, share_over(pid, x_server, still), still_goal);
   if (!game.light(button_action::play))
      throw std::runtime_error("Start did not light");
   add_share(out, "menu, pointer still on a lit button" + how, share_over(pid, x_server, still),
             still_goal);
   if (!game.click(button_action::open_help))
      throw std::runtime_error("the help screen did not show");
   add_share(out, "help screen, pointer still" + how, share_over(pid, x_server, still), still_goal);
   if (!game.click_back() || !game.click(button_action::play) || !game.wait_for_level(1))
      throw std::runtime_error("level 1 did not start");
   add_share(out, "level, pointer still" + how, share_over(pid, x_server, still), still_goal);
   add_share(out, "level, pointer moving at 125 reports a second" + how,
             share_over(pid, x_server, [&] { move_on_path(game.x(), route, measure_s, 0.008); }),
             moving_goal);
   game.escape_to_exit();
}

// The library's own cost in a program that only shows the menu's picture and waits: the floor
// the game's figures stand on.
void bare_window_share(report &out, pid_t x_server)
{
   harness::game_process bare(
      bare_program("bench-bare-window", {built_game() + "/" + menu_picture}));
   harness::x_client x;
   wait_for_window(x, bare, 20.0);
   harness::sleep_for(1.0);
   add_share(out, "a bare Allegro window waiting for Escape",
             share_over(bare.pid(), x_server, [] { harness::sleep_for(measure_s); }), 0);
   bare.stop();
}

void reports_judged(report &out, bool busy)
{
   const std::vector<screen_point> route = level_one_inside_route();
   std::vector<harness::child_process> spinners =
      harness::keep_cores_busy(busy ? 4 * harness::core_count() : 0);
   harness::x_client hand;
   input_counts before{};
   input_counts after{};
   std::thread walker([&] {
      hand.wait_for_window();
      hand.wait_for_pointer(start_point.x, start_point.y, 10.0);
      hand.wait_for_pointer_still(0.1, 5.0);
      before = count_reports();
      walk_route(hand, route, 0.001);
      const screen_point last = route.back();
      harness::wait_until([&] { return mouse_x == last.x && mouse_y == last.y; }, 30.0);
      after = count_reports();
   });
   const bool finished = run_level(0, pointer_move::taken);
   walker.join();
   for (harness::child_process &spinner : spinners)
      spinner.stop(SIGKILL);
   const double sent = static_cast<double>(route.size() - 1);
   const double judged =
      static_cast<double>((after.stored - before.stored) - (after.dropped - before.dropped));
   const double share = judged / sent;
   out.rows.push_back(
      {std::string("Reports judged, level 1 at 1000 Hz, ") + (busy ? "every core busy" : "at rest"),
       format("%.3f (%.0f of %.0f)%s", share, judged, sent, finished ? "" : ", run not finished"),
       "1.000", share == 1.0 && finished ? verdict::met : verdict::missed});
}

}  // namespace

void resting(report &out, pid_t x_server)
{
   bare_window_share(out, x_server);
   cpu_per_screen(out, x_server, false);
   cpu_per_screen(out, x_server, true);
   if (!harness::open_game_window())
      throw std::runtime_error("no game window in the benchmark's own process");
   if (chdir(built_game().c_str()) != 0)
      throw std::runtime_error("cannot change into " + built_game());
   reports_judged(out, false);
   reports_judged(out, true);
   allegro_exit();
   out.notes.push_back(
      "Reports judged: the share of the moves the X server took that the run took from its queue "
      "and judged; busy: four spinning processes a core.");
   out.notes.push_back(
      "CPU: the game's threads together (the library's input and timer threads and the sound "
      "client's among them); silent, no sound device is found; music playing, the software synth "
      "and the sound server's client work whether or not the game waits.");
}

}  // namespace bench
