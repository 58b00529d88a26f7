// The edge measure: WCAG 2.1 relative luminance and contrast, with the dichromacies simulated
// after Machado, Oliveira and Fernandes, "A Physiologically-based Model for Simulation of Color
// Vision Deficiency", IEEE TVCG 15(6), 2009: their matrices at severity 1.0, applied to linear
// RGB.
#include "edge_contrast.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using matrix = std::array<std::array<double, 3>, 3>;

// Rows give the simulated linear red, green and blue from the linear red, green and blue seen.
const matrix simulations[vision_count] = {
   {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
   {{{0.152286, 1.052583, -0.204868},
     {0.114503, 0.786281, 0.099216},
     {-0.003882, -0.048116, 1.051998}}},
   {{{0.367322, 0.860646, -0.227968},
     {0.280085, 0.672501, 0.047413},
     {-0.011820, 0.042940, 0.968881}}},
   {{{1.255528, -0.076749, -0.178779},
     {-0.078411, 0.930809, 0.147602},
     {0.004733, 0.691367, 0.303900}}},
};

// An sRGB channel's linear value, as WCAG 2.1 gives it, for each of the 256 levels.
const std::array<double, 256> &linear_levels()
{
   static const std::array<double, 256> levels = [] {
      std::array<double, 256> out{};
      for (int i = 0; i < 256; ++i) {
         const double c = i / 255.0;
         out[i] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      }
      return out;
   }();
   return levels;
}

double relative_luminance(int rgb, vision seen_by)
{
   const std::array<double, 256> &linear = linear_levels();
   const double seen[3] = {linear[(rgb >> 16) & 255], linear[(rgb >> 8) & 255], linear[rgb & 255]};
   const matrix &m = simulations[static_cast<int>(seen_by)];
   const double weights[3] = {0.2126, 0.7152, 0.0722};
   double luminance = 0;
   for (int row = 0; row < 3; ++row) {
      // A simulated colour outside the display's range is shown clipped to it.
      const double channel = m[row][0] * seen[0] + m[row][1] * seen[1] + m[row][2] * seen[2];
      luminance += weights[row] * std::clamp(channel, 0.0, 1.0);
   }
   return luminance;
}

}  // namespace

const char *vision_name(vision v)
{
   switch (v) {
   case vision::protanopia:
      return "protanopia";
   case vision::deuteranopia:
      return "deuteranopia";
   case vision::tritanopia:
      return "tritanopia";
   case vision::normal:
      break;
   }
   return "normal vision";
}

vision edge_measure::least_plain() const
{
   vision least = vision::normal;
   for (const vision v : visions)
      if (lowest_by[static_cast<int>(v)] < lowest_by[static_cast<int>(least)])
         least = v;
   return least;
}

double contrast_ratio(int rgb_a, int rgb_b, vision seen_by)
{
   const double a = relative_luminance(rgb_a, seen_by), b = relative_luminance(rgb_b, seen_by);
   return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

edge_measure measure_edge(BITMAP *image, int path_colour)
{
   const int width = image->w, height = image->h;
   const int depth = bitmap_color_depth(image);
   // Read straight from the rows of a 32-bit memory bitmap, as the checker loads every picture.
   const bool direct = is_memory_bitmap(image) && depth == 32;
   const auto pixel_at = [&](int x, int y) {
      return direct ? static_cast<int>(reinterpret_cast<const std::uint32_t *>(image->line[y])[x])
                    : getpixel(image, x, y);
   };
   const auto as_rgb = [depth](int pixel) {
      return getr_depth(depth, pixel) << 16 | getg_depth(depth, pixel) << 8 |
             getb_depth(depth, pixel);
   };
   const int path_rgb = as_rgb(path_colour);
   edge_measure out;
   for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
         const int pixel = pixel_at(x, y);
         if (pixel == path_colour)
            continue;
         const bool touches = (x > 0 && pixel_at(x - 1, y) == path_colour) ||
                              (x + 1 < width && pixel_at(x + 1, y) == path_colour) ||
                              (y > 0 && pixel_at(x, y - 1) == path_colour) ||
                              (y + 1 < height && pixel_at(x, y + 1) == path_colour);
         if (!touches)
            continue;
         ++out.touching;
         bool below = false;
         for (const vision v : visions) {
            const double ratio = contrast_ratio(as_rgb(pixel), path_rgb, v);
            const int at = static_cast<int>(v);
            if (ratio < edge_contrast_goal) {
               below = true;
               ++out.below_by[at];
            }
            out.lowest_by[at] = std::min(out.lowest_by[at], ratio);
         }
         out.below += below;
      }
   }
   return out;
}
