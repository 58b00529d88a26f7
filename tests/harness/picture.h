// Pictures (0xRRGGBB pixels) for comparing what the screen shows with what it should show.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BITMAP;  // Allegro's; picture.h does not include allegro.h

namespace harness {

class picture {
  public:
   picture() = default;
   picture(int width, int height, uint32_t fill = 0);

   int width() const { return width_; }
   int height() const { return height_; }
   bool empty() const { return width_ == 0 || height_ == 0; }
   bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
   uint32_t at(int x, int y) const;  // 0xRRGGBB; throws std::out_of_range outside
   void set(int x, int y, uint32_t rgb);
   const std::vector<uint32_t> &pixels() const { return pixels_; }
   std::vector<uint32_t> &pixels() { return pixels_; }

   picture crop(int x, int y, int width, int height) const;  // clipped to the picture
   size_t count(uint32_t rgb) const;  // how many pixels have exactly this colour
   bool operator==(const picture &other) const;
   bool operator!=(const picture &other) const { return !(*this == other); }

   // Loads a picture file through Allegro's load_bitmap (BMP, PCX, TGA, LBM), the same decoder
   // the game uses, converted to 32-bit colour. Starts Allegro with start_allegro when it is
   // not installed; an in-process test's own colour depth and conversion are kept. Throws
   // std::runtime_error if the file cannot be loaded.
   static picture load(const std::string &path);
   // Reads any Allegro bitmap (memory bitmap, or `screen` in an in-process test).
   static picture from_bitmap(BITMAP *bitmap);
   // Writes a PNG through cairo (creating missing directories). Throws on failure.
   void save_png(const std::string &path) const;

  private:
   int width_ = 0;
   int height_ = 0;
   std::vector<uint32_t> pixels_;
};

// "#RRGGBB"
std::string colour_name(uint32_t rgb);

// Per channel: |a - b| <= tolerance for red, green and blue.
bool similar_colour(uint32_t a, uint32_t b, int tolerance = 0);

struct pixel_difference {
   int x = 0;
   int y = 0;
   uint32_t expected = 0;
   uint32_t actual = 0;
};

struct picture_comparison {
   bool same_size = true;
   size_t differing = 0;                 // number of differing pixels (all of them counted)
   std::vector<pixel_difference> first;  // the first few (row-major order)
   int min_x = 0, min_y = 0, max_x = -1, max_y = -1;  // bounding box of the differences
   bool same() const { return same_size && differing == 0; }
   std::string describe(const picture &actual, const picture &expected) const;
};

picture_comparison compare_pictures(const picture &actual, const picture &expected,
                                    int tolerance = 0, size_t max_listed = 10);

// TEST_OUTPUT_DIR/<file_name>, creating TEST_OUTPUT_DIR if needed.
std::string output_path(const std::string &file_name);
// "Suite.Test" (or "Suite.Test.param") of the running gtest test, with '/' made '_';
// "no_test" outside a test.
std::string current_test_name();

// For EXPECT_TRUE / ASSERT_TRUE. On a mismatch it saves TEST_OUTPUT_DIR/<name>.png (actual),
// <name>.expected.png and <name>.diff.png (differences in red over a faded actual), and the
// message lists the first differing pixels as expected against actual. `name` defaults to the
// current test name.
::testing::AssertionResult same_picture(const picture &actual, const picture &expected,
                                        const std::string &name = "", int tolerance = 0);

// Saves `shown` as TEST_OUTPUT_DIR/<current test name><suffix>.png and returns the path.
std::string save_test_picture(const picture &shown, const std::string &suffix = "");

}  // namespace harness
