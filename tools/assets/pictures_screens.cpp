// The main menu, the help screen, their lit buttons and the pointer: one night-blue look with
// gold accents, shared with the level pictures' marks.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "layout.h"
#include "game_pictures.h"

namespace art {
namespace {

// Draws two full-window screens and, separately, the sprites that light up their buttons, plus the
// pointer. A screen is built from a seeded backdrop, gold titles, plain text and buttons placed by
// the layout's own table, so that picture and clickable area agree. A lit button is drawn on an
// empty layer of window size and cut out against the finished screen, so the screen must exist
// first. The helpers share the cairo context and leave font, colour and line settings changed,
// which is why callers select a font again before writing.
constexpr double pi = 3.14159265358979323846;

// A button as the game places it, with the size of its label as drawn here.
struct hotspot {
   // A reference, not a copy: the layout's entry has to outlive this object, and its position,
   // label and sprite box are read when the button is drawn.
   const menu_button &button;
   double label_size;
};

// The position in this table is the index that draw_menu_highlight takes, so the order has to
// follow menu_buttons.
const hotspot menu_hotspots[] = {
   {menu_buttons[0], 36},
   {menu_buttons[1], 32},
   {menu_buttons[2], 32},
};

const hotspot back_hotspot = {back_button, 26};

// ---------------------------------------------------------------------------------------------
// The shared backdrop and title

void night_backdrop(cairo_t *cr, std::uint32_t seed)
{
   // Each screen passes its own seed and gets its own generator, so changing the draws on one
   // leaves the other's sky as it was.
   random_source random(seed);
   cairo_pattern_t *sky = cairo_pattern_create_linear(0, 0, 0, window_height);
   add_stop(sky, 0, palette::night_top);
   add_stop(sky, 1, palette::night_bottom);
   cairo_set_source(cr, sky);
   cairo_paint(cr);
   cairo_pattern_destroy(sky);

   const rgb clouds[] = {{70, 40, 130}, {30, 70, 140}, {110, 40, 100}};
   // Nine clouds cycle through three colours, giving three of each.
   for (int i = 0; i < 9; ++i) {
      const double x = random.range(0, window_width), y = random.range(0, window_height),
                   r = random.range(120, 260);
      cairo_pattern_t *cloud = cairo_pattern_create_radial(x, y, 0, x, y, r);
      add_stop(cloud, 0, clouds[i % 3], 0.3);
      add_stop(cloud, 1, clouds[i % 3], 0);
      cairo_set_source(cr, cloud);
      // Past its radius a cloud is wholly clear: painting only the square around it leaves
      // every pixel as painting the whole picture would, in a fraction of the time.
      cairo_save(cr);
      // Rounding outwards to whole pixels keeps the clip from having half-covered edges. A cloud
      // at x = 100.4 with radius 150 spans -49.6 to 250.4 and gets a box from -50 to 251, 301
      // wide.
      cairo_rectangle(cr, std::floor(x - r), std::floor(y - r),
                      std::ceil(x + r) - std::floor(x - r), std::ceil(y + r) - std::floor(y - r));
      cairo_clip(cr);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_pattern_destroy(cloud);
   }
   for (int i = 0; i < 260; ++i) {
      const double x = random.range(0, window_width), y = random.range(0, window_height);
      set_colour(cr, {230, 236, 255}, random.range(0.25, 0.8));
      cairo_arc(cr, x, y, random.range(0.4, 1.2), 0, 2 * pi);
      cairo_fill(cr);
   }
}

// A winding trail in the four levels' path colours, as a faint decoration.
void trail(cairo_t *cr, const std::vector<double> &xs, double alpha)
{
   const rgb colours[] = {{236, 196, 112}, {255, 132, 116}, {84, 226, 204}, {255, 226, 64}};
   const int pieces = 4;
   const int steps = 160;
   // Maps step i to a point on the trail, climbing from 20 below the window to 20 above it so that
   // both ends are hidden. For the xs 40, 120, 60, 150, 90 and i = 60, f is 1.5: halfway between
   // 120 and 60, so x is 90. The list needs at least two entries, because the index arithmetic is
   // unsigned.
   auto point = [&](int i, double *x, double *y) {
      const double t = static_cast<double>(i) / steps;
      const double f = t * (xs.size() - 1);
      // At the last step f equals the last index; the limit keeps k one below it, so u becomes 1
      // and xs[k + 1] stays in range.
      const std::size_t k = std::min(static_cast<std::size_t>(f), xs.size() - 2);
      // The easing is flat at 0 and 1, so the sideways movement stops at each waypoint and the
      // bends join without a corner.
      const double u = f - k, ease = u * u * (3 - 2 * u);
      *x = xs[k] + (xs[k + 1] - xs[k]) * ease;
      *y = window_height + 20 - t * (window_height + 40);
   };
   // Flat ends let neighbouring pieces meet without overlapping. Round ones would overlap, and as
   // the colours are translucent the joins would show as blotches.
   cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
   cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
   // The whole dark layer goes down before any colour, so that no piece's border lies over its
   // neighbour. Widths of 22 and 14 leave 4 units of border on each side.
   for (int layer = 0; layer < 2; ++layer) {
      for (int piece = 0; piece < pieces; ++piece) {
         double x, y;
         // A piece starts on the very step where the previous one ended, for example 40 for the
         // second, so the trail has no gaps.
         point(piece * steps / pieces, &x, &y);
         cairo_move_to(cr, x, y);
         for (int i = piece * steps / pieces + 1; i <= (piece + 1) * steps / pieces; ++i) {
            point(i, &x, &y);
            cairo_line_to(cr, x, y);
         }
         if (layer == 0) {
            set_colour(cr, {0, 0, 0}, alpha * 0.8);
            cairo_set_line_width(cr, 22);
         } else {
            set_colour(cr, colours[piece], alpha);
            cairo_set_line_width(cr, 14);
         }
         cairo_stroke(cr);
      }
   }
}

// Selects its own font and leaves it selected, so text that follows needs its own use_font. The
// depth is how far the shadow falls, with half as much to the right.
void gold_text(cairo_t *cr, double x, double baseline, alignment align, const std::string &text,
               typeface font, double size, double depth)
{
   use_font(cr, font, size);
   cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
   // Shadow, dark outline, then a gold gradient face with a thin light rim.
   text_path(cr, x + depth * 0.5, baseline + depth, align, text);
   set_colour(cr, {0, 0, 0}, 0.55);
   cairo_set_line_width(cr, size * 0.12);
   cairo_stroke_preserve(cr);
   cairo_fill(cr);
   text_path(cr, x, baseline, align, text);
   set_colour(cr, palette::ink);
   // The stroke straddles the letters' edges and the face then covers its inner half. At size 76
   // the line is 7.6 wide and about 3.8 of it stays visible.
   cairo_set_line_width(cr, size * 0.1);
   cairo_stroke_preserve(cr);
   // The gradient spans 0.8 of the size above the baseline, and anything hanging below the
   // baseline keeps the last, darkest gold.
   cairo_pattern_t *face = cairo_pattern_create_linear(0, baseline - size * 0.8, 0, baseline);
   add_stop(face, 0, {255, 240, 170});
   add_stop(face, 0.5, palette::gold);
   add_stop(face, 1, palette::gold_dark);
   cairo_set_source(cr, face);
   cairo_fill_preserve(cr);
   cairo_pattern_destroy(face);
   set_colour(cr, {255, 250, 225}, 0.5);
   cairo_set_line_width(cr, 1);
   cairo_stroke(cr);
}

// Writes in whatever font is current, so the caller must select one first. A shadow opacity of 0
// leaves just the coloured text.
void plain_text(cairo_t *cr, double x, double baseline, alignment align, const std::string &text,
                rgb colour, double shadow_alpha = 0.6)
{
   set_colour(cr, {0, 0, 0}, shadow_alpha);
   show_text(cr, x + 1, baseline + 2, align, text);
   set_colour(cr, colour);
   show_text(cr, x, baseline, align, text);
}

// A drawing of the pointer, its tip at (x, y).
void pointer_picture(cairo_t *cr, double x, double y, double scale)
{
   cairo_save(cr);
   cairo_translate(cr, x, y);
   cairo_scale(cr, scale, scale);
   cairo_move_to(cr, 0, 0);
   cairo_line_to(cr, 0, 17);
   cairo_line_to(cr, 4, 13);
   cairo_line_to(cr, 7, 20);
   cairo_line_to(cr, 10, 19);
   cairo_line_to(cr, 7, 12);
   cairo_line_to(cr, 12, 12);
   cairo_close_path(cr);
   // The path survives the restore, but the scale does not. The line width below is therefore
   // multiplied by the scale by hand.
   cairo_restore(cr);
   set_colour(cr, palette::ink);
   cairo_set_line_width(cr, 2 * scale);
   cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
   // The white fill comes second and hides the inner half of the outline.
   cairo_stroke_preserve(cr);
   set_colour(cr, {255, 255, 255});
   cairo_fill(cr);
}

// ---------------------------------------------------------------------------------------------
// Buttons

struct button_shape {
   double x, y, w, h;
};

// The hotspot as a shape: its pixels span [left, right + 1) across.
button_shape inset(const hotspot &spot, double by)
{
   // The right and bottom edges are inclusive, hence the added 1. A box from 300 to 499 inset by 5
   // starts at 305 and is 499 + 1 - 300 - 10 = 190 wide.
   const screen_box &area = spot.button.area;
   return {area.left + by, area.top + by, area.right + 1.0 - area.left - 2 * by,
           area.bottom + 1.0 - area.top - 2 * by};
}

// Centres the label in the box by its measured height. The label size belongs to the hotspot, so
// lit and plain text line up when both boxes have the same centre.
void button_label(cairo_t *cr, const button_shape &box, const hotspot &spot, bool lit)
{
   use_font(cr, typeface::sans_bold, spot.label_size);
   cairo_text_extents_t extents;
   cairo_text_extents(cr, spot.button.label, &extents);
   // The bearing is the distance from the baseline to the top of the ink, negative when the ink is
   // above it. For a box at 100, 60 high, with a bearing of -26 and a height of 26, the baseline
   // is 130 + 26 - 13 = 143, and the ink runs from 117 to 143 around the centre at 130.
   const double baseline = box.y + box.h / 2 - extents.y_bearing - extents.height / 2;
   const double centre = box.x + box.w / 2;
   if (lit) {
      plain_text(cr, centre, baseline, alignment::centre, spot.button.label, palette::ink, 0.0);
      // A pale copy lies slightly lower, and the dark text drawn again over it leaves only a thin
      // light edge under the letters, as if they were pressed in.
      set_colour(cr, {255, 255, 255}, 0.35);
      show_text(cr, centre, baseline + 1.5, alignment::centre, spot.button.label);
      set_colour(cr, palette::ink);
      show_text(cr, centre, baseline, alignment::centre, spot.button.label);
   } else {
      plain_text(cr, centre, baseline, alignment::centre, spot.button.label, palette::cream, 0.7);
   }
}

// The plain button, drawn well inside its hotspot.
void plain_button(cairo_t *cr, const hotspot &spot, double margin, double radius)
{
   const button_shape box = inset(spot, margin);
   rounded_rect(cr, box.x + 1, box.y + 4, box.w, box.h, radius);
   set_colour(cr, {0, 0, 0}, 0.4);
   cairo_fill(cr);

   // Filling the shadow used up its path, so the body needs a new one, which is then kept for the
   // gold border.
   rounded_rect(cr, box.x, box.y, box.w, box.h, radius);
   cairo_pattern_t *body = cairo_pattern_create_linear(0, box.y, 0, box.y + box.h);
   add_stop(body, 0, palette::button_top);
   add_stop(body, 1, palette::button_bottom);
   cairo_set_source(cr, body);
   cairo_fill_preserve(cr);
   cairo_pattern_destroy(body);
   set_colour(cr, palette::gold);
   cairo_set_line_width(cr, 2.5);
   cairo_stroke(cr);

   // A soft sheen on the upper half.
   rounded_rect(cr, box.x + 4, box.y + 3, box.w - 8, box.h / 2 - 3, radius - 3);
   cairo_pattern_t *sheen = cairo_pattern_create_linear(0, box.y, 0, box.y + box.h / 2);
   add_stop(sheen, 0, {255, 255, 255}, 0.22);
   add_stop(sheen, 1, {255, 255, 255}, 0.02);
   cairo_set_source(cr, sheen);
   cairo_fill(cr);
   cairo_pattern_destroy(sheen);

   // The label comes last so that the sheen does not wash over it.
   button_label(cr, box, spot, false);
}

// The lit button: a warm glow reaching past the hotspot's edges, and a gold body over it.
void lit_button(cairo_t *cr, const hotspot &spot, double margin, double radius)
{
   const button_shape box = inset(spot, margin);
   const int glow = 10;
   // Largest ring first: the smaller ones are painted over it, so the glow builds up towards the
   // button.
   for (int i = glow; i >= 1; --i) {
      // Grows from about 0.09 at the outermost ring to 0.91 at the innermost. Cubed below, that
      // gives opacities from about 0.02 to 0.57, a faint fringe with a bright core.
      const double t = 1.0 - static_cast<double>(i) / (glow + 1);
      // Enlarging the corner radius with the ring keeps the corners concentric with the button's.
      rounded_rect(cr, box.x - i, box.y - i, box.w + 2 * i, box.h + 2 * i, radius + i);
      set_colour(cr, {255, 200, 90}, 0.55 * t * t * t / 0.75 + 0.02);
      cairo_fill(cr);
   }
   rounded_rect(cr, box.x, box.y, box.w, box.h, radius);
   cairo_pattern_t *body = cairo_pattern_create_linear(0, box.y, 0, box.y + box.h);
   add_stop(body, 0, {255, 236, 150});
   add_stop(body, 0.55, {255, 196, 70});
   add_stop(body, 1, {232, 140, 30});
   cairo_set_source(cr, body);
   cairo_fill_preserve(cr);
   cairo_pattern_destroy(body);
   set_colour(cr, {255, 252, 235});
   cairo_set_line_width(cr, 3);
   cairo_stroke(cr);

   rounded_rect(cr, box.x + 5, box.y + 4, box.w - 10, box.h / 2 - 4, radius - 4);
   cairo_pattern_t *sheen = cairo_pattern_create_linear(0, box.y, 0, box.y + box.h / 2);
   add_stop(sheen, 0, {255, 255, 255}, 0.5);
   add_stop(sheen, 1, {255, 255, 255}, 0.05);
   cairo_set_source(cr, sheen);
   cairo_fill(cr);
   cairo_pattern_destroy(sheen);

   button_label(cr, box, spot, true);
}

// The smaller margin makes the lit body reach 3 units further out than the plain one on every
// side. The lit sprite is laid over the plain button, so it has to cover that button's border.
constexpr double plain_margin = 5, lit_margin = 2, button_radius = 16;

// ---------------------------------------------------------------------------------------------
// The menu

void draw_menu_on(cairo_t *cr)
{
   // The backdrop paints the whole canvas, so it has to come before everything else.
   night_backdrop(cr, 7001);
   // The two trails roughly mirror each other and keep to the sides, leaving the middle to the
   // title and the buttons.
   trail(cr, {40, 120, 60, 150, 90}, 0.32);
   trail(cr, {760, 680, 745, 650, 720}, 0.32);

   gold_text(cr, 400, 128, alignment::centre, "Steady Hand", typeface::serif_bold, 76, 5);
   use_font(cr, typeface::sans, 19);
   plain_text(cr, 400, 174, alignment::centre, "Follow the path. Touch nothing else.",
              palette::cream);

   for (const hotspot &spot : menu_hotspots)
      plain_button(cr, spot, plain_margin, button_radius);

   // The buttons leave their bold label font selected, so the font is set again here.
   use_font(cr, typeface::sans, 13);
   plain_text(cr, 400, 578, alignment::centre, "Four levels \u00b7 one steady hand",
              {170, 176, 210}, 0.5);
}

// ---------------------------------------------------------------------------------------------
// The help screen

void step_badge(cairo_t *cr, double x, double y, const std::string &number)
{
   // The badge is centred on (x, y) rather than resting on a baseline; the digit's baseline is set
   // 6 lower to centre it by eye.
   cairo_arc(cr, x, y, 15, 0, 2 * pi);
   cairo_pattern_t *fill = cairo_pattern_create_linear(0, y - 15, 0, y + 15);
   add_stop(fill, 0, {255, 226, 130});
   add_stop(fill, 1, palette::gold_dark);
   cairo_set_source(cr, fill);
   cairo_fill_preserve(cr);
   cairo_pattern_destroy(fill);
   set_colour(cr, palette::ink);
   cairo_set_line_width(cr, 2);
   cairo_stroke(cr);
   use_font(cr, typeface::sans_bold, 17);
   set_colour(cr, palette::ink);
   show_text(cr, x, y + 6, alignment::centre, number);
}

// A little picture of a level: the pad, the winding path, the finish strip and the pointer.
void mini_level(cairo_t *cr, double x, double y, double w, double h)
{
   cairo_save(cr);
   rounded_rect(cr, x, y, w, h, 10);
   // The rounded shape serves as the clip and, kept as the path, as the area filled with grass.
   cairo_clip_preserve(cr);
   cairo_pattern_t *grass = cairo_pattern_create_linear(0, y, 0, y + h);
   add_stop(grass, 0, {118, 178, 74});
   add_stop(grass, 1, {62, 128, 52});
   cairo_set_source(cr, grass);
   cairo_fill(cr);
   cairo_pattern_destroy(grass);
   // Two rows of 6-unit squares in opposite colours make the finish strip. A width of 156 gives
   // exactly 26 columns; another width would leave a strip of grass at the right unless it divides
   // by 6.
   for (int i = 0; i < int(w / 6); ++i) {
      set_colour(cr, i % 2 ? rgb{245, 245, 245} : rgb{20, 20, 24});
      cairo_rectangle(cr, x + i * 6, y, 6, 6);
      cairo_fill(cr);
      set_colour(cr, i % 2 ? rgb{20, 20, 24} : rgb{245, 245, 245});
      cairo_rectangle(cr, x + i * 6, y + 6, 6, 6);
      cairo_fill(cr);
   }
   const double px[] = {x + w * 0.5, x + w * 0.5,  x + w * 0.2,
                        x + w * 0.2, x + w * 0.78, x + w * 0.78};
   // The last point lies 5 above the picture, so the path runs off through the finish strip and
   // the clip trims its round end.
   const double py[] = {y + h - 18, y + h * 0.72, y + h * 0.72, y + h * 0.45, y + h * 0.45, y - 5};
   cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
   cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
   // The first pass draws a wider dark path and pad, the second the lighter ones on top.
   for (int layer = 0; layer < 2; ++layer) {
      cairo_move_to(cr, px[0], py[0]);
      for (int i = 1; i < 6; ++i)
         cairo_line_to(cr, px[i], py[i]);
      set_colour(cr, layer ? rgb{236, 196, 112} : rgb{120, 84, 40});
      cairo_set_line_width(cr, layer ? 14 : 19);
      cairo_stroke(cr);
      // In the first pass the pad grows by 2.5 on each side, from 40 by 18 to 45 by 23, which
      // gives it the same border as the path.
      rounded_rect(cr, px[0] - 20 - 2.5 * (1 - layer), y + h - 26 - 2.5 * (1 - layer),
                   40 + 5 * (1 - layer), 18 + 5 * (1 - layer), 6);
      cairo_fill(cr);
   }
   // The clip must be gone before the frame is stroked, or the outer half of its line would be cut
   // away.
   cairo_restore(cr);
   rounded_rect(cr, x, y, w, h, 10);
   set_colour(cr, palette::gold);
   cairo_set_line_width(cr, 2);
   cairo_stroke(cr);

   // The pointer on its way up, with its dotted way behind it.
   set_colour(cr, palette::ink, 0.8);
   // These fractions put the tip on the left upright of the path, which runs between 0.72 and 0.45
   // of the height.
   const double cx = x + w * 0.2, cy = y + h * 0.58;
   // The dots follow the first upright from the pad, 9 apart. Their offsets are fixed while the
   // path's corners are fractions of the height, so a much shorter picture would send them past
   // the bend.
   for (int i = 0; i < 4; ++i) {
      cairo_arc(cr, x + w * 0.5, y + h - 22 - i * 9, 1.6, 0, 2 * pi);
      cairo_fill(cr);
   }
   pointer_picture(cr, cx, cy, 1.0);
}

void draw_help_on(cairo_t *cr)
{
   night_backdrop(cr, 7002);
   gold_text(cr, 400, 60, alignment::centre, "How to play", typeface::serif_bold, 46, 3);

   // The panel holding the steps.
   const button_shape panel = {30, 84, 740, 352};
   rounded_rect(cr, panel.x, panel.y, panel.w, panel.h, 18);
   set_colour(cr, {8, 10, 26}, 0.72);
   cairo_fill_preserve(cr);
   set_colour(cr, palette::gold, 0.8);
   cairo_set_line_width(cr, 2);
   cairo_stroke(cr);

   // Covers x from 590 to 746 and y from 110 to 306; the text width chosen below depends on this
   // place.
   mini_level(cr, panel.x + panel.w - 180, panel.y + 26, 156, 196);

   const char *const steps[] = {
      "Steer the pointer along the coloured path, from the START pad at the bottom of the "
      "window up to the FINISH at the top.",
      "Touch nothing else! Leaving the path ends the try with a game-over screen, and play "
      "goes back one level (level 1 stays level 1).",
      "Reach the top to finish a level and move on to the next one. There are four, each "
      "narrower and more winding than the last.",
      "Hold the Escape key to end the game.",
   };
   const double text_left = panel.x + 66;
   // The baseline of the next line, carried on through all the steps. It starts at 124 and the
   // panel ends at 436, so longer texts have to fit in between.
   double y = panel.y + 40;
   int number = 1;
   for (const char *step : steps) {
      use_font(cr, typeface::sans, 18);
      // The first three steps stop short of the little level: 770 - 200 - 96 = 474 wide, ending at
      // 570 with 20 to spare. The fourth is expected to lie below the picture and may be 644 wide.
      const double width =
         (number <= 3 ? panel.x + panel.w - 200 : panel.x + panel.w - 30) - text_left;
      const std::vector<std::string> lines = wrap_text(cr, step, width);
      step_badge(cr, panel.x + 34, y - 6, std::to_string(number));
      // The badge has switched to its bold digit font; without this the step would be written in a
      // font other than the one it was wrapped in.
      use_font(cr, typeface::sans, 18);
      for (const std::string &line : lines) {
         plain_text(cr, text_left, y, alignment::left, line, palette::cream, 0.5);
         y += 25;
      }
      // Extra space between steps: one of three lines moves y by 3 * 25 + 14 = 89.
      y += 14;
      ++number;
   }

   // The warning.
   const button_shape warning = {panel.x, panel.y + panel.h + 12, panel.w, 70};
   rounded_rect(cr, warning.x, warning.y, warning.w, warning.h, 12);
   set_colour(cr, {90, 14, 20}, 0.85);
   cairo_fill_preserve(cr);
   set_colour(cr, palette::danger);
   cairo_set_line_width(cr, 2.5);
   cairo_stroke(cr);
   // A warning sign.
   const double sx = warning.x + 38, sy = warning.y + warning.h / 2;
   cairo_move_to(cr, sx, sy - 22);
   cairo_line_to(cr, sx + 24, sy + 19);
   cairo_line_to(cr, sx - 24, sy + 19);
   cairo_close_path(cr);
   set_colour(cr, {255, 204, 40});
   cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
   cairo_set_line_width(cr, 4);
   // Stroking in the fill's own colour with round joins enlarges the triangle and softens its
   // corners.
   cairo_stroke_preserve(cr);
   cairo_fill(cr);
   use_font(cr, typeface::sans_bold, 28);
   set_colour(cr, palette::ink);
   show_text(cr, sx, sy + 15, alignment::centre, "!");
   use_font(cr, typeface::sans_bold, 18);
   plain_text(cr, warning.x + 78, warning.y + 31, alignment::left,
              "Warning: the game ends with a sudden loud sound", {255, 214, 200});
   plain_text(cr, warning.x + 78, warning.y + 57, alignment::left, "and a startling picture.",
              {255, 214, 200});
   use_font(cr, typeface::sans, 15);
   // Shares its baseline with the line before it and starts at a fixed distance to its right, so
   // lengthening that sentence means moving this one.
   plain_text(cr, warning.x + 322, warning.y + 57, alignment::left,
              "Mind the volume, and anyone nearby.", {236, 170, 160}, 0.4);

   use_font(cr, typeface::sans, 14);
   plain_text(cr, 34, 566, alignment::left, "Tip: slow and steady beats quick and shaky.",
              {180, 186, 220}, 0.5);

   // The margin of 14 is wider than the 4 used for the lit version, so the lit button covers this
   // one.
   plain_button(cr, back_hotspot, 14, 14);
}

// The lit button cut out over the picture it lights up: where the lit layer leaves the picture
// as it is, the sprite is transparent.
image lit_sprite(const image &under, const hotspot &spot, double margin, double radius)
{
   // The layer starts empty and has the window's size, so the button lands at the same coordinates
   // as in the picture below. The sprite box has to hold the glow too: it reaches 10 past the
   // body, which is 8 beyond the hotspot with a margin of 2 and 6 with a margin of 4.
   canvas layer(window_width, window_height);
   lit_button(layer.cr(), spot, margin, radius);
   const menu_button &button = spot.button;
   return cut_sprite(under, layer, button.sprite_corner.x, button.sprite_corner.y,
                     button.sprite_width, button.sprite_height);
}

}  // namespace

image draw_menu()
{
   canvas sheet(window_width, window_height);
   draw_menu_on(sheet.cr());
   return sheet.to_image();
}

// Takes the picture made by draw_menu, since the sprite is cut by comparison with it. The index is
// used unchecked and must be 0, 1 or 2.
image draw_menu_highlight(const image &menu, int button)
{
   return lit_sprite(menu, menu_hotspots[button], lit_margin, button_radius);
}

image draw_help()
{
   canvas sheet(window_width, window_height);
   draw_help_on(sheet.cr());
   return sheet.to_image();
}

// Needs the picture from draw_help, whose plain back button the sprite is laid over.
image draw_help_back_highlight(const image &help)
{
   return lit_sprite(help, back_hotspot, 4, 10);
}

// Only the outline's shape is scaled. The line width and the two fill heights are in the caller's
// units, and the fill heights are absolute, so they do not move along with y.
void pointer_arrow(cairo_t *cr, double x, double y, double scale, double line_width,
                   double fill_top, double fill_bottom)
{
   cairo_save(cr);
   cairo_translate(cr, x, y);
   cairo_scale(cr, scale, scale);
   cairo_move_to(cr, 0, 0);
   cairo_line_to(cr, 0, 18.5);
   cairo_line_to(cr, 4.4, 14.4);
   cairo_line_to(cr, 7.6, 21.5);
   cairo_line_to(cr, 10.8, 20.1);
   cairo_line_to(cr, 7.7, 13.2);
   cairo_line_to(cr, 13.5, 13.2);
   cairo_close_path(cr);
   cairo_restore(cr);
   cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
   set_colour(cr, palette::ink);
   cairo_set_line_width(cr, line_width);
   cairo_stroke_preserve(cr);
   cairo_pattern_t *fill = cairo_pattern_create_linear(0, fill_top, 0, fill_bottom);
   add_stop(fill, 0, {255, 255, 255});
   add_stop(fill, 1, {255, 228, 160});
   cairo_set_source(cr, fill);
   cairo_fill(cr);
   cairo_pattern_destroy(fill);
}

// The pointer: an arrow whose tip is the top-left pixel, white with a dark outline.
image draw_cursor()
{
   // The arrow is 13.5 by 21.5 and starts at 1.1; with half the outline beyond it, that needs
   // about 15.7 by 23.7, and the rest leaves room for the pointed corners.
   const int w = 18, h = 25;
   canvas sheet(w, h);
   cairo_t *cr = sheet.cr();
   // The outline straddles the shape's edges, so the tip's miter covers pixel (0, 0).
   pointer_arrow(cr, 1.1, 1.1, 1.0, 2.2, 0, 20);

   // Hard edges against the transparent pink: a pixel is either the pointer or not.
   image out(w, h, pink);
   // Pixels with less coverage than the threshold keep the pink they were created with; the others
   // take the drawn colour at full strength, so no soft edge remains.
   for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
         if (sheet.alpha(x, y) >= 110)
            out.set(x, y, sheet.colour_at(x, y));
   // Sets the tip pixel outright, so it belongs to the pointer whatever the threshold decided.
   out.set(0, 0, palette::ink);
   return out;
}

}  // namespace art
