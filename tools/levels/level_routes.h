// The routes of generated levels: a maze drawn on a grid of cells with a fixed random source,
// and the way through it from the start pad to the finish band, graded by difficulty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layout.h"

namespace generator {

// splitmix64: the same numbers from the same seed with any compiler and standard library. A pack
// is shared as its seed, so this stream, which lays out every pack's routes, stays as it is; the
// drawing kit's random_source, which scatters the decoration of the game's own pictures and of
// every pack, stays too, or the built game's pictures and every seed's pack would change.
class route_random {
  public:
   explicit route_random(std::uint64_t seed) : state_(seed) {}
   std::uint64_t next();
   int below(int n);  // 0 .. n-1

  private:
   std::uint64_t state_;
};

enum class difficulty { easy, normal, hard };

// "easy", "normal" or "hard"; false when the name is none of them.
bool difficulty_from_name(const std::string &name, difficulty &out);
const char *difficulty_name(difficulty d);

// How a level of a pack is cut: the path's width in whole pixels, the kerb around it, the
// spacing of the grid its route follows, and the length of route wanted (along its middle line,
// from the start point's row to the finish row, corners taken square).
struct grade {
   int width;
   int kerb;
   int pitch;
   int min_length;
   int max_length;
};

const grade &grade_of(difficulty d, int level);  // level 1 .. 4

// A pixel centre: the point (x + 0.5, y + 0.5) of the picture.
struct pixel {
   int x, y;
};

struct route {
   // The middle line: from the start pad, through the corners, out through the window's top.
   std::vector<pixel> corners;
   int length = 0;  // from the start point's row up to the finish row
   int turns = 0;   // corners between the first and the last point
};

// The route of one level, drawn with `random`, with more turns than `more_turns_than`; empty
// corners when no maze tried gave such a route of the wanted length.
route make_route(const grade &g, int more_turns_than, route_random &random);

// The game's start pad, its right and bottom exclusive here, and the middle of it, where
// routes leave it.
constexpr int pad_left = start_pad.left, pad_top = start_pad.top, pad_right = start_pad.right + 1,
              pad_bottom = start_pad.bottom + 1;
constexpr int route_start_x = (pad_left + pad_right) / 2;

}  // namespace generator
