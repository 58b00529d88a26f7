// The widest route: an exact distance map of the walls, then a search that follows the roomiest
// pixels first.
#include "route_width.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

namespace {

// Squared distance where no wall is in reach: far beyond any in a picture, yet small enough
// for the arithmetic below to stay exact where it matters.
const double no_wall = 1e12;

// Squared distance from each point of a line to the nearest point of `cost`'s lower envelope
// of parabolas: cost[i] + (q - i)^2 (Felzenszwalb and Huttenlocher).
void lower_envelope(const std::vector<double> &cost, std::vector<double> &out)
{
   const int n = static_cast<int>(cost.size());
   std::vector<int> root(n);
   std::vector<double> bound(n + 1);
   const auto meet = [&](int a, int b) {
      return ((cost[b] + double(b) * b) - (cost[a] + double(a) * a)) / (2.0 * (b - a));
   };
   int k = 0;
   root[0] = 0;
   bound[0] = -std::numeric_limits<double>::infinity();
   bound[1] = std::numeric_limits<double>::infinity();
   for (int q = 1; q < n; ++q) {
      double s = meet(root[k], q);
      while (s <= bound[k]) {
         --k;
         s = meet(root[k], q);
      }
      ++k;
      root[k] = q;
      bound[k] = s;
      bound[k + 1] = std::numeric_limits<double>::infinity();
   }
   k = 0;
   for (int q = 0; q < n; ++q) {
      while (bound[k + 1] < q)
         ++k;
      const double step = q - root[k];
      out[q] = step * step + cost[root[k]];
   }
}

// Each pixel's squared straight-line distance to the nearest wall pixel; walls are 0.
std::vector<double> wall_distances(BITMAP *image, int path_colour, pixel_box covered)
{
   const int width = image->w;
   const int height = image->h;
   std::vector<double> distance(static_cast<std::size_t>(width) * height);
   for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
         const bool in_covered = x >= covered.left && x <= covered.right && y >= covered.top &&
                                 y <= covered.bottom;
         const bool wall = in_covered || getpixel(image, x, y) != path_colour;
         distance[static_cast<std::size_t>(y) * width + x] = wall ? 0 : no_wall;
      }
   }
   // Columns first, then rows over the columns' results: the squared distance separates.
   std::vector<double> line(height), result(height);
   for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y)
         line[y] = distance[static_cast<std::size_t>(y) * width + x];
      lower_envelope(line, result);
      for (int y = 0; y < height; ++y)
         distance[static_cast<std::size_t>(y) * width + x] = result[y];
   }
   line.resize(width);
   result.resize(width);
   for (int y = 0; y < height; ++y) {
      const auto row = distance.begin() + static_cast<std::ptrdiff_t>(y) * width;
      std::copy(row, row + width, line.begin());
      lower_envelope(line, result);
      std::copy(result.begin(), result.end(), row);
   }
   return distance;
}

}  // namespace

std::optional<route_room> roomiest_route(BITMAP *image, int path_colour, pixel_box covered,
                                         pixel_point start, int finish_row)
{
   const int width = image->w;
   const int height = image->h;
   if (start.x < 0 || start.y < 0 || start.x >= width || start.y >= height)
      return std::nullopt;
   const std::vector<double> distance = wall_distances(image, path_colour, covered);
   const auto index = [width](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
   const std::size_t origin = index(start.x, start.y);
   if (distance[origin] == 0)
      return std::nullopt;

   // room: the smallest squared distance along the roomiest route found to a pixel (0: not
   // reached). Pixels are taken roomiest first and room only shrinks along a route, so a pixel
   // is first reached through its roomiest route, and the first pixel taken in the finish band
   // ends the roomiest route there is.
   std::vector<double> room(distance.size(), 0);
   std::vector<std::size_t> came_from(distance.size());
   std::priority_queue<std::pair<double, std::size_t>> pending;
   room[origin] = distance[origin];
   came_from[origin] = origin;
   pending.push({room[origin], origin});
   while (!pending.empty()) {
      const auto [here_room, here] = pending.top();
      pending.pop();
      const int x = static_cast<int>(here % width);
      const int y = static_cast<int>(here / width);
      if (y <= finish_row) {
         std::size_t tightest = here;
         for (std::size_t at = here;; at = came_from[at]) {
            if (distance[at] == here_room)
               tightest = at;
            if (at == origin)
               break;
         }
         return route_room{static_cast<int>(std::floor(2 * std::sqrt(here_room))) - 1,
                           {static_cast<int>(tightest % width),
                            static_cast<int>(tightest / width)}};
      }
      const pixel_point steps[] = {{x, y - 1}, {x - 1, y}, {x + 1, y}, {x, y + 1}};
      for (const pixel_point next : steps) {
         if (next.x < 0 || next.y < 0 || next.x >= width || next.y >= height)
            continue;
         const std::size_t at = index(next.x, next.y);
         if (room[at] != 0 || distance[at] == 0)
            continue;
         room[at] = std::min(here_room, distance[at]);
         came_from[at] = here;
         pending.push({room[at], at});
      }
   }
   return std::nullopt;
}
