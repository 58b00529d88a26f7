// Pictures as 0xRRGGBB pixels: loading, comparing and saving them for a failed check.
#include "picture.h"

#include <allegro.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "tool_allegro.h"

namespace harness {

// Holds pictures as rows of 0xRRGGBB values in one vector, and compares them for tests. Pixels
// come in from Allegro bitmaps through load() and from_bitmap(), and go out as PNG files through
// cairo. same_picture() runs compare_pictures() first and writes the actual, expected and
// difference pictures only when that finds a mismatch. Negative sizes become zero, and the
// constructor and set() drop the top byte so that equal colours are equal numbers.
picture::picture(int width, int height, uint32_t fill)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * height_, fill & 0xFFFFFF)
{
}

uint32_t picture::at(int x, int y) const
{
   // Without this check a bad x could read a pixel of another row: in a 4 pixel wide picture, (4,
   // 0) has the same index as (0, 1).
   if (!contains(x, y)) {
      throw std::out_of_range("picture::at(" + std::to_string(x) + ", " + std::to_string(y) +
                              ") outside " + std::to_string(width_) + "x" +
                              std::to_string(height_));
   }
   return pixels_[static_cast<size_t>(y) * width_ + x];
}

void picture::set(int x, int y, uint32_t rgb)
{
   if (!contains(x, y))
      throw std::out_of_range("picture::set outside the picture");
   pixels_[static_cast<size_t>(y) * width_ + x] = rgb & 0xFFFFFF;
}

picture picture::crop(int x, int y, int width, int height) const
{
   // Clips the rectangle to the picture. In a 10x10 picture, crop(-2, 3, 5, 4) gives x 0..2 and y
   // 3..6, so the result is 3x4 and its (0, 0) is the source's (0, 3).
   int x0 = std::max(0, x), y0 = std::max(0, y);
   int x1 = std::min(width_, x + width), y1 = std::min(height_, y + height);
   // A rectangle wholly outside leaves x1 below x0 or y1 below y0; the size is then held at zero
   // and no pixel is copied.
   picture out(std::max(0, x1 - x0), std::max(0, y1 - y0));
   for (int yy = y0; yy < y1; ++yy)
      for (int xx = x0; xx < x1; ++xx)
         out.set(xx - x0, yy - y0, at(xx, yy));
   return out;
}

size_t picture::count(uint32_t rgb) const
{
   return static_cast<size_t>(std::count(pixels_.begin(), pixels_.end(), rgb & 0xFFFFFF));
}

bool picture::operator==(const picture &other) const
{
   // The sizes are compared too, because a 2x6 and a 3x4 picture can hold the same twelve values.
   return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_;
}

picture picture::from_bitmap(BITMAP *bitmap)
{
   if (!bitmap)
      throw std::runtime_error("picture::from_bitmap: null bitmap");
   // The bitmap's own depth decides how its pixels unpack; it can differ from Allegro's current
   // colour depth.
   const int depth = bitmap_color_depth(bitmap);
   picture out(bitmap->w, bitmap->h);
   // Held over the whole loop so that getpixel need not lock a screen bitmap for each pixel. It
   // must be paired with the release below.
   acquire_bitmap(bitmap);
   for (int y = 0; y < bitmap->h; ++y) {
      for (int x = 0; x < bitmap->w; ++x) {
         int c = getpixel(bitmap, x, y);
         uint32_t rgb = (static_cast<uint32_t>(getr_depth(depth, c)) << 16) |
                        (static_cast<uint32_t>(getg_depth(depth, c)) << 8) |
                        static_cast<uint32_t>(getb_depth(depth, c));
         // Written directly, without set(): the loops stay inside `out`, and three 8-bit channels
         // leave the top byte zero.
         out.pixels_[static_cast<size_t>(y) * out.width_ + x] = rgb;
      }
   }
   release_bitmap(bitmap);
   return out;
}

