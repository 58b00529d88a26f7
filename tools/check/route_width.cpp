// The routes: a search that follows the roomiest pixels first finds how much room the roomiest
// route keeps, and a search by side steps, nearest first, finds the shortest route that keeps
// it; each pixel's exact room is measured when a search first reaches it.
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

const std::size_t nowhere = static_cast<std::size_t>(-1);

// A level's walls, with each pixel's room measured once, when first asked for.
class wall_field {
  public:
   wall_field(BITMAP *image, int path_colour, screen_box covered);

   int width() const { return width_; }
   int height() const { return height_; }
   std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }
   bool holds(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
   bool wall(std::size_t at) const { return wall_[at]; }
   double room(std::size_t at);  // squared

  private:
   int width_, height_;
   std::vector<char> wall_;
   // Each pixel's distance in rows to the nearest wall pixel of its own column.
   std::vector<int> column_;
   std::vector<double> room_;  // -1 until measured
};

// A 32-bit memory bitmap, as the checker loads every picture, is read straight from its rows:
// getpixel's call per pixel cost more than the rest.
wall_field::wall_field(BITMAP *image, int path_colour, screen_box covered)
    : width_(image->w), height_(image->h), wall_(static_cast<std::size_t>(width_) * height_),
      column_(wall_.size()), room_(wall_.size(), -1)
{
   const bool direct = is_memory_bitmap(image) && bitmap_color_depth(image) == 32;
   for (int y = 0; y < height_; ++y) {
      const std::uint32_t *row = reinterpret_cast<const std::uint32_t *>(image->line[y]);
      for (int x = 0; x < width_; ++x) {
         const int pixel = direct ? static_cast<int>(row[x]) : getpixel(image, x, y);
         wall_[index(x, y)] = box_holds(covered, x, y) || pixel != path_colour;
      }
   }
   // A pass down and a pass up, row by row, each starting from the wall beyond the picture.
   std::vector<int> since(width_, 0);
   for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
         since[x] = wall_[index(x, y)] ? 0 : since[x] + 1;
         column_[index(x, y)] = since[x];
      }
   }
   std::fill(since.begin(), since.end(), 0);
   for (int y = height_ - 1; y >= 0; --y) {
      for (int x = 0; x < width_; ++x) {
         since[x] = wall_[index(x, y)] ? 0 : since[x] + 1;
         column_[index(x, y)] = std::min(column_[index(x, y)], since[x]);
      }
   }
}

// The least, over the row's pixels, of the squared step along the row plus that pixel's squared
// gap in its column. Taken outwards from the pixel until the step alone is no nearer, so only the
// pixels the searches reach are measured, each across the path's width and a little.
double wall_field::room(std::size_t at)
{
   if (room_[at] >= 0)
      return room_[at];
   const int *row = column_.data() + (at - at % width_);
   const int x = static_cast<int>(at % width_);
   const auto squared = [](int gap) { return double(gap) * gap; };
   double nearest = squared(row[x]);
   for (int step = 1; squared(step) < nearest; ++step) {
      // Beyond the picture's side the wall is at this very step.
      if (x < step || x + step >= width_) {
         nearest = squared(step);
         break;
      }
      nearest = std::min(
         {nearest, squared(step) + squared(row[x - step]), squared(step) + squared(row[x + step])});
   }
   return room_[at] = nearest;
}

// Side steps from `origin` over non-wall pixels of at least `least_room` squared, nearest
// first, until a pixel of row `finish_row` or above: each pixel's number of steps, -1 where the
// search never came, and the pixel it came from.
struct side_step_search {
   std::vector<int> steps;
   std::vector<std::size_t> came_from;
   std::size_t finish = nowhere;  // the first pixel reached in the finish band
};

side_step_search search_side_steps(wall_field &field, screen_point origin, int finish_row,
                                   double least_room)
{
   side_step_search search;
   const std::size_t pixels = static_cast<std::size_t>(field.width()) * field.height();
   search.steps.assign(pixels, -1);
   search.came_from.assign(pixels, nowhere);
   if (!field.holds(origin.x, origin.y) || field.wall(field.index(origin.x, origin.y)))
      return search;
   std::queue<screen_point> frontier;
   frontier.push(origin);
   search.steps[field.index(origin.x, origin.y)] = 0;
   while (!frontier.empty()) {
      const screen_point here = frontier.front();
      frontier.pop();
      const std::size_t from = field.index(here.x, here.y);
      if (here.y <= finish_row) {
         search.finish = from;
         return search;
      }
      for (const pixel_step step : side_steps) {
         const screen_point next{here.x + step.dx, here.y + step.dy};
         if (!field.holds(next.x, next.y))
            continue;
         const std::size_t at = field.index(next.x, next.y);
         if (search.steps[at] >= 0 || field.wall(at) ||
             (least_room > 0 && field.room(at) < least_room))
            continue;
         search.steps[at] = search.steps[from] + 1;
         search.came_from[at] = from;
         frontier.push(next);
      }
   }
   return search;
}

