// The pictures drawn by steadyhand-assets: sizes, the level paths the game steers along, the lit
// buttons and the pointer sprite, and that drawing them twice gives the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <queue>
#include <string>
#include <vector>

#include "picture.h"
#include "temp_folder.h"

namespace {

const std::string game_dir = GAME_DIR;
const uint32_t pink = 0xff00ff;

using harness::Picture;

// The picture through the game's own loader, at 32 bits per pixel.
bool load(const std::string &name, Picture *out)
{
   try {
      *out = Picture::load(game_dir + "/BITMAP/" + name);
   } catch (const std::runtime_error &) {
      return false;
   }
   return true;
}

std::string hex(uint32_t colour)
{
   char text[16];
   std::snprintf(text, sizeof text, "#%06x", colour);
   return text;
}

// ---------------------------------------------------------------------------------------------
// Every picture

struct PictureCase {
   const char *name;
   int min_w, max_w, min_h, max_h;
};

const PictureCase pictures[] = {
   {"menu.bmp", 800, 800, 600, 600},     {"help.bmp", 800, 800, 600, 600},
   {"a.bmp", 800, 800, 600, 600},        {"b.bmp", 800, 800, 600, 600},
   {"c.bmp", 800, 800, 600, 600},        {"d.bmp", 800, 800, 600, 600},
   {"scary.bmp", 800, 800, 600, 600},    {"menu_start.bmp", 343, 400, 77, 120},
   {"menu_help.bmp", 281, 340, 75, 120}, {"menu_exit.bmp", 248, 300, 74, 120},
   {"menu_back.bmp", 231, 236, 75, 80},  {"cursor.bmp", 12, 32, 12, 32},
};

TEST(AssetArt, EveryPictureLoadsAt32BitsWithItsSize)
{
   for (const PictureCase &c : pictures) {
      Picture picture;
      ASSERT_TRUE(load(c.name, &picture)) << c.name << ": missing or unreadable in " << game_dir;
      EXPECT_TRUE(picture.width() >= c.min_w && picture.width() <= c.max_w &&
                  picture.height() >= c.min_h && picture.height() <= c.max_h)
         << c.name << ": expected " << c.min_w << ".." << c.max_w << " x " << c.min_h << ".."
         << c.max_h << ", got " << picture.width() << " x " << picture.height();
   }
}

// ---------------------------------------------------------------------------------------------
// The levels

// A literal copy of src/layout.h on purpose: a wrong edit of the header fails here.
const int start_x = 400, start_y = 570, finish_row = 38, edge_margin = 12;
const int label_left = 370, label_top = 10, label_right = 425, label_bottom = 17;

struct LevelCase {
   const char *name;
   int reference_x, reference_y;
   int min_width, max_width;  // typical path width, measured as below
};

const LevelCase levels[] = {
   {"a.bmp", 404, 571, 38, 60},
   {"b.bmp", 429, 586, 24, 40},
   {"c.bmp", 420, 580, 14, 26},
   {"d.bmp", 400, 570, 7, 14},
};

bool in_label(int x, int y)
{
   return x >= label_left && x <= label_right && y >= label_top && y <= label_bottom;
}

// Pixels of the colour reachable from the start, 4-connected; returns how many, and the
// topmost row reached.
int flood(const Picture &p, uint32_t colour, bool avoid_label, int *top_row)
{
   std::vector<char> seen(p.pixels().size(), 0);
   std::queue<std::pair<int, int>> queue;
   queue.push({start_x, start_y});
   seen[static_cast<std::size_t>(start_y) * p.width() + start_x] = 1;
   int count = 0;
   *top_row = start_y;
   while (!queue.empty()) {
      const auto [x, y] = queue.front();
      queue.pop();
      ++count;
      *top_row = std::min(*top_row, y);
      const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
      for (const auto &n : next) {
         const int nx = n[0], ny = n[1];
         if (nx < 0 || ny < 0 || nx >= p.width() || ny >= p.height())
            continue;
         const std::size_t i = static_cast<std::size_t>(ny) * p.width() + nx;
         if (seen[i] || p.pixels()[i] != colour || (avoid_label && in_label(nx, ny)))
            continue;
         seen[i] = 1;
         queue.push({nx, ny});
      }
   }
   return count;
}

// The typical width: for every path pixel, the shorter of its horizontal and vertical runs of
// path colour (across a stretch, whichever way it runs); the median of those.
int median_width(const Picture &p, uint32_t colour)
{
   std::vector<int> across(p.pixels().size(), 0);
   for (int y = 0; y < p.height(); ++y)
      for (int x = 0; x < p.width();) {
         int end = x;
         while (end < p.width() && p.at(end, y) == colour)
            ++end;
         for (int i = x; i < end; ++i)
            across[static_cast<std::size_t>(y) * p.width() + i] = end - x;
         x = std::max(end, x + 1);
      }
   std::vector<int> widths;
   for (int x = 0; x < p.width(); ++x)
      for (int y = 0; y < p.height();) {
         int end = y;
         while (end < p.height() && p.at(x, end) == colour)
            ++end;
         for (int i = y; i < end; ++i)
            widths.push_back(
               std::min(end - y, across[static_cast<std::size_t>(i) * p.width() + x]));
         y = std::max(end, y + 1);
      }
   if (widths.empty())
      return 0;
   std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
   return widths[widths.size() / 2];
}

TEST(AssetArt, EachLevelHasOnePathFromTheStartIntoTheFinishBand)
{
   std::vector<int> path_colours;
   for (const LevelCase &level : levels) {
      SCOPED_TRACE(level.name);
      Picture p;
      ASSERT_TRUE(load(level.name, &p));
      ASSERT_TRUE(p.width() == 800 && p.height() == 600)
         << "expected 800 x 600, got " << p.width() << " x " << p.height();
      const uint32_t colour = p.at(start_x, start_y);
      EXPECT_EQ(hex(p.at(level.reference_x, level.reference_y)), hex(colour))
         << "colour at the reference point (" << level.reference_x << ", " << level.reference_y
         << ") against the start (400, 570)";

      int top_row = 0;
      flood(p, colour, true, &top_row);
      EXPECT_LE(top_row, finish_row) << "topmost row the path reaches from the start while "
                                        "avoiding the label box";

      // Nothing but the path has its colour: every such pixel joins the start's.
      int unused = 0;
      const int joined = flood(p, colour, false, &unused);
      const long total = std::count(p.pixels().begin(), p.pixels().end(), colour);
      EXPECT_EQ(total, joined) << "pixels of the path colour " << hex(colour)
                               << " against those joined to the start";

      // Below the finish band the path keeps a wall margin from the sides and the bottom
      // that no quick move crosses.
      int near_edge = 0;
      for (int y = finish_row + 1; y < p.height(); ++y)
         for (int x = 0; x < p.width(); ++x)
            if (p.at(x, y) == colour &&
                (x < edge_margin || x >= p.width() - edge_margin || y >= p.height() - edge_margin))
               ++near_edge;
      EXPECT_EQ(0, near_edge) << "path pixels within " << edge_margin
                              << " px of a side or the bottom";

      const int width = median_width(p, colour);
      EXPECT_TRUE(width >= level.min_width && width <= level.max_width)
         << "path width expected " << level.min_width << ".." << level.max_width << ", got "
         << width;
      path_colours.push_back(colour);
   }
   std::sort(path_colours.begin(), path_colours.end());
   EXPECT_EQ(path_colours.end(), std::adjacent_find(path_colours.begin(), path_colours.end()))
      << "each level has its own path colour";
}

TEST(AssetArt, PathsNarrowLevelByLevel)
{
   int previous = 1 << 30;
   for (const LevelCase &level : levels) {
      Picture p;
      ASSERT_TRUE(load(level.name, &p)) << level.name;
      const int width = median_width(p, p.at(start_x, start_y));
      EXPECT_LT(width, previous) << level.name << ": width " << width
                                 << " against the level before's " << previous;
      previous = width;
   }
}

// ---------------------------------------------------------------------------------------------
// Sprites

// A literal copy of src/layout.h's buttons on purpose, as the levels' above.
struct SpriteCase {
   const char *name;
   int x, y;                      // where the game draws it
   int left, top, right, bottom;  // the hotspot it lights up
};

const SpriteCase sprites[] = {
   {"menu_start.bmp", 228, 211, 234, 217, 576, 293},
   {"menu_help.bmp", 257, 325, 263, 331, 543, 405},
   {"menu_exit.bmp", 273, 438, 279, 444, 526, 517},
   {"menu_back.bmp", 564, 520, 569, 525, 799, 599},
};

TEST(AssetArt, HighlightsCoverTheirHotspotsWithTransparentSurround)
{
   for (const SpriteCase &s : sprites) {
      SCOPED_TRACE(s.name);
      Picture p;
      ASSERT_TRUE(load(s.name, &p));
      EXPECT_TRUE(s.x <= s.left && s.y <= s.top && s.x + p.width() - 1 >= s.right &&
                  s.y + p.height() - 1 >= s.bottom)
         << "sprite spans (" << s.x << ", " << s.y << ")-(" << s.x + p.width() - 1 << ", "
         << s.y + p.height() - 1 << "), hotspot (" << s.left << ", " << s.top << ")-(" << s.right
         << ", " << s.bottom << ")";
      const long transparent = std::count(p.pixels().begin(), p.pixels().end(), pink);
      EXPECT_GT(transparent, 0) << "pink pixels";
      EXPECT_LT(transparent, static_cast<long>(p.pixels().size())) << "opaque pixels";

      int bare = 0;
      for (int y = s.top; y <= s.bottom; ++y)
         for (int x = s.left; x <= s.right; ++x) {
            const bool border = x == s.left || x == s.right || y == s.top || y == s.bottom;
            const int sx = x - s.x, sy = y - s.y;
            if (border && sx >= 0 && sy >= 0 && sx < p.width() && sy < p.height() &&
                p.at(sx, sy) == pink)
               ++bare;
         }
      EXPECT_EQ(0, bare) << "hotspot border pixels the lit look leaves transparent";
   }
}

TEST(AssetArt, PointerTipIsTopLeftOnTransparentSurround)
{
   Picture p;
   ASSERT_TRUE(load("cursor.bmp", &p));
   EXPECT_NE(hex(pink), hex(p.at(0, 0))) << "tip pixel (0, 0)";
   EXPECT_GT(std::count(p.pixels().begin(), p.pixels().end(), pink), 0) << "pink pixels";
}

// ---------------------------------------------------------------------------------------------
// Determinism

std::string read_file(const std::filesystem::path &path)
{
   std::ifstream in(path, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AssetArt, DrawingTwiceGivesTheSameBytes)
{
   const std::filesystem::path tool =
      std::filesystem::path(game_dir) / ".." / "tools" / "steadyhand-assets";
   ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
   std::list<harness::TempFolder> runs;
   for (int run = 0; run < 2; ++run) {
      runs.emplace_back("steadyhand-art-");
      const std::string command =
         "'" + tool.string() + "' '" + runs.back().path() + "' > /dev/null";
      EXPECT_EQ(0, std::system(command.c_str())) << command;
   }
   for (const PictureCase &c : pictures) {
      const std::string first = read_file(runs.front().path() + "/BITMAP/" + c.name);
      const std::string second = read_file(runs.back().path() + "/BITMAP/" + c.name);
      EXPECT_FALSE(first.empty()) << c.name << " not written";
      EXPECT_TRUE(first == second) << c.name << ": " << first.size() << " bytes then "
                                   << second.size() << " bytes, differing";
   }
}

}  // namespace
