// The one painter of level pictures, the built-in levels' and the generated packs': a themed
// background, the route stroked as a path of one exact colour with its kerb and the start pad,
// the finish band and flag, the start mark and the caption.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "drawing_kit.h"
#include "layout.h"

namespace art {

// How a level looks.
struct level_theme {
   const char *name;
   rgb path;  // the one exact colour of the path
   // The kerb drawn around it, opaque: the only colour beside the path, so it must contrast
   // with the path to every eye, as steadyhand-check measures.
   rgb kerb;
   std::optional<rgb> glow;  // a neon glow outside the kerb, in place of a hard shadow
   void (*background)(cairo_t *cr, random_source &random);
};

// A piece of the route's middle line: from where the line stands, straight on to (x, y), or
// along an arc of a circle about (x, y) from angle `from` to `to`, the angle growing or not.
struct route_piece {
   enum shape { line, arc, arc_back } kind;
   double x, y;
   double radius, from, to;
};

// A level's route as the painter strokes it: the first piece gives only the point where the
// middle line begins.
struct level_route {
   std::vector<route_piece> pieces;
   double width;   // of the path
   double kerb;    // on each side of it
   double exit_x;  // where the middle line leaves through the window's top
   // The pixels that are path, row after row over the window; when empty, the pixels that the
   // path's stroke covers wholly.
   std::vector<bool> path_pixels;
};

// The start pad is the game's, with corners of this radius; the route leaves it upwards.
constexpr int pad_radius = 12;
// The plaque under the game's label box, which the route keeps clear of.
constexpr screen_box plaque = {label_box.left - 9, label_box.top - 6, label_box.right + 10,
                               label_box.bottom + 7};

// The picture of level `number`; its caption names the theme, then `tag` when there is one, and
// `random` scatters the background's details.
image paint_level(int number, const level_theme &theme, const level_route &route,
                  const std::string &tag, random_source &random);

}  // namespace art