std::vector<screen_point> route_to_finish(const wall_field &field, const side_step_search &search)
{
   std::vector<screen_point> route;
   for (std::size_t at = search.finish; at != nowhere; at = search.came_from[at])
      route.push_back({static_cast<int>(at % field.width()), static_cast<int>(at / field.width())});
   std::reverse(route.begin(), route.end());
   return route;
}

// The most room, squared, that a route keeps where it is tightest, and the first place from the
// start where it is that tight along the route that keeps to the roomiest pixels; none when there
// is no route. Each pixel is queued once, when first reached, with the least room along the
// route found to it. Pixels are taken roomiest first and room only shrinks along a route, so a
// pixel is first reached through its roomiest route, and the first pixel taken in the finish
// band ends the roomiest route there is.
struct neck {
   double room;
   screen_point tightest;
};

std::optional<neck> narrowest_place(wall_field &field, screen_point start, int finish_row)
{
   const std::size_t origin = field.index(start.x, start.y);
   const std::size_t pixels = static_cast<std::size_t>(field.width()) * field.height();
   std::vector<char> reached(pixels, 0);
   std::vector<std::size_t> came_from(pixels, nowhere);
   std::priority_queue<std::pair<double, std::size_t>> pending;
   reached[origin] = 1;
   pending.push({field.room(origin), origin});
   while (!pending.empty()) {
      const auto [here_room, here] = pending.top();
      pending.pop();
      const int x = static_cast<int>(here % field.width());
      const int y = static_cast<int>(here / field.width());
      if (y <= finish_row) {
         std::size_t tightest = here;
         for (std::size_t at = here; at != nowhere; at = came_from[at])
            if (field.room(at) == here_room)
               tightest = at;
         return neck{here_room,
                     {static_cast<int>(tightest % field.width()),
                      static_cast<int>(tightest / field.width())}};
      }
      for (const pixel_step step : side_steps) {
         if (!field.holds(x + step.dx, y + step.dy))
            continue;
         const std::size_t at = field.index(x + step.dx, y + step.dy);
         if (reached[at] || field.wall(at))
            continue;
         reached[at] = 1;
         came_from[at] = here;
         pending.push({std::min(here_room, field.room(at)), at});
      }
   }
   return std::nullopt;
}

}  // namespace

std::optional<route_room> roomiest_route(BITMAP *image, int path_colour, screen_box covered,
                                         screen_point start, int finish_row)
{
   wall_field field(image, path_colour, covered);
   if (!field.holds(start.x, start.y) || field.wall(field.index(start.x, start.y)))
      return std::nullopt;
   const std::optional<neck> narrowest = narrowest_place(field, start, finish_row);
   if (!narrowest)
      return std::nullopt;
   return route_room{
      static_cast<int>(std::floor(2 * std::sqrt(narrowest->room))) - 1, narrowest->tightest,
      route_to_finish(field, search_side_steps(field, start, finish_row, narrowest->room))};
}

std::vector<screen_point> shortest_route(BITMAP *image, int path_colour, screen_box covered,
                                         screen_point start, int finish_row)
{
   wall_field field(image, path_colour, covered);
   return route_to_finish(field, search_side_steps(field, start, finish_row, 0));
}

std::vector<int> side_steps_from(BITMAP *image, int path_colour, screen_box covered,
                                 screen_point start)
{
   wall_field field(image, path_colour, covered);
   return search_side_steps(field, start, -1, 0).steps;
}

std::vector<double> squared_room(BITMAP *image, int path_colour, screen_box covered)
{
   wall_field field(image, path_colour, covered);
   std::vector<double> room(static_cast<std::size_t>(field.width()) * field.height());
   for (std::size_t at = 0; at < room.size(); ++at)
      room[at] = field.room(at);
   return room;
}
