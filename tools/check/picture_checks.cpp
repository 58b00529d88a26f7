// The pictures the game reads, where it draws them, and the checks each must pass.
#include "picture_checks.h"

#include <allegro.h>

#include "assets.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "route_width.h"

namespace {

const int window_w = 800;
const int window_h = 600;

enum class role { screen, button, pointer };

struct picture_rule {
   const char *name;  // under BITMAP/
   role kind;
   pixel_point corner;  // where the game draws a button
   pixel_box hotspot;   // where the menu answers a click, which the lit button must cover
};

const picture_rule pictures[] = {
   {"menu.bmp", role::screen, {}, {}},
   {"menu_start.bmp", role::button, {228, 211}, {234, 217, 576, 293}},
   {"menu_help.bmp", role::button, {257, 325}, {263, 331, 543, 405}},
   {"menu_exit.bmp", role::button, {273, 438}, {279, 444, 526, 517}},
   {"help.bmp", role::screen, {}, {}},
   {"menu_back.bmp", role::button, {564, 520}, {569, 525, 799, 599}},
   {"cursor.bmp", role::pointer, {}, {}},
   {"a.bmp", role::screen, {}, {}},
   {"b.bmp", role::screen, {}, {}},
   {"c.bmp", role::screen, {}, {}},
   {"d.bmp", role::screen, {}, {}},
   {"scary.bmp", role::screen, {}, {}},
};

struct level_rule {
   const char *name;
   int number;
   pixel_point reference;  // where the game reads the path colour
};

const level_rule levels[] = {
   {"a.bmp", 1, {404, 571}},
   {"b.bmp", 2, {429, 586}},
   {"c.bmp", 3, {420, 580}},
   {"d.bmp", 4, {400, 570}},
};

const pixel_point start_point = {400, 570};
const int finish_row = 38;
const pixel_box label_box = {370, 10, 425, 17};

// Below the finish band the path keeps this many pixels of wall from the window's left, right
// and bottom edges: a quick hand moves some 15 px between two looks at the pointer, and a move
// from the path straight out of the window would be seen neither on the wall nor outside.
const int edge_margin = 12;

struct window_edge {
   const char *name;
   bool (*too_close)(int x, int y);
};

const window_edge margined_edges[] = {
   {"left", [](int x, int) { return x < edge_margin; }},
   {"right", [](int x, int) { return x >= window_w - edge_margin; }},
   {"bottom", [](int, int y) { return y >= window_h - edge_margin; }},
};

struct bitmap_deleter {
   void operator()(BITMAP *bitmap) const { destroy_bitmap(bitmap); }
};
using bitmap_ptr = std::unique_ptr<BITMAP, bitmap_deleter>;

__attribute__((format(printf, 1, 2))) std::string text(const char *pattern, ...)
{
   char line[512];
   std::va_list arguments;
   va_start(arguments, pattern);
   std::vsnprintf(line, sizeof line, pattern, arguments);
   va_end(arguments);
   return line;
}

int pink()
{
   return makecol32(255, 0, 255);
}

bitmap_ptr load_checked(const std::string &path, const std::string &shown, Report &report)
{
   // Read as the game reads it: without blocking on a pipe or a device, and decoded from the
   // bytes read, never from the path, whose name the library might not be able to spell.
   const asset_file file = read_asset_file(path.c_str());
   if (file.state == asset_state::missing) {
      report.fault(shown, "missing");
      return nullptr;
   }
   // The library's loader trusts what the header says, and fills a file cut short with made-up
   // pixels; the game refuses, before loading, any picture it could not read safely and whole,
   // and so does the checker.
   const std::string unsafe = file.state == asset_state::read
                                 ? picture_fault(file.bytes, picture_size::sprite)
                                 : file.fault;
   if (!unsafe.empty()) {
      report.fault(shown, "the file " + unsafe);
      return nullptr;
   }
   bitmap_ptr picture(picture_from_bytes(file.bytes));
   if (!picture) {
      report.fault(shown, "not a BMP picture that can be read");
      return nullptr;
   }
   return picture;
}

bool has_pink(BITMAP *picture)
{
   for (int y = 0; y < picture->h; ++y)
      for (int x = 0; x < picture->w; ++x)
         if (getpixel(picture, x, y) == pink())
            return true;
   return false;
}

// Returns true when the picture may be checked as a level.
bool check_screen(BITMAP *picture, const std::string &shown, Report &report)
{
   if (picture->w == window_w && picture->h == window_h)
      return true;
   report.fault(shown, text("%d x %d pixels, must be exactly %d x %d", picture->w, picture->h,
                            window_w, window_h));
   return false;
}

void check_button(BITMAP *picture, const picture_rule &rule, const std::string &shown,
                  Report &report)
{
   const int right = rule.corner.x + picture->w - 1;
   const int bottom = rule.corner.y + picture->h - 1;
   if (right >= window_w || bottom >= window_h)
      report.fault(shown,
                   text("%d x %d pixels placed at (%d, %d) reach past the %d x %d window",
                        picture->w, picture->h, rule.corner.x, rule.corner.y, window_w, window_h));
   const pixel_box &hot = rule.hotspot;
   if (rule.corner.x > hot.left || rule.corner.y > hot.top || right < hot.right ||
       bottom < hot.bottom)
      report.fault(shown, text("placed at (%d, %d) it covers x %d..%d y %d..%d, which does not "
                               "frame its hotspot x %d..%d y %d..%d",
                               rule.corner.x, rule.corner.y, rule.corner.x, right, rule.corner.y,
                               bottom, hot.left, hot.right, hot.top, hot.bottom));
   if (!has_pink(picture))
      report.fault(shown, "no transparent pixels (pink, 255 0 255)");
}

void check_pointer(BITMAP *picture, const std::string &shown, Report &report)
{
   if (picture->w > window_w || picture->h > window_h)
      report.fault(shown, text("%d x %d pixels, larger than the %d x %d window", picture->w,
                               picture->h, window_w, window_h));
   if (!has_pink(picture))
      report.fault(shown, "no transparent pixels (pink, 255 0 255)");
   if (getpixel(picture, 0, 0) == pink())
      report.fault(shown, "its top-left pixel (0, 0), the pointer's tip, is transparent pink");
}

// One fault per edge the path comes too close to, at the first such pixel row by row.
void check_edge_margin(BITMAP *picture, int path_colour, const std::string &shown, Report &report)
{
   for (const window_edge &edge : margined_edges) {
      bool found = false;
      for (int y = finish_row + 1; y < picture->h && !found; ++y) {
         for (int x = 0; x < picture->w && !found; ++x) {
            found = edge.too_close(x, y) && getpixel(picture, x, y) == path_colour;
            if (found)
               report.fault(shown, text("the path comes within %d px of the window's %s edge "
                                        "at (%d, %d); only the finish band (rows 0..%d) may",
                                        edge_margin, edge.name, x, y, finish_row));
         }
      }
   }
}

void check_level(BITMAP *picture, const level_rule &level, const std::string &shown, Report &report)
{
   const int path_colour = getpixel(picture, level.reference.x, level.reference.y);
   check_edge_margin(picture, path_colour, shown, report);
   if (getpixel(picture, start_point.x, start_point.y) != path_colour) {
      report.fault(shown, text("the start point (%d, %d) is not the path colour read at (%d, %d)",
                               start_point.x, start_point.y, level.reference.x, level.reference.y));
      return;
   }
   const std::optional<route_room> route =
      roomiest_route(picture, path_colour, label_box, start_point, finish_row);
   if (!route) {
      report.fault(shown, text("no route along the path colour leads from the start point "
                               "(%d, %d) up to the finish band (rows 0..%d)",
                               start_point.x, start_point.y, finish_row));
      return;
   }
   report.note(text("level %d (%s): route found, narrowest width %d px at (%d, %d): twice the "
                    "distance from there to the nearest wall pixel, less one",
                    level.number, shown.c_str(), route->width, route->tightest.x,
                    route->tightest.y));
}

}  // namespace

void Report::fault(const std::string &file, const std::string &what)
{
   ++faults_;
   std::fflush(stdout);  // keeps the two streams in order when they share a terminal
   std::fprintf(stderr, "%s: %s\n", file.c_str(), what.c_str());
}

void Report::note(const std::string &line)
{
   std::printf("%s\n", line.c_str());
}

void check_pictures(const std::string &folder, Report &report)
{
   std::error_code error;
   if (!std::filesystem::is_directory(folder + "/BITMAP", error)) {
      report.fault("BITMAP/", "no such folder");
      return;
   }
   for (const picture_rule &rule : pictures) {
      const std::string shown = std::string("BITMAP/") + rule.name;
      const bitmap_ptr picture = load_checked(folder + "/" + shown, shown, report);
      if (!picture)
         continue;
      switch (rule.kind) {
      case role::screen:
         if (check_screen(picture.get(), shown, report)) {
            for (const level_rule &level : levels)
               if (shown == std::string("BITMAP/") + level.name)
                  check_level(picture.get(), level, shown, report);
         }
         break;
      case role::button:
         check_button(picture.get(), rule, shown, report);
         break;
      case role::pointer:
         check_pointer(picture.get(), shown, report);
         break;
      }
   }
}
