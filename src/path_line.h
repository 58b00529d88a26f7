// Which pixels of a path connect, and the pixels a pointer's move crosses on its way: one rule
// for the maze run and for the level checker, so a level the checker passes is one the run
// lets a player through.
#pragma once

struct BITMAP;

struct pixel_step {
   int dx;
   int dy;
};

// Two pixels connect when they share a side. A route, and a move, goes from pixel to pixel by
// these steps only: touching corners do not connect.
inline constexpr pixel_step side_steps[4] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};

enum class move_outcome {
   on_path,   // every pixel crossed is of the path colour, none in the finish band
   off_path,  // the move touched a pixel of another colour, or left the picture
   finished,  // the move reached the finish band with every pixel before it on the path
};

// Follows a move from (from_x, from_y), already tested, to (to_x, to_y) across `image` pixel by
// pixel, in order from the old end, by side steps that keep to the straight line between them.
// Where the line runs exactly through a corner it passes through either side pixel that is of
// the path, so it touches wall only where both are. It stops at the first pixel that is not of
// `path_colour` and at the first pixel of row `finish_row` or above.
move_outcome follow_move(BITMAP *image, int path_colour, int from_x, int from_y, int to_x, int to_y,
                         int finish_row);
