// The game's icon for the desktop: a night-blue tile with a winding path in the four levels'
// colours from a start pad up to a chequered finish, and the game's pointer on the path.
// Written as PNGs in the hicolor icon theme's layout, and as a header of pixels and mask that the
// game compiles in for its window.
#include <cairo.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "asset_files.h"
#include "game_pictures.h"

namespace art {
namespace {

// Drawn on a 256 x 256 design grid, scaled to each size.
constexpr double grid = 256;
constexpr double pi = 3.14159265358979323846;
constexpr double tile_left = 12, tile_top = 12, tile_size = 232, tile_radius = 46;

struct curve {
   double x1, y1, x2, y2, x3, y3;  // control points and end, after the previous end
};

constexpr double path_start_x = 146, path_start_y = 204;
const curve path_curves[] = {
   {146, 176, 72, 190, 72, 156},
   {72, 122, 184, 134, 184, 100},
   {184, 70, 112, 82, 112, 56},
   {112, 40, 112, 20, 112, 4},
};
// The same colours as the menu's trail, one per level.
const rgb level_colours[] = {{236, 196, 112}, {255, 132, 116}, {84, 226, 204}, {255, 226, 64}};

void add_path(cairo_t *cr)
{
   cairo_move_to(cr, path_start_x, path_start_y);
   for (const curve &c : path_curves)
      cairo_curve_to(cr, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
}

void tile(cairo_t *cr, int size)
{
   rounded_rect(cr, tile_left, tile_top, tile_size, tile_size, tile_radius);
   cairo_pattern_t *sky = cairo_pattern_create_linear(0, tile_top, 0, tile_top + tile_size);
   add_stop(sky, 0, palette::night_top);
   add_stop(sky, 1, palette::night_bottom);
   cairo_set_source(cr, sky);
   cairo_fill_preserve(cr);
   cairo_pattern_destroy(sky);
   cairo_clip(cr);

   // Stars and the chequered finish only where there are pixels enough to show them.
   if (size >= 48) {
      random_source random(0x1c0a2);
      for (int i = 0; i < 40; ++i) {
         const double x = random.range(tile_left, tile_left + tile_size);
         const double y = random.range(tile_top, tile_top + tile_size);
         set_colour(cr, {230, 236, 255}, random.range(0.3, 0.8));
         cairo_arc(cr, x, y, random.range(0.8, 1.8), 0, 2 * pi);
         cairo_fill(cr);
      }
   }
   if (size >= 32) {
      const double square = 14;
      for (int row = 0; row < 2; ++row) {
         for (int column = 0; column * square < tile_size; ++column) {
            set_colour(cr, (row + column) % 2 ? rgb{245, 245, 245} : rgb{20, 20, 24});
            cairo_rectangle(cr, tile_left + column * square, tile_top + 12 + row * square, square,
                            square);
            cairo_fill(cr);
         }
      }
   }
   cairo_reset_clip(cr);
}

void path(cairo_t *cr, int size)
{
   // The path runs off the tile's top edge, as it runs off the window's in the levels.
   rounded_rect(cr, tile_left, tile_top, tile_size, tile_size, tile_radius);
   cairo_clip(cr);
   // Thicker on small icons, so the path stays readable at 16 px.
   const double width = size >= 48 ? 30 : 40;
   cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
   cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);

   cairo_save(cr);
   cairo_translate(cr, 3, 5);
   add_path(cr);
   cairo_restore(cr);
   set_colour(cr, {0, 0, 0}, 0.45);
   cairo_set_line_width(cr, width + 12);
   cairo_stroke(cr);

   add_path(cr);
   set_colour(cr, palette::ink);
   cairo_set_line_width(cr, width + 10);
   cairo_stroke(cr);

   set_colour(cr, palette::ink);
   rounded_rect(cr, path_start_x - 42, path_start_y - 4, 84, 38, 14);
   cairo_fill(cr);

   // Each stretch in its level's colour, butted against the next.
   double x = path_start_x, y = path_start_y;
   for (std::size_t i = 0; i < std::size(path_curves); ++i) {
      const curve &c = path_curves[i];
      cairo_set_line_cap(cr, i == 0 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
      cairo_move_to(cr, x, y);
      cairo_curve_to(cr, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
      set_colour(cr, level_colours[i]);
      cairo_set_line_width(cr, width);
      cairo_stroke(cr);
      x = c.x3;
      y = c.y3;
   }
   set_colour(cr, level_colours[0]);
   rounded_rect(cr, path_start_x - 37, path_start_y + 1, 74, 28, 10);
   cairo_fill(cr);
   cairo_reset_clip(cr);
}

void draw_icon(cairo_t *cr, int size)
{
   cairo_save(cr);
   cairo_scale(cr, size / grid, size / grid);
   tile(cr, size);
   path(cr, size);
   if (size >= 32)
      pointer_arrow(cr, 130, 118, 2.8, 6, 118, 178);  // tip on the path
   cairo_restore(cr);
}

// An X icon's mask knows a pixel as fully see-through or opaque: the rounded tile's soft rim is
// cut at half coverage.
constexpr int opaque_from = 128;

}  // namespace
}  // namespace art

int write_window_icon(const std::string &path, int size)
{
   art::canvas sheet(size, size);
   art::draw_icon(sheet.cr(), size);
   cairo_surface_flush(sheet.surface());

   // The pixels as 0xRRGGBB, zero where see-through; the mask as an X bitmap: rows of whole bytes,
   // the first pixel of each byte in its lowest bit.
   const int mask_row = (size + 7) / 8;
   std::vector<std::uint32_t> pixels;
   std::vector<unsigned> mask(static_cast<std::size_t>(mask_row) * size, 0);
   for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
         const bool opaque = sheet.alpha(x, y) >= art::opaque_from;
         const art::rgb c = sheet.colour_at(x, y);
         pixels.push_back(opaque ? static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b) : 0);
         if (opaque)
            mask[static_cast<std::size_t>(y) * mask_row + x / 8] |= 1u << (x % 8);
      }
   }

   std::ofstream out(path, std::ios::trunc);
   out << "// The game's window icon, drawn by steadyhand-assets --window-icon from the desktop\n"
          "// icon's drawing: its pixels as 0xRRGGBB, row by row, zero where see-through, and its\n"
          "// mask as an X bitmap, one bit a pixel, the first of each byte in its lowest bit.\n"
          "#pragma once\n\n#include <cstdint>\n\n";
   out << "const int window_icon_width = " << size << ";\n";
   out << "const int window_icon_height = " << size << ";\n";
   out << "const std::uint32_t window_icon_pixels[" << size << " * " << size << "] = {";
   char number[16];
   for (std::size_t i = 0; i < pixels.size(); ++i) {
      std::snprintf(number, sizeof number, "0x%06X", static_cast<unsigned>(pixels[i]));
      out << (i % 8 ? " " : "\n   ") << number << ',';
   }
   out << "\n};\n";
   out << "const unsigned char window_icon_mask[" << mask_row << " * " << size << "] = {";
   for (std::size_t i = 0; i < mask.size(); ++i) {
      std::snprintf(number, sizeof number, "0x%02X", mask[i]);
      out << (i % 12 ? " " : "\n   ") << number << ',';
   }
   out << "\n};\n";
   out.close();
   if (!out) {
      std::fprintf(stderr, "steadyhand-assets: cannot write %s\n", path.c_str());
      return 1;
   }
   return 0;
}

int write_icons(const std::string &icon_dir, const std::vector<int> &sizes)
{
   int failures = 0;
   for (int size : sizes) {
      const std::string folder =
         icon_dir + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
      std::error_code error;
      std::filesystem::create_directories(folder, error);
      const std::string path = folder + "/steadyhand.png";
      art::canvas sheet(size, size);
      art::draw_icon(sheet.cr(), size);
      cairo_surface_flush(sheet.surface());
      if (cairo_surface_write_to_png(sheet.surface(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
         std::fprintf(stderr, "steadyhand-assets: cannot write %s\n", path.c_str());
         ++failures;
      }
   }
   return failures;
}
