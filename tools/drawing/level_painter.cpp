// The level painter: the route and pad stroked in layers, the finish and start marks, the
// caption, and the path's pixels set in its one exact colour over the drawing.
#include "level_painter.h"

#include <algorithm>
#include <cstdint>

namespace art {
namespace {

constexpr rgb label_paper = {255, 200, 100};

// The route's middle line as a cairo path, shifted by (dx, dy).
void add_route(cairo_t *cr, const std::vector<route_piece> &pieces, double dx, double dy)
{
   cairo_new_path(cr);
   cairo_move_to(cr, pieces[0].x + dx, pieces[0].y + dy);
   for (std::size_t i = 1; i < pieces.size(); ++i) {
      const route_piece &p = pieces[i];
      switch (p.kind) {
      case route_piece::line:
         cairo_line_to(cr, p.x + dx, p.y + dy);
         break;
      case route_piece::arc:
         cairo_arc(cr, p.x + dx, p.y + dy, p.radius, p.from, p.to);
         break;
      case route_piece::arc_back:
         cairo_arc_negative(cr, p.x + dx, p.y + dy, p.radius, p.from, p.to);
         break;
      }
   }
}

// Strokes the route and fills the pad, both grown by `extra` on each side, shifted by (dx, dy).
void route_shape(cairo_t *cr, const level_route &route, double extra, double dx = 0, double dy = 0)
{
   cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
   cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
   cairo_set_line_width(cr, route.width + 2 * extra);
   add_route(cr, route.pieces, dx, dy);
   cairo_stroke(cr);
   rounded_rect(cr, start_pad.left - extra + dx, start_pad.top - extra + dy,
                start_pad.right + 1 - start_pad.left + 2 * extra,
                start_pad.bottom + 1 - start_pad.top + 2 * extra, pad_radius + extra);
   cairo_fill(cr);
}

void finish_band(cairo_t *cr, const level_route &route)
{
   // A dark band over the finish rows, with a chequered strip along its lower edge.
   set_colour(cr, {10, 10, 20}, 0.55);
   cairo_rectangle(cr, 0, 0, window_width, finish_row + 1);
   cairo_fill(cr);
   const double square = 6;
   for (int row = 0; row < 2; ++row)
      for (int column = 0; column * square < window_width; ++column) {
         set_colour(cr, (row + column) % 2 ? rgb{245, 245, 245} : rgb{20, 20, 24});
         cairo_rectangle(cr, column * square, finish_row + 1 - square * (2 - row), square, square);
         cairo_fill(cr);
      }

   // A plaque in the colours of the "LEVEL n" label the game writes on it.
   rounded_rect(cr, plaque.left, plaque.top, plaque.right - plaque.left, plaque.bottom - plaque.top,
                6);
   set_colour(cr, label_paper);
   cairo_fill_preserve(cr);
   set_colour(cr, {40, 40, 120});
   cairo_set_line_width(cr, 2);
   cairo_stroke(cr);

   // A chequered flag and the word beside the way into the band, on the side away from the
   // middle, where the plaque is, when there is room for them there.
   use_font(cr, typeface::sans_bold, 15);
   const std::string word = "FINISH";
   const double exit_x = route.exit_x;
   const double gap = route.width / 2 + route.kerb + 14;
   const double mark_width = 34 + text_width(cr, word);
   const bool right_side = exit_x > window_width / 2 ? exit_x + gap + mark_width < window_width - 10
                                                     : exit_x - gap - mark_width < 10;
   const double flag_x = right_side ? exit_x + gap : exit_x - gap - 28;
   const double flag_top = 3;
   set_colour(cr, {230, 230, 230});
   cairo_set_line_width(cr, 2);
   cairo_move_to(cr, flag_x + 1, flag_top);
   cairo_line_to(cr, flag_x + 1, flag_top + 22);
   cairo_stroke(cr);
   for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 5; ++c) {
         set_colour(cr, (r + c) % 2 ? rgb{20, 20, 24} : rgb{245, 245, 245});
         cairo_rectangle(cr, flag_x + 2 + c * 5, flag_top + r * 5, 5, 5);
         cairo_fill(cr);
      }
   const double word_x = right_side ? flag_x + 34 : flag_x - 8;
   const alignment align = right_side ? alignment::left : alignment::right;
   set_colour(cr, {0, 0, 0}, 0.6);
   show_text(cr, word_x + 1, 20, align, word);
   set_colour(cr, palette::gold);
   show_text(cr, word_x, 19, align, word);
}

void start_mark(cairo_t *cr, const level_route &route)
{
   use_font(cr, typeface::sans_bold, 20);
   const double middle = (start_pad.top + start_pad.bottom + 1) / 2.0;
   const double arrow_tip = start_pad.left - route.kerb - 6;
   // An arrow pointing at the pad, and the word before it.
   cairo_new_path(cr);
   cairo_move_to(cr, arrow_tip, middle);
   const double outline[][2] = {{-14, -10}, {-14, -4}, {-28, -4}, {-28, 4}, {-14, 4}, {-14, 10}};
   for (const auto &corner : outline)
      cairo_line_to(cr, arrow_tip + corner[0], middle + corner[1]);
   cairo_close_path(cr);
   set_colour(cr, palette::ink, 0.6);
   cairo_set_line_width(cr, 3);
   cairo_stroke_preserve(cr);
   set_colour(cr, palette::cream);
   cairo_fill(cr);
   const double word_right = arrow_tip - 36, baseline = middle + 7;
   set_colour(cr, palette::ink, 0.7);
   text_path(cr, word_right, baseline, alignment::right, "START");
   cairo_set_line_width(cr, 4);
   cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
   cairo_stroke(cr);
   set_colour(cr, palette::cream);
   show_text(cr, word_right, baseline, alignment::right, "START");
}

void caption(cairo_t *cr, const std::string &text)
{
   use_font(cr, typeface::sans_bold, 13);
   set_colour(cr, palette::ink, 0.7);
   text_path(cr, window_width - 14, window_height - 12, alignment::right, text);
   cairo_set_line_width(cr, 3);
   cairo_stroke(cr);
   set_colour(cr, palette::cream, 0.9);
   show_text(cr, window_width - 14, window_height - 12, alignment::right, text);
}

// The picture: the path colour on the path's pixels and the drawing elsewhere, never in the
// path colour's cell. Nothing of the path is blended into the pixels beside it: a pixel that
// looked part path would be a wall that looks like path.
image compose(const canvas &background, const canvas &mask, const std::vector<bool> &path_pixels,
              rgb path)
{
   image out = background.to_image();
   // The mask's coverage read straight from its pixels: the alpha byte of each ARGB32 word.
   cairo_surface_flush(mask.surface());
   const unsigned char *data = cairo_image_surface_get_data(mask.surface());
   const int stride = cairo_image_surface_get_stride(mask.surface());
   const bool covered_is_path = path_pixels.empty();
   for (int y = 0; y < out.h; ++y) {
      const auto *row =
         reinterpret_cast<const std::uint32_t *>(data + static_cast<std::size_t>(y) * stride);
      for (int x = 0; x < out.w; ++x) {
         const bool on_path = covered_is_path
                                 ? row[x] >> 24 == 255
                                 : path_pixels[static_cast<std::size_t>(y) * out.w + x];
         if (on_path)
            out.set(x, y, path);
         else if (same_cell(out.at(x, y), path))
            out.set(x, y, out_of_cell(out.at(x, y), path));
      }
   }
   return out;
}

}  // namespace

