// The pictures the game reads, where it draws them, and the checks each must pass.
#include "picture_checks.h"

#include <allegro.h>

#include "assets.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "edge_contrast.h"
#include "route_width.h"

namespace {

// Loads every picture in the game's table from one folder and reports what would not fit where the
// game uses it. check_pictures walks the table, load_checked turns each file into a bitmap or a
// reported fault, and the entry's role picks the checks that follow. A level is held to its exact
// size first, because the later steps read it at fixed window coordinates, then to its margins,
// start point, route and edge contrast. Findings go into one shared check_report and a fault ends
// at most the work on its own picture, so a single run covers the whole table.
struct window_edge {
   const char *name;
   bool (*too_close)(int x, int y);
};

// The left test is strict and the other two are inclusive, which makes each band exactly
// wall_margin pixels deep: columns 0 to wall_margin - 1 on the left, window_width - wall_margin to
// window_width - 1 on the right. The lambdas capture nothing, as they must to convert to plain
// function pointers.
const window_edge margined_edges[] = {
   {"left", [](int x, int) { return x < wall_margin; }},
   {"right", [](int x, int) { return x >= window_width - wall_margin; }},
   {"bottom", [](int, int y) { return y >= window_height - wall_margin; }},
};

// unique_ptr calls this only for a non-null pointer, so returning nullptr from load_checked frees
// nothing.
struct bitmap_deleter {
   void operator()(BITMAP *bitmap) const { destroy_bitmap(bitmap); }
};
using bitmap_ptr = std::unique_ptr<BITMAP, bitmap_deleter>;

// The attribute has the compiler check the arguments against the pattern, so a std::string must be
// passed through c_str().
__attribute__((format(printf, 1, 2))) std::string text(const char *pattern, ...)
{
   // vsnprintf stops at the buffer's size and ends the line with a zero, so a longer message is
   // cut to 511 characters.
   char line[512];
   std::va_list arguments;
   va_start(arguments, pattern);
   std::vsnprintf(line, sizeof line, pattern, arguments);
   va_end(arguments);
   return line;
}

// Made at each call because the library settles the channel order of 32-bit colours at run time.
// The value matches getpixel only on a 32-bit bitmap.
int pink()
{
   return makecol32(255, 0, 255);
}

// A null result means that exactly one fault has been reported, so the caller has only to skip the
// picture. `path` is what is opened, `shown` is the name printed.
bitmap_ptr load_checked(const std::string &path, const std::string &shown, check_report &report)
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
   // The loader can still return null for bytes that passed picture_fault, and the checks use the
   // bitmap without testing it again.
   bitmap_ptr picture(picture_from_bytes(file.bytes));
   if (!picture) {
      report.fault(shown, "not a BMP picture that can be read");
      return nullptr;
   }
   return picture;
}

// Only the exact colour counts: 254, 0, 255 is an ordinary opaque pixel. The scan stops at the
// first match and reads the whole picture only when there is none.
bool has_pink(BITMAP *picture)
{
   for (int y = 0; y < picture->h; ++y)
      for (int x = 0; x < picture->w; ++x)
         if (getpixel(picture, x, y) == pink())
            return true;
   return false;
}

// Returns true when the picture may be checked as a level.
bool check_screen(BITMAP *picture, const std::string &shown, check_report &report)
{
   // Larger is refused as well as smaller. On a smaller picture a fixed point could fall outside,
   // where getpixel gives -1, and that would then be compared as if it were a colour.
   if (picture->w == window_width && picture->h == window_height)
      return true;
   report.fault(shown, text("%d x %d pixels, must be exactly %d x %d", picture->w, picture->h,
                            window_width, window_height));
   return false;
}

