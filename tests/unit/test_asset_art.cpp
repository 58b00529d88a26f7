// What the drawn pictures promise beyond what steadyhand-check holds every picture to: each
// level's path is its own colour, one piece, of the width its level is drawn at, and the lit
// buttons are opaque all round their hotspots. Sizes, routes, margins, sprite placement and the
// pointer's tip are the checker's, run on the same pictures by its own tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <queue>
#include <string>
#include <vector>

#include "harness.h"
#include "layout.h"

namespace {

using harness::picture;

const uint32_t pink = 0xff00ff;

picture game_file(const std::string &file)
{
   return picture::load(std::string(GAME_DIR "/") + file);
}

// How many pixels of `colour` join the start point, 4-connected.
long joined_to_start(const picture &p, uint32_t colour)
{
   std::vector<char> seen(p.pixels().size(), 0);
   std::queue<screen_point> queue;
   queue.push(start_point);
   seen[static_cast<std::size_t>(start_point.y) * p.width() + start_point.x] = 1;
   long count = 0;
   while (!queue.empty()) {
      const screen_point at = queue.front();
      queue.pop();
      ++count;
      const screen_point next[4] = {
         {at.x + 1, at.y}, {at.x - 1, at.y}, {at.x, at.y + 1}, {at.x, at.y - 1}};
      for (const screen_point n : next) {
         if (!p.contains(n.x, n.y))
            continue;
         const std::size_t i = static_cast<std::size_t>(n.y) * p.width() + n.x;
         if (seen[i] || p.pixels()[i] != colour)
            continue;
         seen[i] = 1;
         queue.push(n);
      }
   }
   return count;
}

// The typical width: for every path pixel, the shorter of its horizontal and vertical runs of
// path colour (across a stretch, whichever way it runs); the median of those.
int median_width(const picture &p, uint32_t colour)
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

TEST(AssetArt, EachLevelPathIsItsOwnColourInOnePieceOfItsWidth)
{
   struct width_range {
      int least, most;
   };
   // The typical widths the four levels are drawn at, widest first.
   const width_range widths[] = {{38, 60}, {24, 40}, {14, 26}, {7, 14}};
   static_assert(std::size(widths) == level_count);

   std::vector<uint32_t> path_colours;
   for (int counter = 0; counter < level_count; ++counter) {
      SCOPED_TRACE(levels[counter].image_file);
      const picture p = game_file(levels[counter].image_file);
      const uint32_t colour = p.at(start_point.x, start_point.y);
      const long total = std::count(p.pixels().begin(), p.pixels().end(), colour);
      EXPECT_EQ(joined_to_start(p, colour), total)
         << "pixels of the path colour joined to the start point, against all of them";
      const int width = median_width(p, colour);
      EXPECT_TRUE(width >= widths[counter].least && width <= widths[counter].most)
         << "typical path width: expected " << widths[counter].least << ".." << widths[counter].most
         << ", actual " << width;
      path_colours.push_back(colour);
   }
   std::sort(path_colours.begin(), path_colours.end());
   EXPECT_EQ(std::adjacent_find(path_colours.begin(), path_colours.end()), path_colours.end())
      << "two levels share a path colour";
}

TEST(AssetArt, LitButtonsAreOpaqueAllRoundTheirHotspots)
{
   std::vector<menu_button> buttons(std::begin(menu_buttons), std::end(menu_buttons));
   buttons.push_back(back_button);
   for (const menu_button &button : buttons) {
      SCOPED_TRACE(button.lit_file);
      const picture p = game_file(button.lit_file);
      const long transparent = std::count(p.pixels().begin(), p.pixels().end(), pink);
      EXPECT_LT(transparent, static_cast<long>(p.pixels().size())) << "no opaque pixels";

      const screen_box &hot = button.area;
      int bare = 0;
      for (int y = hot.top; y <= hot.bottom; ++y)
         for (int x = hot.left; x <= hot.right; ++x) {
            const bool border = x == hot.left || x == hot.right || y == hot.top || y == hot.bottom;
            const int sx = x - button.sprite_corner.x, sy = y - button.sprite_corner.y;
            if (border && p.contains(sx, sy) && p.at(sx, sy) == pink)
               ++bare;
         }
      EXPECT_EQ(bare, 0) << "hotspot border pixels the lit look leaves transparent";
   }
}

}  // namespace
