// Routes through a level image: the shortest way along the path colour into the finish band.
#pragma once

#include <vector>

struct BITMAP;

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