// The three tests are independent, so one button can collect three faults in a run.
void check_button(BITMAP *picture, const menu_button &button, const std::string &shown,
                  check_report &report)
{
   const screen_point corner = button.sprite_corner;
   // The last column covered, not the one after it: 100 pixels placed at x = 50 cover 50 to 149,
   // and fit a window of 150 columns.
   const int right = corner.x + picture->w - 1;
   const int bottom = corner.y + picture->h - 1;
   if (right >= window_width || bottom >= window_height)
      report.fault(shown,
                   text("%d x %d pixels placed at (%d, %d) reach past the %d x %d window",
                        picture->w, picture->h, corner.x, corner.y, window_width, window_height));
   // Both boxes include their last row and column, so a picture whose edges coincide with the
   // hotspot's still frames it.
   const screen_box &hot = button.area;
   if (corner.x > hot.left || corner.y > hot.top || right < hot.right || bottom < hot.bottom)
      report.fault(shown, text("placed at (%d, %d) it covers x %d..%d y %d..%d, which does not "
                               "frame its hotspot x %d..%d y %d..%d",
                               corner.x, corner.y, corner.x, right, corner.y, bottom, hot.left,
                               hot.right, hot.top, hot.bottom));
   if (!has_pink(picture))
      report.fault(shown, "no transparent pixels (pink, 255 0 255)");
}

// The tests are independent here too; a picture of exactly the window's size passes the first.
void check_pointer(BITMAP *picture, const std::string &shown, check_report &report)
{
   if (picture->w > window_width || picture->h > window_height)
      report.fault(shown, text("%d x %d pixels, larger than the %d x %d window", picture->w,
                               picture->h, window_width, window_height));
   if (!has_pink(picture))
      report.fault(shown, "no transparent pixels (pink, 255 0 255)");
   if (getpixel(picture, 0, 0) == pink())
      report.fault(shown, "its top-left pixel (0, 0), the pointer's tip, is transparent pink");
}

// One fault per edge the path comes too close to, at the first such pixel row by row.
void check_edge_margin(BITMAP *picture, int path_colour, const std::string &shown,
                       check_report &report)
{
   for (const window_edge &edge : margined_edges) {
      // Reset for each edge, so a fault on the left does not hide one on the right. A path pixel
      // in a bottom corner can be reported for both of its edges.
      bool found = false;
      // Starts below the finish band, whose rows are exempt. `found` stands in both loop
      // conditions because a break would leave only the inner loop.
      for (int y = finish_row + 1; y < picture->h && !found; ++y) {
         for (int x = 0; x < picture->w && !found; ++x) {
            // The coordinate test comes first, so getpixel is called only inside the band.
            found = edge.too_close(x, y) && getpixel(picture, x, y) == path_colour;
            if (found)
               report.fault(shown, text("the path comes within %d px of the window's %s edge "
                                        "at (%d, %d); only the finish band (rows 0..%d) may",
                                        wall_margin, edge.name, x, y, finish_row));
         }
      }
   }
}

// A ratio as printed: cut, not rounded, to two places, so that none below the goal reads as it.
double cut_ratio(double ratio)
{
   // 2.996 gives floor(299.6) / 100 = 2.99, where "%.2f" alone would print 3.00.
   return std::floor(ratio * 100) / 100;
}

// A wall pixel beside the path that looks like path is a wall the player cannot see.
void check_edge(BITMAP *picture, int number, int path_colour, const std::string &shown,
                check_report &report)
{
   // Measured once, so the note and the warning quote the same figures. The note is printed for
   // every level that gets here, the warning only when the measure falls short.
   const edge_measure edge = measure_edge(picture, path_colour);
   report.note(text("level %d (%s): path edge: %ld of %ld wall pixels beside the path below "
                    "%.0f:1 contrast, the lowest %.2f:1 (%s)",
                    number, shown.c_str(), edge.below, edge.touching, edge_contrast_goal,
                    cut_ratio(edge.lowest()), vision_name(edge.least_plain())));
   if (edge.falls_short())
      report.warning(shown, text("level %d's path edge has %ld wall pixels beside the path below "
                                 "%.0f:1 contrast, the lowest %.2f:1 (%s); draw the path's edge "
                                 "crisp, inside a rim of a contrasting colour",
                                 number, edge.below, edge_contrast_goal, cut_ratio(edge.lowest()),
                                 vision_name(edge.least_plain())));
}

