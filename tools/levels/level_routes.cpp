// Routes of generated levels: a growing-tree maze over a grid of cells (whole numbers only, so
// a seed gives the same route everywhere), and the branch of it that leads from the start pad
// to a cell of the top row, out of the way of the game's label.
#include "level_routes.h"

#include <utility>

#include "level_painter.h"

namespace generator {

std::uint64_t route_random::next()
{
   std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
   z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
   z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
   return z ^ (z >> 31);
}

int route_random::below(int n)
{
   return static_cast<int>(next() % static_cast<std::uint64_t>(n));
}

namespace {

struct named_difficulty {
   difficulty value;
   const char *name;
};

const named_difficulty difficulty_names[] = {
   {difficulty::easy, "easy"},
   {difficulty::normal, "normal"},
   {difficulty::hard, "hard"},
};

// Each row a difficulty, each column a level: narrower, longer and (with the longer route
// through a finer grid) more turns level by level. The checker measures a path three or four
// pixels narrower than its stroke, at the corners, where the pixels wholly on the path leave
// the least room. The hard fourth level's stroke of 10 px measures 7, as the game's own fourth
// level does: the pointer has three pixels either side of the path's middle there, about as
// little as a hand moving a mouse slowly can hold to; less would be luck, not a steady hand.
const grade grades[3][4] = {
   {{37, 5, 92, 900, 1300},
    {29, 5, 72, 1500, 2000},
    {21, 4, 54, 2200, 2900},
    {15, 4, 42, 3000, 3900}},
   {{33, 5, 80, 1300, 1700},
    {25, 5, 60, 2000, 2700},
    {17, 4, 46, 3000, 3900},
    {12, 3, 34, 4200, 5400}},
   {{27, 5, 66, 1700, 2300},
    {19, 4, 50, 2700, 3500},
    {13, 3, 38, 3900, 5000},
    {10, 3, 28, 5200, 7000}},
};

// How many mazes are grown, per level, before the route is given up.
const int mazes_per_route = 200;

struct grid {
   int columns, rows;
   int start_column;  // the column above the pad; row 0 is the bottom row
   int left_x, bottom_y, pitch;
   int x(int column) const { return left_x + column * pitch; }
   int y(int row) const { return bottom_y - row * pitch; }
};

grid grid_for(const grade &g)
{
   const int half = (g.width - 1) / 2;
   grid out{};
   out.pitch = g.pitch;
   const int left_room = route_start_x - half - wall_margin;
   const int right_room = (window_width - 1 - wall_margin) - half - route_start_x;
   out.start_column = left_room / g.pitch;
   out.columns = out.start_column + 1 + right_room / g.pitch;
   out.left_x = route_start_x - out.start_column * g.pitch;
   // The bottom row's kerb stays clear of the pad's; the top row's of the finish band.
   out.bottom_y = pad_top - 2 * g.kerb - 8 - half - 1;
   const int top_y = finish_row + 8 + half + g.kerb;
   out.rows = (out.bottom_y - top_y) / g.pitch + 1;
   return out;
}

// Whether the way out of the top row at this column keeps the path and its kerb off the plaque.
bool exit_clear(const grade &g, int x)
{
   const int reach = (g.width - 1) / 2 + g.kerb + 8;
   return x + reach < art::plaque.left || x - reach > art::plaque.right;
}

// Grows a maze from the start cell, taking the newest open cell with probability
// `newest_in_64` / 64 and a random open one otherwise; returns each cell's parent (the start
// cell its own, -1 never).
std::vector<int> grow_maze(const grid &cells, int newest_in_64, route_random &random)
{
   const int count = cells.columns * cells.rows;
   std::vector<int> parent(count, -1);
   std::vector<int> open;
   const int start = cells.start_column;
   parent[start] = start;
   open.push_back(start);
   while (!open.empty()) {
      const int pick = random.below(64) < newest_in_64
                          ? static_cast<int>(open.size()) - 1
                          : random.below(static_cast<int>(open.size()));
      const int here = open[pick];
      const int column = here % cells.columns, row = here / cells.columns;
      int choices[4];
      int found = 0;
      if (column > 0 && parent[here - 1] < 0)
         choices[found++] = here - 1;
      if (column + 1 < cells.columns && parent[here + 1] < 0)
         choices[found++] = here + 1;
      if (row > 0 && parent[here - cells.columns] < 0)
         choices[found++] = here - cells.columns;
      if (row + 1 < cells.rows && parent[here + cells.columns] < 0)
         choices[found++] = here + cells.columns;
      if (found == 0) {
         open.erase(open.begin() + pick);
         continue;
      }
      // Carrying on straight, more often than chance would, gives long sweeps between turns.
      const int ahead = here + (here - parent[here]);
      int next = choices[random.below(found)];
      for (int i = 0; i < found; ++i)
         if (choices[i] == ahead && parent[here] != here && random.below(64) < 40)
            next = ahead;
      parent[next] = here;
      open.push_back(next);
   }
   return parent;
}

std::vector<int> branch_to(const std::vector<int> &parent, int cell)
{
   std::vector<int> cells;
   for (int at = cell;; at = parent[at]) {
      cells.insert(cells.begin(), at);
      if (parent[at] == at)
         break;
   }
   return cells;
}

route trace(const grid &cells, const std::vector<int> &branch)
{
   // From the pad's top edge, so that the path's round end stays within the pad.
   std::vector<pixel> points = {{route_start_x, pad_top}};
   for (int cell : branch)
      points.push_back({cells.x(cell % cells.columns), cells.y(cell / cells.columns)});
   points.push_back({points.back().x, -40});

   route out;
   out.corners.push_back(points.front());
   for (std::size_t i = 1; i + 1 < points.size(); ++i) {
      const pixel &a = out.corners.back(), &b = points[i], &c = points[i + 1];
      const bool straight = (a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y);
      if (!straight)
         out.corners.push_back(b);
   }
   out.corners.push_back(points.back());
   out.turns = static_cast<int>(out.corners.size()) - 2;
   out.length = (start_point.y - cells.y(0)) + static_cast<int>(branch.size() - 1) * cells.pitch +
                (cells.y(cells.rows - 1) - finish_row);
   return out;
}

}  // namespace

bool difficulty_from_name(const std::string &name, difficulty &out)
{
   for (const named_difficulty &d : difficulty_names)
      if (name == d.name) {
         out = d.value;
         return true;
      }
   return false;
}

const char *difficulty_name(difficulty d)
{
   for (const named_difficulty &n : difficulty_names)
      if (n.value == d)
         return n.name;
   return "?";
}

const grade &grade_of(difficulty d, int level)
{
   return grades[static_cast<int>(d)][level - 1];
}

route make_route(const grade &g, int more_turns_than, route_random &random)
{
   const grid cells = grid_for(g);
   const int top = cells.rows - 1;
   for (int maze = 0; maze < mazes_per_route; ++maze) {
      // From a branchy maze (short ways through) to one long winding corridor, so that some
      // maze among the first few has a way of the wanted length.
      const int newest_in_64 = 40 + random.below(25);
      const std::vector<int> parent = grow_maze(cells, newest_in_64, random);
      std::vector<route> fitting;
      for (int column = 0; column < cells.columns; ++column) {
         if (!exit_clear(g, cells.x(column)))
            continue;
         route way = trace(cells, branch_to(parent, top * cells.columns + column));
         if (way.length >= g.min_length && way.length <= g.max_length &&
             way.turns > more_turns_than)
            fitting.push_back(std::move(way));
      }
      if (!fitting.empty())
         return fitting[random.below(static_cast<int>(fitting.size()))];
   }
   return {};
}

}  // namespace generator
