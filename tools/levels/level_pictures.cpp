// Generated level pictures, painted as the built-in levels are: each level of a pack has its
// theme, the pack's seed scatters the theme's details, and its grown route becomes the line the
// level painter strokes, with the path's pixels worked out exactly.
#include "level_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "level_painter.h"

namespace generator {

namespace {

using art::rgb;

constexpr double pi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------
// Backgrounds

// A clover field: green shades, three-leaved clovers and a few bees' flowers.
void clover_field(cairo_t *cr, art::random_source &random)
{
   art::vertical_gradient(cr, {104, 170, 80}, {48, 112, 56});
   for (int i = 0; i < 12; ++i)
      art::soft_spot(cr, random.range(0, window_width), random.range(0, window_height),
                     random.range(70, 160), i % 2 ? rgb{140, 196, 96} : rgb{36, 96, 48}, 0.35);
   for (int i = 0; i < 260; ++i) {
      const double x = random.range(0, window_width), y = random.range(0, window_height);
      const double size = random.range(3.0, 6.0), turn = random.range(0, 2 * pi);
      art::set_colour(cr, random.below(4) == 0 ? rgb{150, 210, 110} : rgb{40, 110, 50}, 0.7);
      for (int leaf = 0; leaf < 3; ++leaf) {
         const double angle = turn + leaf * 2 * pi / 3;
         cairo_arc(cr, x + std::cos(angle) * size * 0.7, y + std::sin(angle) * size * 0.7,
                   size * 0.6, 0, 2 * pi);
         cairo_fill(cr);
      }
   }
   const rgb blossoms[] = {{250, 250, 246}, {236, 150, 200}, {250, 226, 120}};
   for (int i = 0; i < 70; ++i) {
      const double x = random.range(10, 790), y = random.range(10, 590), r = random.range(2.5, 4.5);
      art::set_colour(cr, blossoms[random.below(3)]);
      for (int p = 0; p < 6; ++p) {
         const double angle = p * pi / 3;
         cairo_arc(cr, x + std::cos(angle) * r, y + std::sin(angle) * r, r * 0.55, 0, 2 * pi);
         cairo_fill(cr);
      }
      art::set_colour(cr, {200, 120, 40});
      cairo_arc(cr, x, y, r * 0.45, 0, 2 * pi);
      cairo_fill(cr);
   }
   art::vignette(cr, 0.35);
}

// A coral reef: deep water, light shafts, coral fans and fish.
void coral_reef(cairo_t *cr, art::random_source &random)
{
   art::vertical_gradient(cr, {20, 120, 160}, {8, 40, 86});
   for (int i = 0; i < 6; ++i) {
      const double x = random.range(0, window_width), spread = random.range(40, 90);
      cairo_move_to(cr, x - spread / 3, 0);
      cairo_line_to(cr, x + spread / 3, 0);
      cairo_line_to(cr, x + spread, window_height);
      cairo_line_to(cr, x - spread / 2, window_height);
      cairo_close_path(cr);
      art::set_colour(cr, {170, 230, 250}, 0.08);
      cairo_fill(cr);
   }
   const rgb corals[] = {{236, 110, 96}, {250, 170, 80}, {200, 90, 170}, {240, 220, 200}};
   cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
   for (int i = 0; i < 22; ++i) {
      const double x = random.range(20, 780), y = random.range(60, window_height);
      art::set_colour(cr, corals[random.below(4)], 0.75);
      cairo_set_line_width(cr, 3);
      for (int b = 0; b < 5; ++b) {
         const double angle = -pi / 2 + (b - 2) * 0.35 + random.range(-0.1, 0.1);
         const double len = random.range(14, 30);
         cairo_move_to(cr, x, y);
         cairo_line_to(cr, x + std::cos(angle) * len, y + std::sin(angle) * len);
         cairo_stroke(cr);
      }
   }
   for (int i = 0; i < 40; ++i) {
      const double x = random.range(20, 780), y = random.range(20, 580), len = random.range(8, 16);
      const double facing = random.below(2) ? 1 : -1;
      art::set_colour(cr, random.below(2) ? rgb{255, 200, 60} : rgb{120, 220, 250}, 0.8);
      cairo_save(cr);
      cairo_translate(cr, x, y);
      cairo_scale(cr, facing * len, len * 0.45);
      cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
      cairo_restore(cr);
      cairo_fill(cr);
      cairo_move_to(cr, x - facing * len * 0.8, y);
      cairo_line_to(cr, x - facing * len * 1.5, y - len * 0.5);
      cairo_line_to(cr, x - facing * len * 1.5, y + len * 0.5);
      cairo_close_path(cr);
      cairo_fill(cr);
   }
   for (int i = 0; i < 70; ++i) {
      art::set_colour(cr, {220, 246, 255}, 0.45);
      cairo_set_line_width(cr, 1);
      cairo_arc(cr, random.range(0, window_width), random.range(0, window_height),
                random.range(1.5, 4), 0, 2 * pi);
      cairo_stroke(cr);
   }
   art::vignette(cr, 0.4);
}

// A red mesa: sandstone layers, boulders and dry shrubs.
void red_mesa(cairo_t *cr, art::random_source &random)
{
   art::vertical_gradient(cr, {190, 100, 60}, {110, 46, 40});
   const rgb layers[] = {{206, 120, 70}, {160, 72, 52}, {224, 150, 96}, {136, 60, 50}};
   for (double y = -10; y < 620;) {
      const double thickness = random.range(22, 54), phase = random.range(0, 2 * pi);
      cairo_new_path(cr);
      cairo_move_to(cr, 0, y);
      for (int x = 0; x <= window_width; x += 20)
         cairo_line_to(cr, x, y + 6 * std::sin(phase + x / 70.0));
      for (int x = window_width; x >= 0; x -= 20)
         cairo_line_to(cr, x, y + thickness + 8 * std::sin(phase + 1 + x / 60.0));
      cairo_close_path(cr);
      art::set_colour(cr, layers[random.below(4)], 0.5);
      cairo_fill(cr);
      y += thickness * 0.85;
   }
   for (int i = 0; i < 40; ++i) {
      const double x = random.range(0, window_width), y = random.range(0, window_height),
                   r = random.range(4, 12);
      art::set_colour(cr, {80, 34, 30}, 0.4);
      cairo_arc(cr, x + 2, y + 3, r, 0, 2 * pi);
      cairo_fill(cr);
      art::set_colour(cr, {200, 130, 90}, 0.8);
      cairo_arc(cr, x, y, r, 0, 2 * pi);
      cairo_fill(cr);
   }
   cairo_set_line_width(cr, 1.4);
   for (int i = 0; i < 26; ++i) {
      const double x = random.range(20, 780), y = random.range(40, 590);
      art::set_colour(cr, {110, 100, 50}, 0.8);
      for (int twig = 0; twig < 7; ++twig) {
         const double angle = -pi + twig * pi / 6;
         cairo_move_to(cr, x, y);
         cairo_line_to(cr, x + std::cos(angle) * 9, y + std::sin(angle) * 9);
      }
      cairo_stroke(cr);
   }
   art::vignette(cr, 0.45);
}

// A comet's tail: night sky, nebulae, stars and a comet streaking across.
void comet_tail(cairo_t *cr, art::random_source &random)
{
   art::vertical_gradient(cr, {6, 10, 30}, {30, 12, 40});
   const rgb clouds[] = {{40, 90, 170}, {140, 40, 140}, {30, 130, 120}};
   for (int i = 0; i < 14; ++i)
      art::soft_spot(cr, random.range(0, window_width), random.range(0, window_height),
                     random.range(80, 200), clouds[i % 3], random.range(0.12, 0.3));
   for (int i = 0; i < 650; ++i) {
      const double x = random.range(0, window_width), y = random.range(0, window_height);
      const double r = random.uniform() < 0.9 ? random.range(0.4, 1.0) : random.range(1.0, 1.8);
      art::set_colour(cr, random.below(3) == 0 ? rgb{255, 220, 180} : rgb{240, 240, 255},
                      random.range(0.4, 0.95));
      cairo_arc(cr, x, y, r, 0, 2 * pi);
      cairo_fill(cr);
   }
   const double cx = random.range(120, 680), cy = random.range(120, 480);
   cairo_pattern_t *tail = cairo_pattern_create_linear(cx, cy, cx - 260, cy - 120);
   art::add_stop(tail, 0, {200, 240, 255}, 0.6);
   art::add_stop(tail, 1, {200, 240, 255}, 0);
   cairo_set_source(cr, tail);
   cairo_move_to(cr, cx, cy - 6);
   cairo_line_to(cr, cx - 260, cy - 150);
   cairo_line_to(cr, cx - 280, cy - 100);
   cairo_line_to(cr, cx, cy + 6);
   cairo_close_path(cr);
   cairo_fill(cr);
   cairo_pattern_destroy(tail);
   art::soft_spot(cr, cx, cy, 14, {230, 250, 255}, 0.9);
   art::vignette(cr, 0.5);
}

const art::level_theme themes[] = {
   {"Clover Field", {240, 204, 120}, {116, 80, 36}, std::nullopt, clover_field},
   {"Coral Reef", {255, 150, 130}, {104, 30, 44}, std::nullopt, coral_reef},
   {"Red Mesa", {96, 230, 210}, {20, 74, 74}, std::nullopt, red_mesa},
   {"Comet Tail", {170, 255, 90}, {24, 70, 34}, rgb{90, 200, 40}, comet_tail},
};

// ---------------------------------------------------------------------------------------------
// The route: straight stretches between the corners, each corner a quarter circle.

struct direction {
   int dx, dy;
};

direction heading(const pixel &from, const pixel &to)
{
   return {(to.x > from.x) - (to.x < from.x), (to.y > from.y) - (to.y < from.y)};
}

double angle_of(direction d)
{
   return d.dx > 0 ? 0 : d.dx < 0 ? pi : d.dy > 0 ? pi / 2 : -pi / 2;
}

// The middle line through the corners' pixel centres, each corner a quarter circle.
std::vector<art::route_piece> route_pieces(const route &way, double radius)
{
   const auto x = [](int px) { return px + 0.5; };
   const auto y = [](int py) { return py + 0.5; };
   const std::vector<pixel> &c = way.corners;
   std::vector<art::route_piece> pieces = {{art::route_piece::line, x(c[0].x), y(c[0].y), 0, 0, 0}};
   for (std::size_t i = 1; i + 1 < c.size(); ++i) {
      const direction in = heading(c[i - 1], c[i]), out = heading(c[i], c[i + 1]);
      // Seen from its centre, the arc starts opposite the way out and turns a quarter.
      const double from = angle_of({-out.dx, -out.dy});
      const bool turns_on = in.dx * out.dy - in.dy * out.dx > 0;
      pieces.push_back(
         {art::route_piece::line, x(c[i].x) - in.dx * radius, y(c[i].y) - in.dy * radius, 0, 0, 0});
      pieces.push_back({turns_on ? art::route_piece::arc : art::route_piece::arc_back,
                        x(c[i].x) + (out.dx - in.dx) * radius,
                        y(c[i].y) + (out.dy - in.dy) * radius, radius, from,
                        turns_on ? from + pi / 2 : from - pi / 2});
   }
   pieces.push_back({art::route_piece::line, x(c.back().x), y(c.back().y), 0, 0, 0});
   return pieces;
}

// ---------------------------------------------------------------------------------------------
// Which pixels are path: those wholly inside the route's stroke or the pad, worked out in whole
// half-pixels rather than taken from the drawing, so that the path is the same set of pixels
// whatever the drawing library's rounding.

class path_area {
  public:
   path_area() : inside_(static_cast<std::size_t>(window_width) * window_height, false) {}
   std::vector<bool> take() { return std::move(inside_); }