picture picture::load(const std::string &path)
{
   if (!start_allegro())
      throw std::runtime_error(std::string("picture::load: cannot start Allegro: ") +
                               allegro_error);
   // Depth and conversion are global to Allegro. load_bitmap converts to whatever they say, so
   // they are changed just for that call and put back before anything below can throw.
   const int old_depth = get_color_depth();
   const int old_conversion = get_color_conversion();
   set_color_depth(32);
   set_color_conversion(COLORCONV_TOTAL);
   PALETTE palette;
   BITMAP *bitmap = load_bitmap(path.c_str(), palette);
   set_color_depth(old_depth);
   set_color_conversion(old_conversion);
   picture out;
   std::string error;
   if (bitmap) {
      out = from_bitmap(bitmap);
      destroy_bitmap(bitmap);
   } else {
      error = "picture::load: Allegro cannot load " + path;
   }
   if (!error.empty())
      throw std::runtime_error(error);
   return out;
}

void picture::save_png(const std::string &path) const
{
   // A bare file name has no parent path, and then there is no directory to create.
   std::filesystem::path p(path);
   if (p.has_parent_path())
      std::filesystem::create_directories(p.parent_path());
   // An empty picture is still written, as a single pixel, because the surface is at least 1x1.
   // RGB24 keeps each pixel in a native 32-bit word with the top byte unused, so the stored values
   // can be copied as they are.
   cairo_surface_t *surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, width_), std::max(1, height_));
   // Cairo requires a flush before its pixel memory is touched directly, and mark_dirty afterwards
   // so that it notices the change.
   cairo_surface_flush(surface);
   unsigned char *data = cairo_image_surface_get_data(surface);
   // The stride is in bytes and may include padding, so rows are found by it and not by the width.
   const int stride = cairo_image_surface_get_stride(surface);
   for (int y = 0; y < height_; ++y) {
      uint32_t *row = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < width_; ++x)
         row[x] = pixels_[static_cast<size_t>(y) * width_ + x];
   }
   cairo_surface_mark_dirty(surface);
   cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
   // Destroyed before the status is tested, so that the throw does not leak the surface.
   cairo_surface_destroy(surface);
   if (status != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error("picture::save_png " + path + ": " + cairo_status_to_string(status));
}

std::string colour_name(uint32_t rgb)
{
   char buffer[16];
   std::snprintf(buffer, sizeof buffer, "#%06X", rgb & 0xFFFFFF);
   return buffer;
}

bool similar_colour(uint32_t a, uint32_t b, int tolerance)
{
   // Goes through blue, green and red at shifts 0, 8 and 16. With tolerance 2, 0x102030 matches
   // 0x122030; with tolerance 1 it does not.
   for (int shift = 0; shift <= 16; shift += 8) {
      int ca = static_cast<int>((a >> shift) & 255), cb = static_cast<int>((b >> shift) & 255);
      if (std::abs(ca - cb) > tolerance)
         return false;
   }
   return true;
}

picture_comparison compare_pictures(const picture &actual, const picture &expected, int tolerance,
                                    size_t max_listed)
{
   picture_comparison result;
   if (actual.width() != expected.width() || actual.height() != expected.height()) {
      result.same_size = false;
   }
   // Pictures of different sizes are still compared where they overlap. same() is then false even
   // if no pixel there differs.
   const int w = std::min(actual.width(), expected.width());
   const int h = std::min(actual.height(), expected.height());
   for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
         uint32_t a = actual.at(x, y), e = expected.at(x, y);
         if (similar_colour(a, e, tolerance))
            continue;
         // The first difference seeds the box, since the default minimum of 0 would otherwise
         // stick. Differences at (5, 2) and then (3, 4) give x 3..5 and y 2..4.
         if (result.differing == 0) {
            result.min_x = result.max_x = x;
            result.min_y = result.max_y = y;
         }
         result.min_x = std::min(result.min_x, x);
         result.max_x = std::max(result.max_x, x);
         result.min_y = std::min(result.min_y, y);
         result.max_y = std::max(result.max_y, y);
         ++result.differing;
         // Only the list is capped; the count and the box go on to the last pixel.
         if (result.first.size() < max_listed)
            result.first.push_back({x, y, e, a});
      }
   }
   return result;
}

