// Breadth-first search over a level image's path colour, and walking the route found.
#include "level_route.h"

#include <allegro.h>

#include <algorithm>
#include <queue>

#include "x_session.h"

std::vector<route_point> shortest_route(BITMAP *image, route_point start, int finish_row,
                                        pixel_box avoid)
{
   const int width = image->w;
   const int height = image->h;
   const int path_colour = getpixel(image, start.x, start.y);
   const auto walkable = [&](int x, int y) {
      const bool inside_avoid =
         x >= avoid.left && x <= avoid.right && y >= avoid.top && y <= avoid.bottom;
      return x >= 0 && y >= 0 && x < width && y < height && !inside_avoid &&
             getpixel(image, x, y) == path_colour;
   };
   const auto index = [width](int x, int y) { return y * width + x; };
   if (!walkable(start.x, start.y))
      return {};
   std::vector<int> came_from(static_cast<size_t>(width) * height, -1);

   std::queue<route_point> frontier;
   frontier.push(start);
   came_from[index(start.x, start.y)] = index(start.x, start.y);
   while (!frontier.empty()) {
      const route_point here = frontier.front();
      frontier.pop();
      if (here.y <= finish_row) {
         std::vector<route_point> route;
         for (int at = index(here.x, here.y);; at = came_from[at]) {
            route.push_back({at % width, at / width});
            if (at == index(start.x, start.y))
               break;
         }
         std::reverse(route.begin(), route.end());
         return route;
      }
      const route_point steps[] = {{here.x, here.y - 1}, {here.x - 1, here.y},
                                   {here.x + 1, here.y}, {here.x, here.y + 1}};
      for (const route_point next : steps) {
         if (walkable(next.x, next.y) && came_from[index(next.x, next.y)] < 0) {
            came_from[index(next.x, next.y)] = index(here.x, here.y);
            frontier.push(next);
         }
      }
   }
   return {};
}

void walk_route(harness::XClient &hand, const std::vector<route_point> &route)
{
   for (const route_point &step : route)
      hand.move(step.x, step.y);
}