// `number` counts from 1 and the levels table from 0. The picture must already have passed
// check_screen.
void check_level(BITMAP *picture, int number, const std::string &shown, check_report &report)
{
   const screen_point reference = levels[number - 1].reference;
   // The path has no fixed colour: whatever this level shows at its reference point is the path,
   // and each later check compares with that exact value.
   const int path_colour = getpixel(picture, reference.x, reference.y);
   // Comes before the checks that can return, so margin faults are reported even for a level
   // without a route.
   check_edge_margin(picture, path_colour, shown, report);
   // roomiest_route also finds nothing from a start that is wall; testing it here names the cause
   // instead of reporting a missing route.
   if (getpixel(picture, start_point.x, start_point.y) != path_colour) {
      report.fault(shown, text("the start point (%d, %d) is not the path colour read at (%d, %d)",
                               start_point.x, start_point.y, reference.x, reference.y));
      return;
   }
   // label_box is passed as covered, so its pixels count as wall even where they have the path's
   // colour.
   const std::optional<route_room> route =
      roomiest_route(picture, path_colour, label_box, start_point, finish_row);
   if (!route) {
      report.fault(shown, text("no route along the path colour leads from the start point "
                               "(%d, %d) up to the finish band (rows 0..%d)",
                               start_point.x, start_point.y, finish_row));
      return;
   }
   // In a corridor 5 pixels wide the middle pixel lies 3 from the nearest wall pixel, which gives
   // 2 x 3 - 1 = 5.
   report.note(text("level %d (%s): route found, narrowest width %d px at (%d, %d): twice the "
                    "distance from there to the nearest wall pixel, less one",
                    number, shown.c_str(), route->width, route->tightest.x, route->tightest.y));
   check_edge(picture, number, path_colour, shown, report);
}

}  // namespace

// Counts and prints, then returns: whether to go on with the picture is left to the check that
// called it.
void check_report::fault(const std::string &file, const std::string &what)
{
   ++faults_;
   std::fflush(stdout);  // keeps the two streams in order when they share a terminal
   std::fprintf(stderr, "%s: %s\n", file.c_str(), what.c_str());
}

// Kept in a count of its own, so a warning never changes faults().
void check_report::warning(const std::string &file, const std::string &what)
{
   ++warnings_;
   std::fflush(stdout);
   std::fprintf(stderr, "%s: warning: %s\n", file.c_str(), what.c_str());
}

// Changes neither count. The line may wait in the stream's buffer, which is why fault and warning
// flush standard output before they print.
void check_report::note(const std::string &line)
{
   std::printf("%s\n", line.c_str());
}

void check_pictures(const std::string &folder, check_report &report)
{
   std::error_code error;
   // The overload taking an error code returns false on failure instead of throwing. Stopping here
   // gives one fault for the folder rather than a "missing" for each picture.
   if (!std::filesystem::is_directory(folder + "/BITMAP", error)) {
      report.fault("BITMAP/", "no such folder");
      return;
   }
   for (const picture_entry &entry : pictures) {
      const std::string shown = entry.file;
      // Released at the end of each turn of the loop, so only one picture is held at a time.
      const bitmap_ptr picture = load_checked(folder + "/" + shown, shown, report);
      if (!picture)
         continue;
      // With no default case, a compiler can point out a role that has been added without a check.
      switch (entry.role) {
      case picture_role::menu:
      case picture_role::help:
      case picture_role::last_screen:
         check_screen(picture.get(), shown, report);
         break;
      case picture_role::level:
         // What entry.index means depends on the role: here it is a level counted from 0, under
         // menu_button a place in menu_buttons.
         if (check_screen(picture.get(), shown, report))
            check_level(picture.get(), entry.index + 1, shown, report);
         break;
      case picture_role::menu_button:
         check_button(picture.get(), menu_buttons[entry.index], shown, report);
         break;
      case picture_role::back_button:
         check_button(picture.get(), back_button, shown, report);
         break;
      case picture_role::pointer:
         check_pointer(picture.get(), shown, report);
         break;
      }
   }
}