std::string picture_comparison::describe(const picture &actual, const picture &expected) const
{
   std::ostringstream out;
   if (!same_size) {
      out << "size differs: actual " << actual.width() << "x" << actual.height() << ", expected "
          << expected.width() << "x" << expected.height() << " (compared the overlap)\n";
   }
   if (differing) {
      out << differing << " pixel(s) differ, within x " << min_x << ".." << max_x << ", y " << min_y
          << ".." << max_y << "; first:\n";
      for (const auto &d : first) {
         out << "  (" << d.x << ", " << d.y << ") expected " << colour_name(d.expected)
             << " actual " << colour_name(d.actual) << "\n";
      }
   }
   return out.str();
}

std::string output_path(const std::string &file_name)
{
#ifdef TEST_OUTPUT_DIR
   std::filesystem::path dir(TEST_OUTPUT_DIR);
#else
   std::filesystem::path dir("test-output");
#endif
   std::filesystem::create_directories(dir);
   return (dir / file_name).string();
}

std::string current_test_name()
{
   const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
   if (!info)
      return "no_test";
   std::string name = std::string(info->test_suite_name()) + "." + info->name();
   // Parameterized tests have slashes in their names, which would act as directories in a path:
   // "All/Suite.Works/1" becomes "All_Suite.Works_1".
   std::replace(name.begin(), name.end(), '/', '_');
   return name;
}

std::string save_test_picture(const picture &shown, const std::string &suffix)
{
   // A second picture saved in the same test needs its own suffix, or it overwrites the first.
   std::string path = output_path(current_test_name() + suffix + ".png");
   shown.save_png(path);
   return path;
}

::testing::AssertionResult same_picture(const picture &actual, const picture &expected,
                                        const std::string &name, int tolerance)
{
   picture_comparison comparison = compare_pictures(actual, expected, tolerance);
   if (comparison.same())
      return ::testing::AssertionSuccess();
   const std::string base = name.empty() ? current_test_name() : name;
   std::string actual_path = output_path(base + ".png");
   std::string expected_path = output_path(base + ".expected.png");
   std::string diff_path = output_path(base + ".diff.png");
   std::string save_error;
   // A failure to save is caught and added to the message, so the mismatch itself is still
   // reported.
   try {
      actual.save_png(actual_path);
      expected.save_png(expected_path);
      // As large as the larger picture in each direction, so that pixels found in only one of them
      // show up red.
      picture diff(std::max(actual.width(), expected.width()),
                   std::max(actual.height(), expected.height()), 0x000000);
      for (int y = 0; y < diff.height(); ++y) {
         for (int x = 0; x < diff.width(); ++x) {
            bool in_a = actual.contains(x, y), in_e = expected.contains(x, y);
            // The bounds are tested first because at() throws outside its picture.
            if (in_a && in_e && similar_colour(actual.at(x, y), expected.at(x, y), tolerance)) {
               uint32_t p = actual.at(x, y);  // faded to a quarter, grey
               // Dividing the sum of three channels by 12 gives a quarter of their average: white
               // is 765 / 12 = 63. The multiplication below copies that into each channel, giving
               // 0x3F3F3F.
               uint32_t grey = (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 12;
               diff.set(x, y, grey * 0x010101);
            } else {
               diff.set(x, y, 0xFF0000);
            }
         }
      }
      diff.save_png(diff_path);
   } catch (const std::exception &e) {
      save_error = std::string("\n(could not save the pictures: ") + e.what() + ")";
   }
   return ::testing::AssertionFailure()
          << "pictures differ (" << base << ")\n"
          << comparison.describe(actual, expected) << "actual:   " << actual_path
          << "\nexpected: " << expected_path << "\ndiff:     " << diff_path << save_error;
}

}  // namespace harness
