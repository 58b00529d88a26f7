// Searches over a level image's path colour: breadth-first for the shortest route, Dijkstra
// over a wall-distance cost for a route along the middle of the path.
#include "level_route.h"

#include <allegro.h>

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

#include "x_session.h"

namespace {

class path_map {
 public:
   path_map(BITMAP *image, route_point start, pixel_box avoid)
      : width(image->w), height(image->h), walkable_(static_cast<size_t>(width) * height)
   {
      const int path_colour = getpixel(image, start.x, start.y);
      for (int y = 0; y < height; ++y) {
         for (int x = 0; x < width; ++x) {
            const bool in_avoid =
               x >= avoid.left && x <= avoid.right && y >= avoid.top && y <= avoid.bottom;
            walkable_[index(x, y)] = !in_avoid && getpixel(image, x, y) == path_colour;
         }
      }
   }

   int index(int x, int y) const { return y * width + x; }
   bool walkable(int x, int y) const
   {
      return x >= 0 && y >= 0 && x < width && y < height && walkable_[index(x, y)];
   }

   // Chessboard distance from each walkable pixel to the nearest unwalkable one or the edge.
   std::vector<int> clearances() const
   {
      std::vector<int> distance(walkable_.size(), 0);
      const auto at = [&](int x, int y) { return walkable(x, y) ? distance[index(x, y)] : 0; };
      for (int y = 0; y < height; ++y)
         for (int x = 0; x < width; ++x)
            if (walkable(x, y))
               distance[index(x, y)] =
                  1 + std::min({at(x - 1, y), at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1)});
      for (int y = height - 1; y >= 0; --y)
         for (int x = width - 1; x >= 0; --x)
            if (walkable(x, y))
               distance[index(x, y)] =
                  std::min(distance[index(x, y)],
                           1 + std::min({at(x + 1, y), at(x + 1, y + 1), at(x, y + 1),
                                         at(x - 1, y + 1)}));
      return distance;
   }

   const int width;
   const int height;

 private:
   std::vector<bool> walkable_;
};

// Dijkstra from start to the first settled pixel in the finish band; step_cost(x, y) is what
// entering (x, y) costs.
std::vector<route_point> cheapest_route(const path_map &map, route_point start, int finish_row,
                                        const std::function<long(int, int)> &step_cost)
{
   if (!map.walkable(start.x, start.y))
      return {};
   const std::vector<int> clearance = map.clearances();
   std::vector<long> cost(static_cast<size_t>(map.width) * map.height, -1);
   std::vector<int> came_from(cost.size(), -1);
   using entry = std::pair<long, int>;
   std::priority_queue<entry, std::vector<entry>, std::greater<entry>> frontier;
   const int start_index = map.index(start.x, start.y);
   cost[start_index] = 0;
   frontier.push({0, start_index});
   while (!frontier.empty()) {
      const auto [here_cost, here] = frontier.top();
      frontier.pop();
      if (here_cost != cost[here])
         continue;
      const int x = here % map.width;
      const int y = here / map.width;
      if (y <= finish_row) {
         std::vector<route_point> route;
         for (int at = here;; at = came_from[at]) {
            route.push_back({at % map.width, at / map.width, clearance[at]});
            if (at == start_index)
               break;
         }
         std::reverse(route.begin(), route.end());
         return route;
      }
      const std::pair<int, int> steps[] = {{x, y - 1}, {x - 1, y}, {x + 1, y}, {x, y + 1}};
      for (const auto &[next_x, next_y] : steps) {
         if (!map.walkable(next_x, next_y))
            continue;
         const int next = map.index(next_x, next_y);
         const long next_cost = here_cost + step_cost(next_x, next_y);
         if (cost[next] < 0 || next_cost < cost[next]) {
            cost[next] = next_cost;
            came_from[next] = here;
            frontier.push({next_cost, next});
         }
      }
   }
   return {};
}

}  // namespace

std::vector<route_point> shortest_route(BITMAP *image, route_point start, int finish_row,
                                        pixel_box avoid)
{
   const path_map map(image, start, avoid);
   return cheapest_route(map, start, finish_row, [](int, int) { return 1L; });
}

std::vector<route_point> middle_route(BITMAP *image, route_point start, int finish_row,
                                      pixel_box avoid, int wanted_clearance)
{
   const path_map map(image, start, avoid);
   const std::vector<int> clearance = map.clearances();
   return cheapest_route(map, start, finish_row, [&](int x, int y) {
      const long shortfall = std::max(0, wanted_clearance - clearance[map.index(x, y)]);
      return 1 + 100 * shortfall;
   });
}

void walk_route(harness::XClient &hand, const std::vector<route_point> &route)
{
   // A pass can pair the column of any position since the last batch with the row of any
   // other, landing at most min(column range, row range) from the route: pausing for a whole
   // batch before that reaches the narrowest clearance seen keeps every pairing on the path.
   const double batch_s = 0.025;  // an input batch, with room for a busy machine
   int left = route.front().x, right = left, top = route.front().y, bottom = top;
   int narrowest = route.front().clearance;
   int previous_clearance = narrowest;
   for (const route_point &step : route) {
      const int width = std::max(right, step.x) - std::min(left, step.x);
      const int height = std::max(bottom, step.y) - std::min(top, step.y);
      const int room = std::min(narrowest, step.clearance) - 1;
      if (std::min(width, height) >= room) {
         harness::sleep_for(batch_s);
         const harness::Point at = hand.pointer();
         left = right = at.x;
         top = bottom = at.y;
         narrowest = previous_clearance;
      }
      hand.move(step.x, step.y);
      left = std::min(left, step.x);
      right = std::max(right, step.x);
      top = std::min(top, step.y);
      bottom = std::max(bottom, step.y);
      narrowest = std::min(narrowest, step.clearance);
      previous_clearance = step.clearance;
   }
}
