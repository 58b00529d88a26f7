// Routes through a level image: ways along the path colour into the finish band.
#pragma once

#include <vector>

struct BITMAP;

struct route_point {
   int x;
   int y;
   int clearance;  // pixels to the nearest wall, counted in king moves (1 at the path's edge)
};

struct pixel_box {
   int left, top, right, bottom;  // inclusive
};

// The shortest 4-connected route of pixels of exactly the colour found at `start`, from `start`
// to the first pixel whose row is `finish_row` or less, never entering `avoid`. Empty when no
// such route exists.
std::vector<route_point> shortest_route(BITMAP *image, route_point start, int finish_row,
                                        pixel_box avoid);

// A 4-connected route like shortest_route's that keeps to the middle of the path where it can,
// for a hand that wobbles: it pays for every pixel closer to a wall than `wanted_clearance`.
std::vector<route_point> middle_route(BITMAP *image, route_point start, int finish_row,
                                      pixel_box avoid, int wanted_clearance = 8);

namespace harness {
class XClient;
}

// Moves the real pointer along `route` one pixel at a time, as slowly as the path is narrow.
// The library sets the pointer's column and row one after the other, and a pass of the maze
// run can read the column of one input batch with the row of the next: the pointer must not
// move further in one batch (about 10 ms) than the path leaves room for.
void walk_route(harness::XClient &hand, const std::vector<route_point> &route);
