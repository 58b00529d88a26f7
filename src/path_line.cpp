// The pixels of a move's straight line, walked by side steps.
#include "path_line.h"

#include <allegro.h>

#include <cstdlib>

move_outcome follow_move(BITMAP *image, int path_colour, int from_x, int from_y, int to_x, int to_y,
                         int finish_row)
{
   const long long run_x = std::abs(to_x - from_x);
   const long long run_y = std::abs(to_y - from_y);
   const int step_x = to_x > from_x ? 1 : -1;
   const int step_y = to_y > from_y ? 1 : -1;
   // getpixel answers -1 outside the picture, which is never a path colour.
   const auto on_path = [&](int x, int y) { return getpixel(image, x, y) == path_colour; };
   int x = from_x;
   int y = from_y;
   long long taken_x = 0;
   long long taken_y = 0;
   while (taken_x < run_x || taken_y < run_y) {
      // The line leaves the current pixel through the side it reaches first: the column
      // boundary at (taken_x + 1/2) / run_x of the way, the row boundary at
      // (taken_y + 1/2) / run_y; equal, it leaves through the corner.
      const long long column_first = (2 * taken_x + 1) * run_y;
      const long long row_first = (2 * taken_y + 1) * run_x;
      if (column_first < row_first) {
         x += step_x;
         ++taken_x;
      } else if (row_first < column_first) {
         y += step_y;
         ++taken_y;
      } else if (on_path(x + step_x, y)) {
         x += step_x;
         ++taken_x;
      } else {
         y += step_y;
         ++taken_y;
      }
      if (!on_path(x, y))
         return move_outcome::off_path;
      if (y <= finish_row)
         return move_outcome::finished;
   }
   return move_outcome::on_path;
}
