// Routes through a level, one rule for the checker and for the tests that play along them, and
// how much room the roomiest leaves the pointer.
#pragma once

#include <optional>
#include <vector>

#include "layout.h"

struct BITMAP;

// Throughout, a wall is any pixel of `image` not of exactly `path_colour`, every pixel of
// `covered`, and all that lies outside the picture, where the game takes the pointer to be off
// the path. A route joins non-wall pixels by side steps, as the maze run joins a move's pixels,
// from `start` to the first pixel it reaches of row `finish_row` or above. A pixel's room is
// the straight-line distance from its centre to the nearest wall pixel's centre.

struct route_room {
   int width;  // narrowest width, in pixels
   // Where it is narrowest: the first such place from the start along the route that keeps to
   // the roomiest pixels, so a place where the path itself is that narrow.
   screen_point tightest;
   // Of the routes that keep that room, the shortest, from `start` into the finish band.
   std::vector<screen_point> pixels;
};

// The roomiest route: the one whose pixels keep the most room where it is tightest. Its narrowest
// width is twice that room less one, rounded down: a corridor N pixels wide along a row or a
// column measures N when N is odd, N - 1 when it is even, and about as much at any slant. Empty
// when there is no route at all.
std::optional<route_room> roomiest_route(BITMAP *image, int path_colour, screen_box covered,
                                         screen_point start, int finish_row);

// The shortest route, which keeps to the inside of every bend, next to the wall; empty when there
// is no route.
std::vector<screen_point> shortest_route(BITMAP *image, int path_colour, screen_box covered,
                                         screen_point start, int finish_row);

// Each pixel's number of side steps from `start` over non-wall pixels, row by row; -1 where none
// leads.
std::vector<int> side_steps_from(BITMAP *image, int path_colour, screen_box covered,
                                 screen_point start);

// Each pixel's room squared, row by row: 0 on a wall.
std::vector<double> squared_room(BITMAP *image, int path_colour, screen_box covered);
