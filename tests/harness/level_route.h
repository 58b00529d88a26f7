// Routes through a level image: the shortest way along the path colour into the finish band,
// and walking it with the real pointer.
#pragma once

#include <vector>

struct BITMAP;

namespace harness {
class XClient;
}

struct route_point {
   int x;
   int y;
};

struct pixel_box {
   int left, top, right, bottom;  // inclusive
};

// The shortest 4-connected route of pixels of exactly the colour found at `start`, from `start`
// to the first pixel whose row is `finish_row` or less, never entering `avoid`. Empty when no
// such route exists.
std::vector<route_point> shortest_route(BITMAP *image, route_point start, int finish_row,
                                        pixel_box avoid);

// Moves the real pointer along `route` one pixel at a time, so that every position the game
// can sample lies on the route.
void walk_route(harness::XClient &hand, const std::vector<route_point> &route);
