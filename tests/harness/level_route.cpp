// Routes through a level, the checker's, turned into a hand's moves and walked.
#include "level_route.h"

#include <allegro.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>

#include "path_line.h"
#include "process.h"
#include "route_width.h"
#include "temp_folder.h"
#include "tool_allegro.h"
#include "x_session.h"

namespace harness {

namespace {

// Marks a pixel that the side steps from the start do not reach, and in longest_flick also a pixel
// that no position of the route has claimed yet.
const int no_route = -1;

// The picture's walls alone, for the measures that leave the label box out of it.
const screen_box nothing_covered = {-1, -1, -1, -1};

// Left squared so that lengths compare in whole numbers; callers square their limit too, as in
// reach * reach.
int squared_length(screen_point a, screen_point b)
{
   return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

}  // namespace

::testing::AssertionResult draw_level_pack(const std::string &seed, const std::string &difficulty,
                                           std::string &folder)
{
   // Set before the tool runs, so the caller has the folder's name even when the drawing fails.
   folder = harness::make_temp_dir("steadyhand-pack");
   harness::spawn_options generate;
   generate.argv = {
      GAME_DIR "/../tools/steadyhand-levels", "--seed", seed, "--difficulty", difficulty, folder};
   const harness::run_result made = harness::run_program(generate, 120.0);
   if (!made.status.ok())
      return ::testing::AssertionFailure()
             << "steadyhand-levels: " << made.status.describe() << "\n"
             << made.out;
   return ::testing::AssertionSuccess();
}

std::vector<screen_point> middle_route(BITMAP *image, screen_point start, int finish_row,
                                       screen_box avoid)
{
   // The colour under `start` defines the path, so `start` must lie on the path inside the
   // picture; getpixel gives -1 outside it.
   const std::optional<route_room> roomiest =
      roomiest_route(image, getpixel(image, start.x, start.y), avoid, start, finish_row);
   return roomiest ? roomiest->pixels : std::vector<screen_point>{};
}

std::vector<screen_point> inside_route(BITMAP *image, screen_point start, int finish_row,
                                       screen_box avoid)
{
   return shortest_route(image, getpixel(image, start.x, start.y), avoid, start, finish_row);
}

// Goes greedily along middle_route: from each position it takes the farthest pixel within
// `longest_move` that passes the check against the last `merged` positions. `longest_move` must be
// at least 1, or the walk would never advance.
std::vector<screen_point> hand_route(BITMAP *image, screen_point start, int finish_row,
                                     screen_box avoid, int longest_move, int merged)
{
   const std::vector<screen_point> route = middle_route(image, start, finish_row, avoid);
   if (route.empty())
      return {};
   const int path_colour = getpixel(image, start.x, start.y);
   std::vector<screen_point> moves{route.front()};
   size_t at = 0;
   while (at + 1 < route.size()) {
      // Tries the farthest pixel first and backs off one at a time: with longest_move 6 from index
      // 0 it tests 6, 5, 4, 3 and 2. Index 1 is taken without a test, so each round gains at least
      // one pixel.
      size_t next = std::min(route.size() - 1, at + longest_move);
      for (; next > at + 1; --next) {
         const screen_point to = route[next];
         // The last entry of `moves` is the current position, so the move's own line is among
         // those tested when `merged` is 1 or more. With 10 positions and merged 6, those at 4 to
         // 9 are tested; with fewer than 6, all are.
         const size_t first = moves.size() > size_t(merged) ? moves.size() - merged : 0;
         const bool safe = std::all_of(moves.begin() + first, moves.end(), [&](screen_point from) {
            return follow_move(image, path_colour, from.x, from.y, to.x, to.y, finish_row) !=
                   move_outcome::off_path;
         });
         if (safe)
            break;
      }
      moves.push_back(route[next]);
      at = next;
   }
   return moves;
}

::testing::AssertionResult quick_hand_moves(BITMAP *image, quick_hand kind,
                                            std::vector<screen_point> &steps)
{
   const std::vector<screen_point> moves = hand_route(image, start_point, finish_row, label_box);
   if (moves.empty())
      return ::testing::AssertionFailure() << "no way through the level";
   // Leaves out moves[0], the start point, where the hand already is, and includes moves[last]:
   // up_to(3) gives moves 1, 2 and 3.
   const auto up_to = [&](size_t last) {
      steps.assign(moves.begin() + 1, moves.begin() + last + 1);
   };
   if (kind == quick_hand::flick_over_wall || kind == quick_hand::flick_into_band) {
      const std::optional<hand_jump> flick =
         longest_flick(image, moves, 40, finish_row, kind == quick_hand::flick_into_band);
      if (!flick)
         return ::testing::AssertionFailure() << "no flick of 40 px or less over a wall";
      up_to(flick->from);
      steps.push_back(flick->via);
      steps.push_back(flick->to);
      // Planned afresh from the landing pixel, which need not be one of `moves`. The new route
      // begins with flick->to itself, so that place comes twice in a row, the second time without
      // motion.
      const std::vector<screen_point> rest = hand_route(image, flick->to, finish_row, label_box);
      steps.insert(steps.end(), rest.begin(), rest.end());
   } else if (kind == quick_hand::straight_run) {
      const std::optional<hand_jump> run = longest_straight_move(image, moves, 80, finish_row);
      // Compares squares: a run of 20 across and 12 down is 544, under 24 * 24 = 576, and is
      // refused.
      if (!run || squared_length(moves[run->from], run->to) < 24 * 24)
         return ::testing::AssertionFailure() << "no straight stretch of 24 px on the route";
      up_to(run->from);
      // Resuming at `onto` drops the positions in between, which makes the run a single move: from
      // 5 onto 12, moves[5] is followed directly by moves[12].
      steps.insert(steps.end(), moves.begin() + run->onto, moves.end());
   } else if (kind == quick_hand::middle_at_8px) {
      const std::vector<screen_point> middle =
         middle_route(image, start_point, finish_row, label_box);
      // The bound of size + 7 lets one last, shorter move reach the end of the route: 20 pixels
      // give indices 8, 16 and 19, while 17 pixels give 8 and 16.
      for (size_t at = 8; at < middle.size() + 7; at += 8)
         steps.push_back(middle[std::min(at, middle.size() - 1)]);
   } else {
      // Takes at most ten moves along the path, then drops straight down in the same column to 20
      // rows past the window's height.
      up_to(std::min<size_t>(10, moves.size() - 1));
      steps.push_back({steps.back().x, window_height + 20});
   }
   return ::testing::AssertionSuccess();
}

std::vector<screen_point> level_file_route(const std::string &path, const route_plan &plan)
{
   if (!start_allegro())
      return {};
   // Both settings must come before load_bitmap, which converts while loading; the picture is then
   // 32 bits deep whatever the file holds, and getpixel's colours compare alike.
   set_color_depth(32);
   set_color_conversion(COLORCONV_TOTAL);
   std::vector<screen_point> route;
   if (BITMAP *image = load_bitmap(path.c_str(), nullptr)) {
      // An empty `plan` tests false and falls back to hand_route. The picture is destroyed right
      // after, so a plan must not keep the pointer.
      route = plan ? plan(image) : hand_route(image, start_point, finish_row, label_box);
      destroy_bitmap(image);
   }
   return route;
}

std::optional<size_t> first_across_wall(BITMAP *image, const std::vector<screen_point> &route,
                                        size_t from, size_t to)
{
   // Guards the route[from] read below; an empty route ends here too.
   if (from >= route.size())
      return std::nullopt;
   const int path_colour = getpixel(image, route[from].x, route[from].y);
   for (size_t at = from + 1; at < std::min(to, route.size()); ++at) {
      if (follow_move(image, path_colour, route[from].x, route[from].y, route[at].x, route[at].y,
                      finish_row) == move_outcome::off_path)
         return at;
   }
   return std::nullopt;
}

void walk_route(x_client &hand, const std::vector<screen_point> &route, double pace_s)
{
   // The pause falls between moves, not before the first: 5 points at 0.01 s wait 0.04 s in all.
   for (size_t at = 0; at < route.size(); ++at) {
      if (at > 0 && pace_s > 0)
         sleep_for(pace_s);
      hand.move(route[at].x, route[at].y);
   }
}

// Works in two passes: first it marks the pixels a flick may start from, then it tries landing
// pixels around them and keeps the one that gains most side steps.
std::optional<hand_jump> longest_flick(BITMAP *image, const std::vector<screen_point> &moves,
                                       int reach, int finish_row, bool into_finish_band)
{
   if (moves.empty())
      return std::nullopt;
   const int width = image->w;
   const int height = image->h;
   const int path_colour = getpixel(image, moves.front().x, moves.front().y);
   const std::vector<int> steps =
      side_steps_from(image, path_colour, nothing_covered, moves.front());
   // Room of 2 px: no wall among the eight neighbours.
   const std::vector<double> room = squared_room(image, path_colour, nothing_covered);
   // The bounds are tested first because they guard the two table reads after them.
   const auto roomy = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < width && y < height && room[y * width + x] >= 4 &&
             steps[y * width + x] != no_route;
   };
   // Where the flick may start: each pixel a move of at most `approach` pixels from a position
   // of the route reaches along the path, with the first such position.
   const int approach = 12;
   std::vector<int> reached_from(steps.size(), no_route);
   // Positions are taken in route order and a claimed pixel is skipped, so each pixel keeps its
   // earliest position.
   for (size_t at = 0; at < moves.size(); ++at) {
      const screen_point m = moves[at];
      for (int y = m.y - approach; y <= m.y + approach; ++y) {
         for (int x = m.x - approach; x <= m.x + approach; ++x) {
            if (y <= finish_row || !roomy(x, y) || reached_from[y * width + x] != no_route)
               continue;
            if (follow_move(image, path_colour, m.x, m.y, x, y, finish_row) ==
                move_outcome::on_path)
               reached_from[y * width + x] = static_cast<int>(at);
         }
      }
   }
   // Below the band a flick must skip a stretch of path; into the band, any wall crossed counts.
   const int least_gain = into_finish_band ? 1 : 2 * reach;
   std::optional<hand_jump> best;
   // Looks at starts on every other row and column to cut the search to about a quarter; landing
   // pixels are tried one by one.
   for (int ay = 0; ay < height; ay += 2) {
      for (int ax = 0; ax < width; ax += 2) {
         const int from = reached_from[ay * width + ax];
         if (from == no_route)
            continue;
         const screen_point a{ax, ay};
         for (int y = std::max(0, ay - reach); y <= std::min(height - 1, ay + reach); ++y) {
            // The band is the rows up to finish_row, so this keeps just the landings on the wanted
            // side of its edge.
            if ((y <= finish_row) != into_finish_band)
               continue;
            for (int x = std::max(0, ax - reach); x <= std::min(width - 1, ax + reach); ++x) {
               const screen_point b{x, y};
               if (!roomy(x, y) || squared_length(a, b) > reach * reach)
                  continue;
               // With a reach of 40, a start 100 side steps along and a landing at 190 gain 90,
               // enough for the least gain of 80 below the band.
               const int gained = steps[y * width + x] - steps[ay * width + ax];
               // Comes before follow_move so that lines are traced just for landings that would
               // win; on a tie the first found stays.
               if ((best && gained <= best->gained) || gained < least_gain)
                  continue;
               // A line that keeps to the path is no flick, so here off_path is the outcome
               // wanted.
               if (follow_move(image, path_colour, ax, ay, x, y, finish_row) ==
                   move_outcome::off_path)
                  best = hand_jump{static_cast<size_t>(from), a, b, gained, moves.size()};
            }
         }
      }
   }
   return best;
}

// Tries pairs of positions in order and keeps the longest line that passes; the cheap length tests
// come before the line tracing.
std::optional<hand_jump> longest_straight_move(BITMAP *image,
                                               const std::vector<screen_point> &moves, int reach,
                                               int finish_row, size_t merged)
{
   if (moves.empty())
      return std::nullopt;
   const int path_colour = getpixel(image, moves.front().x, moves.front().y);
   const std::vector<int> steps =
      side_steps_from(image, path_colour, nothing_covered, moves.front());
   const auto steps_at = [&](screen_point p) { return steps[p.y * image->w + p.x]; };
   std::optional<hand_jump> best;
   for (size_t from = 0; from < moves.size(); ++from) {
      for (size_t to = from + 1; to < moves.size(); ++to) {
         const screen_point a = moves[from];
         const screen_point b = moves[to];
         if (b.y <= finish_row)
            break;
         const int length = squared_length(a, b);
         // Goes on instead of stopping, since a route that bends back can bring a later position
         // within reach again.
         if (length > reach * reach)
            continue;
         if (best && length <= squared_length(moves[best->from], best->to))
            continue;
         // Merged on a busy machine with the moves around it, it must still keep to the path.
         bool safe = follow_move(image, path_colour, a.x, a.y, b.x, b.y, finish_row) ==
                     move_outcome::on_path;
         // Indices are held to the ends of the route: with from 2 and k 5, `before` is moves[0],
         // and past the end `after` is the last position.
         for (size_t k = 1; safe && k <= merged; ++k) {
            const screen_point before = moves[from >= k ? from - k : 0];
            const screen_point after = moves[std::min(moves.size() - 1, to + k)];
            // These lines need only avoid off_path, since `after` may already lie in the finish
            // band; the move itself ends short of the band and must be on_path.
            safe = follow_move(image, path_colour, before.x, before.y, b.x, b.y, finish_row) !=
                      move_outcome::off_path &&
                   follow_move(image, path_colour, a.x, a.y, after.x, after.y, finish_row) !=
                      move_outcome::off_path;
         }
         if (safe)
            best = hand_jump{from, a, b, steps_at(b) - steps_at(a), to};
      }
   }
   return best;
}

}  // namespace harness
