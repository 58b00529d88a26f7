// The four built-in levels: their themes, backgrounds and hand-placed routes, traced into the
// line the level painter strokes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game_pictures.h"
#include "layout.h"
#include "level_painter.h"

namespace art {
namespace {

// Draws one of the four built-in levels. draw_level picks a row from the table that levels()
// builds, has trace_route turn the row's few hand-placed corners into a dense chain of points, and
// passes that chain with the row's look to paint_level. The look names one of meadow, lagoon,
// canyon and space, which paint the scenery from back to front. The random source made from the
// level's seed is the one handed on for the random details, so adding or removing one draw from it
// shifts the details drawn after it.
constexpr double pi = 3.14159265358979323846;

// The route leaves the game's start pad from its middle, its round end inside the pad.
constexpr double route_start_x = (start_pad.left + start_pad.right + 1) / 2.0,
                 route_start_y = start_pad.top + 8;

// A traced position in window pixels, y growing downwards.
struct point {
   double x, y;
};

// A corner of the route; the stretch that ends here may wave across its line.
struct waypoint {
   // The rows in levels() fill this struct by position, so the order of the fields matters: {622,
   // 292, 30, 3} is a corner at (622, 292) reached by a wave of amplitude 30 in three half-waves.
   double x, y;
   // Pixels to either side of the straight line; 0 keeps the stretch straight. It belongs to the
   // stretch arriving here, so it has no effect on a route's first corner.
   double wave_amplitude = 0;
   int half_waves = 0;
};

// A built-in level: its look, and its route's hand-placed corners, the path's width, how round
// its corners are and its kerb.
struct built_in_level {
   // Filled by position in levels(), as are the fields below; reordering them means reordering
   // each row.
   level_theme look;
   double width;
   // The distance from a right-angled corner at which its curve begins. Sharper turns begin
   // further away, and trace_route shortens the distance where a stretch is too short.
   double radius;
   double kerb;
   // Neighbouring corners must differ, because trace_route divides by the length of each stretch.
   // The route needs at least one corner, as the first is read unconditionally.
   std::vector<waypoint> route;
   std::uint32_t seed;  // of its background's details
};

// ---------------------------------------------------------------------------------------------
// Route geometry: straight stretches (optionally waving), corners rounded by quadratic curves.

std::vector<point> trace_route(const std::vector<waypoint> &route, double radius)
{
   const std::size_t n = route.size();
   // How far before and after each corner the straight line gives way to the curve. The two ends
   // keep 0, so the trace starts and finishes exactly on the first and last corners.
   std::vector<double> cut(n, 0.0);
   auto length = [&](std::size_t a, std::size_t b) {
      return std::hypot(route[b].x - route[a].x, route[b].y - route[a].y);
   };
   // Only inner corners have a stretch on both sides to round between.
   for (std::size_t i = 1; i + 1 < n; ++i) {
      const double lin = length(i - 1, i), lout = length(i, i + 1);
      // Unit vectors along the arriving and leaving stretches; their dot product is the cosine of
      // the turn.
      const double ix = (route[i].x - route[i - 1].x) / lin,
                   iy = (route[i].y - route[i - 1].y) / lin;
      const double ox = (route[i + 1].x - route[i].x) / lout,
                   oy = (route[i + 1].y - route[i].y) / lout;
      // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos gives
      // NaN, hence the clamp. The result is 0 for straight on and pi for a full reversal.
      const double turn = std::acos(std::clamp(ix * ox + iy * oy, -1.0, 1.0));
      // A right angle cuts exactly radius, since tan(pi / 4) is 1. The turn is held to 2.6 because
      // the tangent grows without bound towards a reversal. The 0.48 limits leave two corners
      // sharing a stretch at least 4% of it between them. In Star Trail the corner at (700, 380)
      // asks for about 44.2, but the stretch from (640, 430) is only 78.1 long, so it gets 37.5.
      cut[i] = std::min({radius * std::tan(std::min(turn, 2.6) / 2), 0.48 * lin, 0.48 * lout});
   }

   // The starting point is added here because the loops below begin at k = 1, each continuing from
   // the last point already in the list.
   std::vector<point> points = {{route[0].x, route[0].y}};
   for (std::size_t i = 1; i < n; ++i) {
      const double len = length(i - 1, i);
      const double dx = (route[i].x - route[i - 1].x) / len,
                   dy = (route[i].y - route[i - 1].y) / len;
      // The straight part runs from a, where the previous corner's curve ended, to b, where this
      // corner's curve begins.
      const point a = {route[i - 1].x + dx * cut[i - 1], route[i - 1].y + dy * cut[i - 1]};
      const point b = {route[i].x - dx * cut[i], route[i].y - dy * cut[i]};
      const double straight = std::hypot(b.x - a.x, b.y - a.y);
      // About one point every two pixels. Meadow's waving stretch is 446 long, less 64 at each
      // end, so 318 pixels give 159 steps. The minimum of 2 also covers a very short stretch.
      const int steps = std::max(2, static_cast<int>(straight / 2));
      for (int k = 1; k <= steps; ++k) {
         const double s = static_cast<double>(k) / steps;
         // The wave eases in over its first half-wave and out over its last, so it leaves and
         // joins the straight line without a kink.
         const int waves = std::max(route[i].half_waves, 1);
         // Reaches 1 at the end of the first half-wave and falls again from the start of the last.
         // With a single half-wave it peaks at 0.5, so such a wave swings to only half its
         // amplitude.
         const double ramp = std::clamp(std::min(s, 1 - s) * waves, 0.0, 1.0);
         // Smoothstep: its slope is 0 at both ends of the ramp.
         const double ease = ramp * ramp * (3 - 2 * ramp);
         // The sine covers a whole number of half-waves, so it is 0 at s = 1 and the stretch still
         // ends on b. In Meadow's wave of 30 with three half-waves, s = 1/6 gives an ease of 0.5
         // and an offset of 15, and s = 1/2 gives -30.
         const double wave = route[i].wave_amplitude * ease * std::sin(waves * pi * s);
         // (-dy, dx) is the stretch's direction turned a quarter, so the offset is square to the
         // line. Heading right, a positive wave moves the path down the window.
         points.push_back({a.x + (b.x - a.x) * s - dy * wave, a.y + (b.y - a.y) * s + dx * wave});
      }
      // The last corner has no leaving stretch, and a corner with no turn has no cut and needs no
      // curve.
      if (i + 1 < n && cut[i] > 0) {
         const double lout = length(i, i + 1);
         const point c = {route[i].x + (route[i + 1].x - route[i].x) / lout * cut[i],
                          route[i].y + (route[i + 1].y - route[i].y) / lout * cut[i]};
         // A quadratic Bézier from b to c with the corner itself as control point, so it leaves
         // and arrives along the two stretches. The path passes inside the corner, not through it.
         const int corner_steps = 24;
         for (int k = 1; k <= corner_steps; ++k) {
            const double t = static_cast<double>(k) / corner_steps, u = 1 - t;
            points.push_back({u * u * b.x + 2 * u * t * route[i].x + t * t * c.x,
                              u * u * b.y + 2 * u * t * route[i].y + t * t * c.y});
         }
      }
   }
   return points;
}

// ---------------------------------------------------------------------------------------------
// Backgrounds

void meadow(cairo_t *cr, random_source &random)
{
   // Covers the whole window first; the later layers go over it.
   vertical_gradient(cr, {118, 178, 74}, {62, 128, 52});
   for (int i = 0; i < 14; ++i)
      soft_spot(cr, random.range(0, window_width), random.range(0, window_height),
                random.range(60, 150), i % 2 ? rgb{150, 200, 90} : rgb{50, 110, 45}, 0.35);
   // Tufts of grass.
   cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
   for (int i = 0; i < 520; ++i) {
      const double x = random.range(0, window_width), y = random.range(0, window_height);
      const rgb blade = random.below(3) == 0 ? rgb{168, 214, 96} : rgb{40, 96, 38};
      set_colour(cr, blade, 0.55);
      cairo_set_line_width(cr, 1.6);
      // Five blades fan out from a base 8 pixels wide to tips about 20 pixels apart, each with its
      // own height.
      for (int b = -2; b <= 2; ++b) {
         cairo_move_to(cr, x + b * 2, y);
         cairo_curve_to(cr, x + b * 2, y - 6, x + b * 4, y - 8, x + b * 5 + random.range(-1, 1),
                        y - random.range(9, 14));
         cairo_stroke(cr);
      }
   }
   // Flowers: white daisies, pink and violet blossoms with yellow hearts.
   const rgb petals[] = {{250, 250, 246}, {246, 140, 190}, {176, 130, 230}, {250, 250, 246}};
   for (int i = 0; i < 90; ++i) {
      const double x = random.range(10, 790), y = random.range(10, 590);
      const double size = random.range(3.0, 5.0);
      set_colour(cr, petals[random.below(4)]);
      for (int p = 0; p < 5; ++p) {
         // Five petals evenly spaced; adding i turns each flower differently without another
         // random draw.
         const double angle = p * 2 * pi / 5 + i;
         cairo_arc(cr, x + std::cos(angle) * size, y + std::sin(angle) * size, size * 0.62, 0,
                   2 * pi);
         cairo_fill(cr);
      }
      set_colour(cr, {255, 214, 40});
      cairo_arc(cr, x, y, size * 0.5, 0, 2 * pi);
      cairo_fill(cr);
   }
   // Comes last so that it lies over all the scenery.
   vignette(cr, 0.35);
}

void lagoon(cairo_t *cr, random_source &random)
{
   vertical_gradient(cr, {24, 104, 150}, {10, 48, 96});
   for (int i = 0; i < 10; ++i)
      soft_spot(cr, random.range(0, window_width), random.range(0, window_height),
                random.range(80, 180), {60, 170, 200}, 0.25);
   // Ripples.
   cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
   for (int i = 0; i < 150; ++i) {
      const double x = random.range(0, window_width), y = random.range(0, window_height),
                   len = random.range(14, 40);
      set_colour(cr, {190, 236, 255}, random.range(0.18, 0.4));
      cairo_set_line_width(cr, 1.5);
      cairo_move_to(cr, x - len, y);
      cairo_curve_to(cr, x - len / 3, y - 4, x + len / 3, y + 4, x + len, y);
      cairo_stroke(cr);
   }
   // Lily pads with a few pale blossoms, and rising bubbles.
   for (int i = 0; i < 26; ++i) {
      const double x = random.range(20, 780), y = random.range(20, 580), r = random.range(9, 17);
      const double notch = random.range(0, 2 * pi);
      // The shadow goes down first, the same shape moved by (2, 3), so that the pad covers all but
      // its edge.
      set_colour(cr, {22, 70, 60}, 0.4);
      cairo_move_to(cr, x + 2, y + 3);
      cairo_arc(cr, x + 2, y + 3, r, notch + 0.35, notch + 2 * pi - 0.35);
      cairo_close_path(cr);
      cairo_fill(cr);
      set_colour(cr, {74, 150, 70});
      cairo_move_to(cr, x, y);
      // Starting at the centre and leaving 0.35 radians out on each side of notch makes a disc
      // with a wedge missing.
      cairo_arc(cr, x, y, r, notch + 0.35, notch + 2 * pi - 0.35);
      cairo_close_path(cr);
      cairo_fill(cr);
      set_colour(cr, {110, 186, 90});
      cairo_set_line_width(cr, 1);
      cairo_arc(cr, x, y, r * 0.6, notch + 0.6, notch + 2 * pi - 0.6);
      cairo_stroke(cr);
      // Every third pad, 9 of the 26, carries a blossom.
      if (i % 3 == 0) {
         set_colour(cr, {255, 236, 246});
         for (int p = 0; p < 6; ++p) {
            const double angle = p * pi / 3;
            cairo_arc(cr, x + std::cos(angle) * 3.5, y + std::sin(angle) * 3.5, 3, 0, 2 * pi);
            cairo_fill(cr);
         }
         set_colour(cr, {255, 210, 60});
         cairo_arc(cr, x, y, 2.5, 0, 2 * pi);
         cairo_fill(cr);
      }
   }
   for (int i = 0; i < 60; ++i) {
      const double x = random.range(0, window_width), y = random.range(0, window_height),
                   r = random.range(1.5, 4);
      set_colour(cr, {220, 246, 255}, 0.5);
      cairo_set_line_width(cr, 1);
      cairo_arc(cr, x, y, r, 0, 2 * pi);
      cairo_stroke(cr);
   }
   vignette(cr, 0.4);
}

void canyon(cairo_t *cr, random_source &random)
{
   vertical_gradient(cr, {176, 86, 56}, {96, 40, 44});
   // Rock strata: wavy bands of reds, ochres and browns.
   const rgb strata[] = {{196, 110, 66}, {150, 64, 50}, {214, 140, 84},
                         {128, 54, 48},  {170, 90, 60}, {110, 46, 44}};
   double y = -10;
   int band = 0;
   // Bands are laid downwards until they pass the bottom edge. Each advances by at least 20.8
   // pixels, 0.8 of the smallest thickness, so the loop ends.
   while (y < 620) {
      const double thickness = random.range(26, 60);
      const double phase = random.range(0, 2 * pi), amplitude = random.range(4, 12);
      cairo_new_path(cr);
      cairo_move_to(cr, 0, y + amplitude * std::sin(phase));
      for (int x = 0; x <= window_width; x += 10)
         cairo_line_to(cr, x, y + amplitude * std::sin(phase + x / 90.0));
      // The lower edge is traced back from right to left to close the shape. Its different phase
      // and wavelength make the band's thickness vary along its length.
      for (int x = window_width; x >= 0; x -= 10)
         cairo_line_to(cr, x, y + thickness + amplitude * std::sin(phase + 0.7 + x / 80.0));
      cairo_close_path(cr);
      set_colour(cr, strata[band % 6], 0.55);
      cairo_fill(cr);
      // The next band overlaps this one by a fifth: a band 50 thick puts the next one 40 lower.
      y += thickness * 0.8;
      ++band;
   }
   // Pebbles and cracks.
   for (int i = 0; i < 160; ++i) {
      const double x = random.range(0, window_width), py = random.range(0, window_height);
      const double rx = random.range(2, 6), ry = rx * random.range(0.5, 0.8);
      cairo_save(cr);
      cairo_translate(cr, x, py);
      // A unit circle under this scale becomes an ellipse. The path survives cairo_restore but the
      // colour would not, so the colour is set after it.
      cairo_scale(cr, rx, ry);
      cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
      cairo_restore(cr);
      set_colour(cr, random.below(2) ? rgb{90, 40, 36} : rgb{230, 176, 120}, 0.6);
      cairo_fill(cr);
   }
   cairo_set_line_width(cr, 1.2);
   for (int i = 0; i < 24; ++i) {
      double x = random.range(0, window_width), cy = random.range(0, window_height);
      cairo_move_to(cr, x, cy);
      // Each of the six segments drops 4 to 14 pixels while drifting sideways, so a crack always
      // runs downwards, 24 to 84 pixels in all.
      for (int s = 0; s < 6; ++s) {
         x += random.range(-14, 14);
         cy += random.range(4, 14);
         cairo_line_to(cr, x, cy);
      }
      set_colour(cr, {70, 28, 30}, 0.55);
      cairo_stroke(cr);
   }
   // Little cacti.
   for (int i = 0; i < 14; ++i) {
      const double x = random.range(30, 770), base = random.range(60, 590);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      set_colour(cr, {60, 120, 70});
      cairo_set_line_width(cr, 6);
      cairo_move_to(cr, x, base);
      cairo_line_to(cr, x, base - 22);
      cairo_stroke(cr);
      cairo_set_line_width(cr, 4);
      cairo_move_to(cr, x, base - 9);
      cairo_line_to(cr, x - 7, base - 11);
      cairo_line_to(cr, x - 7, base - 18);
      cairo_stroke(cr);
      cairo_move_to(cr, x, base - 13);
      cairo_line_to(cr, x + 7, base - 15);
      cairo_line_to(cr, x + 7, base - 21);
      cairo_stroke(cr);
   }
   vignette(cr, 0.45);
}

void space(cairo_t *cr, random_source &random)
{
   vertical_gradient(cr, {8, 8, 26}, {24, 10, 44});
   // Nebulae.
   const rgb clouds[] = {{120, 40, 160}, {30, 80, 170}, {170, 40, 90}};
   for (int i = 0; i < 16; ++i)
      soft_spot(cr, random.range(0, window_width), random.range(0, window_height),
                random.range(80, 220), clouds[i % 3], random.range(0.12, 0.3));
   // Stars, a few of them bright with rays.
   for (int i = 0; i < 700; ++i) {
      const double x = random.range(0, window_width), y = random.range(0, window_height);
      // About nine stars in ten are small.
      const double r = random.uniform() < 0.9 ? random.range(0.4, 1.0) : random.range(1.0, 1.8);
      const rgb tint = random.below(3) == 0 ? rgb{170, 200, 255} : rgb{240, 240, 255};
      set_colour(cr, tint, random.range(0.4, 0.95));
      cairo_arc(cr, x, y, r, 0, 2 * pi);
      cairo_fill(cr);
   }
   for (int i = 0; i < 10; ++i) {
      const double x = random.range(20, 780), y = random.range(20, 580);
      soft_spot(cr, x, y, 9, {200, 220, 255}, 0.6);
      set_colour(cr, {230, 240, 255}, 0.7);
      cairo_set_line_width(cr, 1);
      cairo_move_to(cr, x - 8, y);
      cairo_line_to(cr, x + 8, y);
      cairo_move_to(cr, x, y - 8);
      cairo_line_to(cr, x, y + 8);
      cairo_stroke(cr);
   }
   // A ringed planet low on the right.
   const double px = 700, py = 470, pr = 46;
   // The inner circle sits up and to the left of the centre, which places the highlight there. The
   // outer circle matches the disc, so the darkest stop falls on its rim.
   cairo_pattern_t *body = cairo_pattern_create_radial(px - 18, py - 18, 4, px, py, pr);
   add_stop(body, 0, {130, 200, 230});
   add_stop(body, 0.7, {50, 90, 160});
   add_stop(body, 1, {20, 30, 70});
   cairo_set_source(cr, body);
   cairo_arc(cr, px, py, pr, 0, 2 * pi);
   cairo_fill(cr);
   // The context holds its own reference to the pattern, so this releases only the one made here.
   cairo_pattern_destroy(body);
   cairo_save(cr);
   cairo_translate(cr, px, py);
   cairo_rotate(cr, -0.35);
   cairo_scale(cr, 1, 0.25);
   cairo_set_line_width(cr, 9);
   set_colour(cr, {190, 170, 230}, 0.65);
   cairo_arc(cr, 0, 0, pr * 1.6, 0, 2 * pi);
   cairo_restore(cr);
   cairo_stroke(cr);
   vignette(cr, 0.5);
}

// ---------------------------------------------------------------------------------------------
// The levels

std::vector<built_in_level> levels()
{
   // Far enough up to hide the path's end: half of Meadow's width, the largest, is 24, so even a
   // round end stops at -16. When moving corners, keep neighbouring stretches apart by their waves
   // and widths too. Star Trail's rows at 530 and 482 swing by at most 8 and 10, leaving at least
   // 30 between their centre lines.
   const double top = -40;  // the path runs out through the top of the window
   return {
      {{"Meadow", {236, 196, 112}, {120, 84, 40}, std::nullopt, meadow},
       48,
       64,
       5,
       {{route_start_x, route_start_y},
        {412, 462},
        {176, 462},
        {176, 292},
        {622, 292, 30, 3},
        {622, top}},
       11},
      {{"Lagoon", {255, 132, 116}, {110, 34, 40}, std::nullopt, lagoon},
       32,
       46,
       4,
       {{route_start_x, route_start_y},
        {412, 500},
        {664, 500},
        {664, 394},
        {136, 394, 18, 5},
        {136, 282},
        {566, 282},
        {566, 168},
        {236, 168, 14, 3},
        {236, top}},
       22},
      {{"Canyon", {84, 226, 204}, {20, 70, 70}, std::nullopt, canyon},
       20,
       30,
       3,
       {{route_start_x, route_start_y},
        {412, 522},
        {700, 522, 10, 6},
        {700, 446},
        {100, 446, 14, 10},
        {100, 112},
        {190, 112},
        {190, 356},
        {280, 356},
        {280, 112},
        {370, 112},
        {370, 356},
        {460, 356},
        {460, 112},
        {550, 112},
        {550, 356},
        {640, 356},
        {640, top}},
       33},
      // The neon tube: its yellow core inside a dark rim, the glow beyond.
      {{"Star Trail", {255, 226, 64}, {84, 38, 16}, rgb{255, 170, 40}, space},
       10,
       16,
       4,
       {{route_start_x, route_start_y},
        {412, 530},
        {710, 530, 8, 12},
        {710, 482},
        {90, 482, 10, 24},
        {90, 430},
        {640, 430},
        {700, 380},
        {150, 380, 8, 18},
        {90, 330},
        {90, 110},
        {147, 110},
        {147, 290},
        {205, 290},
        {205, 110},
        {262, 110},
        {262, 290},
        {320, 290},
        {320, 110},
        {377, 110},
        {377, 290},
        {434, 290},
        {434, 110},
        {492, 110},
        {492, 290},
        {549, 290},
        {549, 110},
        {607, 110},
        {607, 290},
        {664, 290},
        {664, top}},
       44},
   };
}

}  // namespace

// Numbers count from 1 while the table counts from 0. The checked at() throws std::out_of_range
// for any number outside 1 to 4.
image draw_level(int number)
{
   const built_in_level level = levels().at(number - 1);
   // Unsigned multiplication wraps without harm, and an odd factor keeps different seeds
   // different.
   random_source random(level.seed * 2654435761u);
   // The pieces start empty and are filled below. The last corner's x is where the path leaves
   // through the top, 622 for Meadow.
   level_route route = {{}, level.width, level.kerb, level.route.back().x, {}};
   // Every traced point becomes a line piece, curves and waves included, as trace_route has
   // already broken them into short steps.
   for (const point &p : trace_route(level.route, level.radius))
      route.pieces.push_back({route_piece::line, p.x, p.y, 0, 0, 0});
   return paint_level(number, level.look, route, "", random);
}

}  // namespace art