   // Pixels whose corners all pass `inside` (given in half-pixels), over a box of pixels.
   template <typename pixel_test>
   void add_convex(int left, int top, int right, int bottom, pixel_test inside)
   {
      for (int y = std::max(top, 0); y <= std::min(bottom, window_height - 1); ++y)
         for (int x = std::max(left, 0); x <= std::min(right, window_width - 1); ++x)
            if (inside(2 * x, 2 * y) && inside(2 * x + 2, 2 * y) && inside(2 * x, 2 * y + 2) &&
                inside(2 * x + 2, 2 * y + 2))
               inside_[static_cast<std::size_t>(y) * window_width + x] = true;
   }
   void set(int x, int y)
   {
      if (x >= 0 && y >= 0 && x < window_width && y < window_height)
         inside_[static_cast<std::size_t>(y) * window_width + x] = true;
   }

  private:
   std::vector<bool> inside_;
};

long long square(long long v)
{
   return v * v;
}

std::vector<bool> route_pixels(const route &way, const grade &g)
{
   path_area area;
   // In half-pixels: a pixel centre c lies at 2c + 1, the stroke reaches `half` either side of
   // the middle line and each corner is a quarter circle of radius `radius`.
   const int half = g.width, radius = g.pitch;
   const std::vector<pixel> &c = way.corners;
   for (std::size_t i = 0; i + 1 < c.size(); ++i) {
      const direction d = heading(c[i], c[i + 1]);
      const int cut_from = i == 0 ? 0 : radius, cut_to = i + 2 == c.size() ? 0 : radius;
      // Each straight stretch runs a pixel on into the corners, so that the pixels across the
      // seam between stretch and corner belong to the one or the other whole.
      const int ax = 2 * c[i].x + 1 + d.dx * (cut_from - 2),
                ay = 2 * c[i].y + 1 + d.dy * (cut_from - 2);
      const int bx = 2 * c[i + 1].x + 1 - d.dx * (cut_to - 2),
                by = 2 * c[i + 1].y + 1 - d.dy * (cut_to - 2);
      const int left = std::min(ax, bx) - (d.dx ? 0 : half),
                right = std::max(ax, bx) + (d.dx ? 0 : half);
      const int top = std::min(ay, by) - (d.dy ? 0 : half),
                bottom = std::max(ay, by) + (d.dy ? 0 : half);
      area.add_convex(left / 2 - 1, top / 2 - 1, right / 2 + 1, bottom / 2 + 1, [=](int x, int y) {
         return x >= left && x <= right && y >= top && y <= bottom;
      });
   }
   for (std::size_t i = 1; i + 1 < c.size(); ++i) {
      const direction in = heading(c[i - 1], c[i]), out = heading(c[i], c[i + 1]);
      const int ox = 2 * c[i].x + 1 + (out.dx - in.dx) * radius;
      const int oy = 2 * c[i].y + 1 + (out.dy - in.dy) * radius;
      const long long inner = square(radius - half), outer = square(radius + half);
      for (int y = (oy - radius - half) / 2 - 1; y <= (oy + radius + half) / 2 + 1; ++y)
         for (int x = (ox - radius - half) / 2 - 1; x <= (ox + radius + half) / 2 + 1; ++x) {
            const int x0 = 2 * x - ox, x1 = 2 * x + 2 - ox, y0 = 2 * y - oy, y1 = 2 * y + 2 - oy;
            // Within the quarter the arc turns through: from the centre, away from the way out
            // and towards the way in.
            const auto along = [](int d, int a, int b) { return std::min(d * a, d * b) >= 0; };
            const bool in_quarter = along(-out.dx, x0, x1) && along(-out.dy, y0, y1) &&
                                    along(in.dx, x0, x1) && along(in.dy, y0, y1);
            const long long nearest =
               square(std::max({x0, -x1, 0})) + square(std::max({y0, -y1, 0}));
            const long long farthest = square(std::max(-x0, x1)) + square(std::max(-y0, y1));
            if (in_quarter && nearest >= inner && farthest <= outer)
               area.set(x, y);
         }
   }
   // The pad: its inner box grown by its corner radius.
   const int inner_left = 2 * pad_left + 2 * art::pad_radius,
             inner_right = 2 * pad_right - 2 * art::pad_radius;
   const int inner_top = 2 * pad_top + 2 * art::pad_radius,
             inner_bottom = 2 * pad_bottom - 2 * art::pad_radius;
   const long long corner = square(2 * art::pad_radius);
   area.add_convex(pad_left, pad_top, pad_right, pad_bottom, [=](int x, int y) {
      return square(std::max({inner_left - x, x - inner_right, 0})) +
                square(std::max({inner_top - y, y - inner_bottom, 0})) <=
             corner;
   });
   return area.take();
}

}  // namespace

const char *theme_name(int number)
{
   return themes[number - 1].name;
}

art::image draw_level(int number, const route &way, const grade &g, std::uint32_t seed,
                      const std::string &tag)
{
   art::random_source random(seed * 2654435761u + static_cast<std::uint32_t>(number) * 40503u);
   const art::level_route outline = {route_pieces(way, g.pitch / 2.0), static_cast<double>(g.width),
                                     static_cast<double>(g.kerb), way.corners.back().x + 0.5,
                                     route_pixels(way, g)};
   return art::paint_level(number, themes[number - 1], outline, tag, random);
}

}  // namespace generator
