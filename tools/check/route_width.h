// How much room a level leaves the pointer on its best way up.
#pragma once

#include <optional>

#include "layout.h"

struct BITMAP;

struct route_room {
   int width;              // narrowest width, in pixels
   screen_point tightest;  // where it is narrowest, the first such place from the start
};

// A wall is any pixel of `image` not of exactly `path_colour`, and every pixel of `covered`;
// the window's edge is none (below the finish band the path keeps a margin of wall from it,
// checked apart). Among the routes of non-wall pixels joined by side steps, as the maze run
// joins a move's pixels, from `start` to a pixel of row `finish_row` or above, takes the
// roomiest: the one whose pixels keep farthest from the
// walls where it is tightest. Its narrowest width is twice that distance (from pixel centre to
// the nearest wall pixel's centre, in a straight line) less one, rounded down: a corridor N
// pixels wide along a row or a column measures N when N is odd, N - 1 when it is even, and
// about as much at any slant. Empty when there is no route at all.
std::optional<route_room> roomiest_route(BITMAP *image, int path_colour, screen_box covered,
                                         screen_point start, int finish_row);
