// The scary picture shown at the very end: a ghastly face filling the window, drawn from
// gradients and seeded noise: hollow eyes with a red glint, a gaping mouth, cracks and tears.
#include <algorithm>
#include <cmath>
#include <vector>

#include "layout.h"
#include "game_pictures.h"

namespace art {
namespace {

// Paints one picture back to front on a single cairo canvas: room and glow, head, face details,
// hair, then grain and darkening. The helpers share the context and split the work: some only
// leave a path or set a source for the caller to paint, others paint a whole feature. One
// generator with a constant seed is passed through them by reference, so the sequence of calls
// fixes the picture, and an added, removed or moved random draw changes whatever comes after it.
// Face details are drawn under a clip of the head's outline, which must be lifted before the hair.
constexpr double pi = 3.14159265358979323846;

// Only sets the source; the caller still has to fill or paint. Each stop is a position from 0 to
// 1, a colour and an opacity. Inside r0 the first stop holds and beyond r1 the last one does, so a
// last stop of opacity 0 fades to nothing, while an opaque one colours everything outside.
void radial(cairo_t *cr, double x, double y, double r0, double r1,
            std::initializer_list<std::pair<double, std::pair<rgb, double>>> stops)
{
   cairo_pattern_t *pattern = cairo_pattern_create_radial(x, y, r0, x, y, r1);
   for (const auto &stop : stops)
      add_stop(pattern, stop.first, stop.second.first, stop.second.second);
   cairo_set_source(cr, pattern);
   // The context holds its own reference to the source, so the pattern outlives this release.
   cairo_pattern_destroy(pattern);
}

// A closed blob around (x, y): an ellipse whose edge wavers by up to jitter, smoothly for a
// few harmonics, raggedly for many.
void ragged_ellipse(cairo_t *cr, random_source &random, double x, double y, double rx, double ry,
                    double angle, double jitter, int harmonics = 5)
{
   std::vector<double> amplitude(harmonics), phase(harmonics);
   for (int k = 0; k < harmonics; ++k) {
      // Dividing by the root of the count keeps the overall wobble similar however many waves are
      // added. With jitter 10 and 5 harmonics, one wave gets an amplitude between about 1.3 and
      // 4.5.
      amplitude[k] = random.range(0.3, 1.0) * jitter / std::sqrt(static_cast<double>(harmonics));
      phase[k] = random.range(0, 2 * pi);
   }
   const int n = 180;
   cairo_new_path(cr);
   // The 180 points lie 2 degrees apart and stop one short of the full turn; closing the path
   // joins the last to the first.
   for (int i = 0; i < n; ++i) {
      const double t = 2 * pi * i / n;
      double wobble = 0;
      // Whole-number frequencies make the wave meet itself after a full turn, so there is no step
      // at the seam. They start at 3 because 1 and 2 would mostly shift or stretch the ellipse
      // instead of roughening it.
      for (int k = 0; k < harmonics; ++k)
         wobble += amplitude[k] * std::sin((k + 3) * t + phase[k]);
      // Dividing by the radius turns the wobble into the same distance on both axes: radii 62 and
      // 76 with a wobble of 5 become 67 and 81. Both radii must be nonzero.
      const double kx = 1 + wobble / rx, ky = 1 + wobble / ry;
      const double ex = std::cos(t) * rx * kx, ey = std::sin(t) * ry * ky;
      const double px = x + ex * std::cos(angle) - ey * std::sin(angle);
      const double py = y + ex * std::sin(angle) + ey * std::cos(angle);
      if (i == 0)
         cairo_move_to(cr, px, py);
      else
         cairo_line_to(cr, px, py);
   }
   cairo_close_path(cr);
}

// Leaves a closed path unpainted, mirrored about x = 400 (176 on the left answers 624 on the
// right). The caller uses it twice, as a fill and as a clip.
void head_outline(cairo_t *cr)
{
   cairo_new_path(cr);
   cairo_move_to(cr, 400, 36);
   cairo_curve_to(cr, 540, 36, 628, 140, 624, 270);
   cairo_curve_to(cr, 622, 360, 600, 420, 566, 480);
   cairo_curve_to(cr, 530, 560, 470, 640, 400, 640);
   cairo_curve_to(cr, 330, 640, 270, 560, 234, 480);
   cairo_curve_to(cr, 200, 420, 178, 360, 176, 270);
   cairo_curve_to(cr, 172, 140, 260, 36, 400, 36);
   cairo_close_path(cr);
}

// A crack: a jagged walk that thins out, sometimes forking.
void crack(cairo_t *cr, random_source &random, double x, double y, double angle, double width,
           int depth)
{
   double px = x, py = y;
   const int steps = 7 + random.below(6);
   // A main crack starts at width 3.2 and is still about 0.6 wide at a twelfth segment, so its
   // step count ends it. Forks start thinner and can reach the 0.4 limit first.
   for (int s = 0; s < steps && width > 0.4; ++s) {
      angle += random.range(-0.6, 0.6);
      const double len = random.range(8, 20);
      const double nx = px + std::cos(angle) * len, ny = py + std::sin(angle) * len;
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      // The pale line goes down first, one unit right and below, so the dark one leaves a lit edge
      // that gives the crack depth.
      cairo_move_to(cr, px + 1, py + 1);
      cairo_line_to(cr, nx + 1, ny + 1);
      set_colour(cr, {235, 230, 205}, 0.35);
      cairo_set_line_width(cr, width * 0.7);
      cairo_stroke(cr);
      cairo_move_to(cr, px, py);
      cairo_line_to(cr, nx, ny);
      set_colour(cr, {18, 10, 8}, 0.9);
      cairo_set_line_width(cr, width);
      cairo_stroke(cr);
      // The depth test bounds the recursion: main cracks are 0, forks 1 and 2, and those at 2
      // never fork. A fork draws from the same generator before this walk goes on, so it also
      // changes the rest of its parent.
      if (depth < 2 && random.below(4) == 0)
         crack(cr, random, nx, ny, angle + random.range(0.5, 1.1) * (random.below(2) ? 1 : -1),
               width * 0.6, depth + 1);
      px = nx;
      py = ny;
      width *= 0.86;
   }
}

void eye(cairo_t *cr, random_source &random, double x, double y, double tilt)
{
   // A bruised ring sinking into the socket.
   ragged_ellipse(cr, random, x, y + 6, 92, 100, tilt, 10);
   radial(cr, x, y + 6, 30, 104,
          {{0, {{40, 20, 18}, 0.9}}, {0.6, {{60, 40, 34}, 0.55}}, {1, {{80, 70, 60}, 0}}});
   cairo_fill(cr);
   // The hollow.
   ragged_ellipse(cr, random, x, y, 62, 76, tilt, 9);
   // The gradient is centred 8 below the hollow, so the upper rim comes out lightest. Wobble and
   // tilt aside, the top edge is 84 from that centre, past the last stop, while the bottom edge is
   // 68 away and still darker.
   radial(cr, x, y + 8, 4, 80,
          {{0, {{0, 0, 0}, 1}},
           {0.7, {{6, 0, 0}, 1}},
           {0.9, {{40, 10, 8}, 1}},
           {1, {{70, 40, 30}, 1}}});
   cairo_fill(cr);
   // A red glint deep inside.
   const double gx = x + std::sin(tilt) * 6, gy = y + 14;
   // The sine moves the glint towards the nose in both eyes: tilts of 0.28 and -0.28 put it at
   // about 307.7 and 492.3 for eyes at 306 and 494.
   radial(cr, gx, gy, 0, 26,
          {{0, {{255, 40, 20}, 0.9}}, {0.35, {{180, 0, 0}, 0.45}}, {1, {{80, 0, 0}, 0}}});
   cairo_arc(cr, gx, gy, 26, 0, 2 * pi);
   cairo_fill(cr);
   radial(cr, gx, gy, 0, 5, {{0, {{255, 240, 200}, 1}}, {1, {{255, 60, 30}, 0.0}}});
   cairo_arc(cr, gx, gy, 5, 0, 2 * pi);
   cairo_fill(cr);
}

void tear(cairo_t *cr, random_source &random, double x, double y)
{
   const double length = random.range(90, 190);
   double px = x;
   cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
   cairo_move_to(cr, px, y);
   // Sideways steps add up, and px keeps the final one so that the drop hangs under the end of the
   // trail.
   for (double d = 8; d <= length; d += 8) {
      px += random.range(-2.5, 2.5);
      cairo_line_to(cr, px, y + d);
   }
   set_colour(cr, {90, 0, 4}, 0.95);
   cairo_set_line_width(cr, random.range(4, 7));
   cairo_stroke(cr);
   // The stroke has cleared the path, so no line joins the trail to this circle.
   cairo_arc(cr, px, y + length + 4, 5.5, 0, 2 * pi);
   set_colour(cr, {110, 0, 6});
   cairo_fill(cr);
   cairo_arc(cr, px - 1.5, y + length + 2.5, 1.5, 0, 2 * pi);
   set_colour(cr, {255, 160, 150}, 0.6);
   cairo_fill(cr);
}

// Here y is the gum line, from which upper teeth grow down and lower ones up. Roots bulge outwards
// past it, so the caller clips to the mouth first.
void teeth(cairo_t *cr, random_source &random, double cx, double y, double half_width, bool upper)
{
   const int count = 9;
   for (int i = 0; i < count; ++i) {
      if (random.below(6) == 0)
         continue;  // a gap
      const double t = (i + 0.5) / count;
      const double x = cx - half_width + t * 2 * half_width;
      // Runs from near 0 at the corners to 1 in the middle: about 0.21 for the first tooth and
      // exactly 1 for the fifth. It pushes the middle roots out by 10 and leaves the end teeth
      // about 0.64 of full length.
      const double curve = (1 - std::pow(2 * t - 1, 2));
      const double root = upper ? y - 10 * curve : y + 10 * curve;
      const double w = 2 * half_width / count * random.range(0.7, 0.95);
      const double len = random.range(20, 40) * (0.55 + 0.45 * curve);
      const double tip = upper ? root + len : root - len;
      cairo_new_path(cr);
      cairo_move_to(cr, x - w / 2, root);
      cairo_curve_to(cr, x - w / 2, (root + tip) / 2, x - w / 6, tip, x + random.range(-3, 3), tip);
      cairo_curve_to(cr, x + w / 6, tip, x + w / 2, (root + tip) / 2, x + w / 2, root);
      cairo_close_path(cr);
      // Running from root to tip, whichever is higher, lets the same stops serve both rows.
      cairo_pattern_t *enamel = cairo_pattern_create_linear(0, root, 0, tip);
      add_stop(enamel, 0, {120, 100, 60});
      add_stop(enamel, 0.35, {214, 204, 160});
      add_stop(enamel, 1, {160, 140, 96});
      cairo_set_source(cr, enamel);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(enamel);
      set_colour(cr, {30, 20, 10}, 0.8);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
   }
}

}  // namespace

// The face sits at fixed coordinates around x = 400, while the grain, scan lines and vignette
// follow the window's size. Changing that size means moving the face by hand.
image draw_scary()
{
   canvas sheet(window_width, window_height);
   cairo_t *cr = sheet.cr();
   random_source random(666);

   // A murky dark room, a red glow behind the head.
   radial(cr, 400, 300, 0, 560,
          {{0, {{44, 48, 36}, 1}}, {0.55, {{16, 16, 14}, 1}}, {1, {{0, 0, 0}, 1}}});
   cairo_paint(cr);
   radial(cr, 400, 320, 150, 420, {{0, {{140, 0, 0}, 0.6}}, {1, {{60, 0, 0}, 0}}});
   cairo_paint(cr);

   // The head: pale, sickly, sunken.
   head_outline(cr);
   radial(cr, 400, 240, 10, 380,
          {{0, {{226, 226, 204}, 1}},
           {0.45, {{190, 192, 168}, 1}},
           {0.8, {{110, 114, 96}, 1}},
           {1, {{40, 42, 34}, 1}}});
   // The path is kept because the same outline becomes the clip for everything on the face.
   cairo_fill_preserve(cr);
   // A clip can only shrink, so this save is what lets the hair escape the head later.
   cairo_save(cr);
   cairo_clip(cr);
   // Mottled skin.
   for (int i = 0; i < 60; ++i) {
      const double x = random.range(180, 620), y = random.range(40, 600), r = random.range(10, 40);
      radial(cr, x, y, 0, r,
             {{0, {{90, 100, 70}, random.range(0.08, 0.2)}}, {1, {{90, 100, 70}, 0}}});
      cairo_arc(cr, x, y, r, 0, 2 * pi);
      cairo_fill(cr);
   }
   // Sunken temples and cheeks.
   const double hollows[][4] = {{214, 250, 70, 0.5},
                                {586, 250, 70, 0.5},
                                {286, 450, 84, 0.55},
                                {514, 450, 84, 0.55},
                                {400, 640, 150, 0.6}};
   // Each row holds x, y, radius and opacity. Gradient and circle share the radius, so the shade
   // has faded out at its edge and leaves no ring.
   for (const auto &h : hollows) {
      radial(cr, h[0], h[1], 0, h[2], {{0, {{30, 30, 20}, h[3]}}, {1, {{30, 30, 20}, 0}}});
      cairo_arc(cr, h[0], h[1], h[2], 0, 2 * pi);
      cairo_fill(cr);
   }
   // Cheekbones catching the light.
   for (const double x : {300.0, 500.0}) {
      radial(cr, x, 378, 0, 46, {{0, {{240, 240, 220}, 0.35}}, {1, {{240, 240, 220}, 0}}});
      cairo_arc(cr, x, 378, 46, 0, 2 * pi);
      cairo_fill(cr);
   }
   // Furrowed brow.
   cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
   for (int i = 0; i < 4; ++i) {
      const double y = 120 + i * 18;
      cairo_move_to(cr, 300 + i * 6, y + 8);
      cairo_curve_to(cr, 350, y - 6, 450, y + 10, 500 - i * 6, y - 2);
      set_colour(cr, {60, 56, 40}, 0.35);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
   }
   cairo_move_to(cr, 384, 200);
   cairo_curve_to(cr, 390, 220, 392, 236, 388, 252);
   cairo_move_to(cr, 416, 200);
   cairo_curve_to(cr, 410, 220, 408, 236, 412, 252);
   set_colour(cr, {50, 40, 30}, 0.5);
   cairo_set_line_width(cr, 3);
   cairo_stroke(cr);

   // Hollow eyes, tears of blood.
   eye(cr, random, 306, 282, 0.28);
   eye(cr, random, 494, 282, -0.28);
   // Two tears to an eye, starting at 340, inside hollows that reach down to about 358. Drawn
   // after the eyes, they run over the lower rim.
   for (const double x : {286.0, 318.0, 480.0, 512.0})
      tear(cr, random, x, 340);

   // The nose: two black slits.
   for (const int side : {-1, 1}) {
      cairo_new_path(cr);
      cairo_move_to(cr, 400 + side * 4, 352);
      cairo_curve_to(cr, 400 + side * 10, 372, 400 + side * 26, 394, 400 + side * 22, 404);
      cairo_curve_to(cr, 400 + side * 16, 412, 400 + side * 6, 404, 400 + side * 3, 396);
      cairo_close_path(cr);
      set_colour(cr, {8, 4, 4});
      cairo_fill(cr);
   }

   // The gaping mouth, stretched far too wide.
   ragged_ellipse(cr, random, 400, 506, 104, 96, 0, 8);
   radial(cr, 400, 506, 40, 112, {{0, {{70, 30, 24}, 0.9}}, {1, {{70, 30, 24}, 0}}});
   cairo_fill(cr);
   ragged_ellipse(cr, random, 400, 500, 86, 88, 0, 10, 14);
   // Filling uses up the path and the teeth build their own, yet this random shape is needed again
   // as clip and as outline. Calling ragged_ellipse again would give a different edge.
   cairo_path_t *mouth = cairo_copy_path(cr);
   radial(cr, 400, 520, 6, 92,
          {{0, {{0, 0, 0}, 1}},
           {0.6, {{12, 0, 0}, 1}},
           {0.88, {{70, 4, 6}, 1}},
           {1, {{110, 30, 30}, 1}}});
   cairo_fill(cr);
   // This clip narrows the head's clip, and the restore returns to the head's alone.
   cairo_save(cr);
   cairo_new_path(cr);
   cairo_append_path(cr, mouth);
   cairo_clip(cr);
   teeth(cr, random, 400, 418, 80, true);
   teeth(cr, random, 400, 582, 72, false);
   cairo_restore(cr);
   // The rim is stroked after the teeth so that it covers their cut-off roots.
   cairo_new_path(cr);
   cairo_append_path(cr, mouth);
   set_colour(cr, {60, 10, 10}, 0.9);
   cairo_set_line_width(cr, 4);
   cairo_stroke(cr);
   cairo_path_destroy(mouth);
   // Drool of blood from the corners.
   tear(cr, random, 330, 530);
   tear(cr, random, 466, 540);

   // Cracks running across the face.
   const double starts[][3] = {{230, 150, 0.6}, {560, 110, 2.3}, {400, 60, 1.5},  {610, 330, 2.9},
                               {196, 360, 0.1}, {470, 190, 0.9}, {330, 190, 2.2}, {540, 560, 3.9}};
   // Each row is a start point and a heading in radians. With y pointing down, 0.6 heads down to
   // the right and 3.9 up to the left.
   for (const auto &s : starts)
      crack(cr, random, s[0], s[1], s[2], 3.2, 0);
   // Lifts the head clip; from here on drawing may leave the face.
   cairo_restore(cr);

   // Lank black hair hanging down over the brow and the sides.
   for (int i = 0; i < 150; ++i) {
      const double root = random.range(190, 610);
      const double side = (root - 400) / 210;  // -1 left .. 1 right
      const double top = 40 + 30 * side * side + random.range(-8, 8);
      // Only roots beyond 0.55, left of about 284 or right of about 516, grow long, which keeps
      // the eyes and mouth in view.
      const double length = std::abs(side) > 0.55 ? random.range(260, 560) : random.range(40, 150);
      const double drift = side * random.range(20, 70);
      const double sway = random.range(-25, 25);
      // The sway enters the two control points with opposite signs, which bends a strand into an
      // S.
      cairo_move_to(cr, root, top);
      cairo_curve_to(cr, root + drift * 0.3 + sway, top + length * 0.3,
                     root + drift - sway + random.range(-20, 20), top + length * 0.6,
                     root + drift * 1.3 + sway * 0.5, top + length);
      set_colour(cr, {6, 6, 8}, random.range(0.5, 0.9));
      cairo_set_line_width(cr, random.range(1.5, 4.5));
      cairo_stroke(cr);
   }
   radial(cr, 400, 20, 40, 260, {{0, {{0, 0, 0}, 0.95}}, {1, {{0, 0, 0}, 0}}});
   // Clear past its radius: only the square around it is painted, which changes no pixel.
   cairo_save(cr);
   // The square is 400 plus or minus 260 across and ends at 20 + 260 = 280; its upper part lies
   // above the window.
   cairo_rectangle(cr, 140, 0, 520, 280);
   cairo_clip(cr);
   cairo_paint(cr);
   cairo_restore(cr);

   // Grain, scan lines and a heavy vignette.
   for (int i = 0; i < 3000; ++i) {
      const double x = random.range(0, window_width), y = random.range(0, window_height);
      set_colour(cr, random.below(2) ? rgb{0, 0, 0} : rgb{200, 200, 180}, random.range(0.05, 0.16));
      cairo_rectangle(cr, x, y, 1.5, 1.5);
      cairo_fill(cr);
   }
   for (int y = 0; y < window_height; y += 3) {
      cairo_rectangle(cr, 0, y, window_width, 1);
      set_colour(cr, {0, 0, 0}, 0.1);
      cairo_fill(cr);
   }
   radial(cr, 400, 320, 230, 520, {{0, {{0, 0, 0}, 0}}, {1, {{0, 0, 0}, 0.9}}});
   // Clear within its inner circle: the square inside that circle is left out of the paint.
   cairo_save(cr);
   // Under this rule the area covered by both rectangles counts as outside. The default rule would
   // keep it, since both run the same way round.
   cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
   cairo_rectangle(cr, 0, 0, window_width, window_height);
   // The half side is 162, so a corner is about 229.1 from the centre, just within the clear
   // radius of 230. A smaller radius needs a smaller square.
   cairo_rectangle(cr, 238, 158, 324, 324);
   cairo_clip(cr);
   cairo_paint(cr);
   cairo_restore(cr);

   return sheet.to_image();
}

}  // namespace art
