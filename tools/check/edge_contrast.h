// How plainly a level's path stands apart from the wall beside it, to every eye: the contrast
// of each wall pixel that touches the path through a side, under normal colour vision and the
// three simulated dichromacies.
#pragma once

struct BITMAP;

enum class vision { normal, protanopia, deuteranopia, tritanopia };

inline constexpr vision visions[4] = {vision::normal, vision::protanopia, vision::deuteranopia,
                                      vision::tritanopia};
inline constexpr int vision_count = 4;

const char *vision_name(vision v);

// WCAG 2.1 asks this contrast of the parts of a graphic that a user must tell apart: a path
// pixel and the wall beside it are the one thing a player must tell apart.
inline constexpr double edge_contrast_goal = 3.0;

// The contrast of two colours, 0xRRGGBB each, as WCAG 2.1 defines it from their relative
// luminances, with the colours first seen as `seen_by` sees them: 1 to 21.
double contrast_ratio(int rgb_a, int rgb_b, vision seen_by);

struct edge_measure {
   long touching = 0;  // wall pixels that share a side with a path pixel
   long below = 0;     // of those, the ones below the goal under any of the four visions
   // Vision by vision: how many of them fall below the goal, and the lowest ratio of any (21,
   // the highest there is, when none touches the path).
   long below_by[vision_count] = {};
   double lowest_by[vision_count] = {21, 21, 21, 21};

   bool falls_short() const { return below > 0; }
   // The vision under which the edge is least plain, the first such in `visions`.
   vision least_plain() const;
   double lowest() const { return lowest_by[static_cast<int>(least_plain())]; }
};

// Measures the path's edge in `image`: a path pixel is one of exactly `path_colour`, as the
// game judges it, and every other pixel is wall.
edge_measure measure_edge(BITMAP *image, int path_colour);
