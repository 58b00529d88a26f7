// The widest route: an exact distance map of the walls, then a search that follows the roomiest
// pixels first.
#include "route_width.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

namespace {

// Squared distance where no wall is in reach: far beyond any in a picture, yet small enough
// for the arithmetic below to stay exact where it matters.
const double no_wall = 1e12;

// Squared distance from each point of a line to the nearest point of `cost`'s lower envelope
// of parabolas: cost[i] + (q - i)^2 (Felzenszwalb and Huttenlocher). `root` and `bound` are
// working space, kept by the caller so that each line does not allocate its own.
void lower_envelope(const double *cost, int n, double *out, std::vector<int> &root,
                    std::vector<double> &bound)
{
   root.resize(n);
   bound.resize(n + 1);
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

// Whether each pixel is a wall, row by row. A 32-bit memory bitmap, as the checker loads every
// picture, is read straight from its rows: getpixel's call per pixel cost more than the rest.
std::vector<char> walls_of(BITMAP *image, int path_colour, pixel_box covered)
{
   const int width = image->w;
   const int height = image->h;
   const bool direct = is_memory_bitmap(image) && bitmap_color_depth(image) == 32;
   std::vector<char> wall(static_cast<std::size_t>(width) * height);
   for (int y = 0; y < height; ++y) {
      const std::uint32_t *row = reinterpret_cast<const std::uint32_t *>(image->line[y]);
      for (int x = 0; x < width; ++x) {
         const int pixel = direct ? static_cast<int>(row[x]) : getpixel(image, x, y);
         const bool in_covered = x >= covered.left && x <= covered.right && y >= covered.top &&
                                 y <= covered.bottom;
         wall[static_cast<std::size_t>(y) * width + x] = in_covered || pixel != path_colour;
      }
   }
   return wall;
}

// Each pixel's squared straight-line distance to the nearest wall pixel; walls are 0.
std::vector<double> wall_distances(BITMAP *image, int path_colour, pixel_box covered)
{
   const int width = image->w;
   const int height = image->h;
   const std::vector<char> wall = walls_of(image, path_colour, covered);
   const auto index = [width](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
   // Columns first: the nearest wall in the column, found by a pass down and a pass up, which
   // is what the lower envelope gives over costs of 0 and no_wall.
   std::vector<double> distance(wall.size());
   std::vector<int> gap(height);
   for (int x = 0; x < width; ++x) {
      int since = -1;  // rows since the last wall above, -1 before any
      for (int y = 0; y < height; ++y) {
         since = wall[index(x, y)] ? 0 : since < 0 ? -1 : since + 1;
         gap[y] = since;
      }
      since = -1;
      for (int y = height - 1; y >= 0; --y) {
         since = wall[index(x, y)] ? 0 : since < 0 ? -1 : since + 1;
         const int nearest = gap[y] < 0 ? since : since < 0 ? gap[y] : std::min(gap[y], since);
         distance[index(x, y)] = nearest < 0 ? no_wall : double(nearest) * nearest;
      }
   }
   // Then rows over the columns' results: the squared distance separates.
   std::vector<double> line(width);
   std::vector<int> root;
   std::vector<double> bound;
   for (int y = 0; y < height; ++y) {
      double *row = distance.data() + index(0, y);
      std::copy(row, row + width, line.begin());
      lower_envelope(line.data(), width, row, root, bound);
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