image paint_level(int number, const level_theme &theme, const level_route &route,
                  const std::string &tag, random_source &random)
{
   canvas background(window_width, window_height);
   cairo_t *cr = background.cr();
   theme.background(cr, random);

   // Depth under the path: a neon glow, brightest near the kerb, or a hard shadow.
   if (theme.glow) {
      for (int i = 4; i >= 1; --i) {
         set_colour(cr, *theme.glow, 0.07 * (5 - i));
         route_shape(cr, route, route.kerb + 2.5 * i);
      }
      set_colour(cr, *theme.glow, 0.5);
      route_shape(cr, route, route.kerb + 1.5);
   } else {
      set_colour(cr, {0, 0, 0}, 0.3);
      route_shape(cr, route, route.kerb, 3, 5);
   }

   finish_band(cr, route);
   start_mark(cr, route);
   caption(cr, "Level " + std::to_string(number) + " \u00b7 " + theme.name +
                  (tag.empty() ? "" : " \u00b7 " + tag));
   // The kerb last and opaque, over the finish band's strip and all else drawn near the path,
   // so that only its colour stands beside the path; its outer edge stays soft.
   set_colour(cr, theme.kerb);
   route_shape(cr, route, route.kerb);

   canvas mask(window_width, window_height);
   set_colour(mask.cr(), {255, 255, 255});
   route_shape(mask.cr(), route, 0);
   return compose(background, mask, route.path_pixels, theme.path);
}

}  // namespace art
