// The widest route: a search that follows the roomiest pixels first, each pixel's exact distance
// to the walls measured when the search first reaches it.
#include "route_width.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <queue>
#include <utility>
#include <vector>

#include "path_line.h"

namespace {

// Squared distance where no wall is in reach: far beyond any in a picture, yet small enough
// for the arithmetic below to stay exact where it matters.
const double no_wall = 1e12;

// Whether each pixel is a wall, row by row. A 32-bit memory bitmap, as the checker loads every
// picture, is read straight from its rows: getpixel's call per pixel cost more than the rest.
std::vector<char> walls_of(BITMAP *image, int path_colour, screen_box covered)
{
   const int width = image->w;
   const int height = image->h;
   const bool direct = is_memory_bitmap(image) && bitmap_color_depth(image) == 32;
   std::vector<char> wall(static_cast<std::size_t>(width) * height);
   for (int y = 0; y < height; ++y) {
      const std::uint32_t *row = reinterpret_cast<const std::uint32_t *>(image->line[y]);
      for (int x = 0; x < width; ++x) {
         const int pixel = direct ? static_cast<int>(row[x]) : getpixel(image, x, y);
         wall[static_cast<std::size_t>(y) * width + x] =
            box_holds(covered, x, y) || pixel != path_colour;
      }
   }
   return wall;
}

// Each pixel's distance in rows to the nearest wall pixel of its own column, -1 when the column
// has none: a pass down and a pass up, row by row.
std::vector<int> column_gaps(const std::vector<char> &wall, int width, int height)
{
   std::vector<int> column(wall.size());
   std::vector<int> since(width, -1);  // rows since the column's last wall, -1 before any
   for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
         const std::size_t at = static_cast<std::size_t>(y) * width + x;
         since[x] = wall[at] ? 0 : since[x] < 0 ? -1 : since[x] + 1;
         column[at] = since[x];
      }
   }
   std::fill(since.begin(), since.end(), -1);
   for (int y = height - 1; y >= 0; --y) {
      for (int x = 0; x < width; ++x) {
         const std::size_t at = static_cast<std::size_t>(y) * width + x;
         since[x] = wall[at] ? 0 : since[x] < 0 ? -1 : since[x] + 1;
         if (since[x] >= 0 && (column[at] < 0 || since[x] < column[at]))
            column[at] = since[x];
      }
   }
   return column;
}

double squared_gap(int gap)
{
   return gap < 0 ? no_wall : double(gap) * gap;
}

// The exact squared straight-line distance from `x` of row `row` to the nearest wall pixel:
// the least, over the row's pixels, of the squared step along the row plus that pixel's
// squared gap in its column. Taken outwards from `x` until the step alone is no nearer, so
// only the pixels the search reaches are measured, each across the path's width and a little.
double wall_distance(const int *row, int width, int x)
{
   double nearest = squared_gap(row[x]);
   for (int step = 1; double(step) * step < nearest && (x >= step || x + step < width); ++step) {
      const double along = double(step) * step;
      if (x >= step)
         nearest = std::min(nearest, along + squared_gap(row[x - step]));
      if (x + step < width)
         nearest = std::min(nearest, along + squared_gap(row[x + step]));
   }
   return nearest;
}

}  // namespace

std::optional<route_room> roomiest_route(BITMAP *image, int path_colour, screen_box covered,
                                         screen_point start, int finish_row)
{
   const int width = image->w;
   const int height = image->h;
   if (start.x < 0 || start.y < 0 || start.x >= width || start.y >= height)
      return std::nullopt;
   const std::vector<char> wall = walls_of(image, path_colour, covered);
   const std::vector<int> column = column_gaps(wall, width, height);
   const auto index = [width](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
   const auto distance = [&](std::size_t at) {
      return wall_distance(column.data() + (at - at % width), width, static_cast<int>(at % width));
   };
   const std::size_t origin = index(start.x, start.y);
   if (wall[origin])
      return std::nullopt;

   // Each pixel is queued once, when first reached, with its room: the smallest squared
   // distance along the route found to it. Pixels are taken roomiest first and room only
   // shrinks along a route, so a pixel is first reached through its roomiest route, and the
   // first pixel taken in the finish band ends the roomiest route there is.
   std::vector<char> reached(wall.size(), 0);
   std::vector<std::size_t> came_from(wall.size());
   std::priority_queue<std::pair<double, std::size_t>> pending;
   reached[origin] = 1;
   came_from[origin] = origin;
   pending.push({distance(origin), origin});
   while (!pending.empty()) {
      const auto [here_room, here] = pending.top();
      pending.pop();
      const int x = static_cast<int>(here % width);
      const int y = static_cast<int>(here / width);
      if (y <= finish_row) {
         std::size_t tightest = here;
         for (std::size_t at = here;; at = came_from[at]) {
            if (distance(at) == here_room)
               tightest = at;
            if (at == origin)
               break;
         }
         return route_room{
            static_cast<int>(std::floor(2 * std::sqrt(here_room))) - 1,
            {static_cast<int>(tightest % width), static_cast<int>(tightest / width)}};
      }
      for (const pixel_step step : side_steps) {
         const screen_point next{x + step.dx, y + step.dy};
         if (next.x < 0 || next.y < 0 || next.x >= width || next.y >= height)
            continue;
         const std::size_t at = index(next.x, next.y);
         if (reached[at] || wall[at])
            continue;
         reached[at] = 1;
         came_from[at] = here;
         pending.push({std::min(here_room, distance(at)), at});
      }
   }
   return std::nullopt;
}
