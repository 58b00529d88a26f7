// steadyhand-check: tells people who make their own levels whether their pictures fit the game.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "edge_contrast.h"
#include "layout.h"
#include "picture_checks.h"

namespace {

// Ends in its own newline because bad_usage prints it as the last thing on standard error; the
// help branch adds a second newline to set a blank line before the long text.
const char usage[] = "usage: steadyhand-check [FOLDER]\n";

// The figures come from the layout, in the order they stand.
const char help[] =
   "Checks the pictures in FOLDER/BITMAP (FOLDER: the working directory when not given)\n"
   "against what the game expects of them: every picture present, readable and of its size;\n"
   "the lit buttons framing their hotspots and, like the pointer, with transparent pink\n"
   "(255, 0, 255) pixels; the pointer's tip opaque; each level with a route along its path\n"
   "colour from the start point (%d, %d) up to the finish band (rows 0..%d); below the\n"
   "finish band, no pixel of the path colour within %d px of the window's left, right or\n"
   "bottom edge, so that no quick move leaves the window from the path.\n"
   "\n"
   "For each level it gives the narrowest width of its roomiest route, the route whose\n"
   "pixels keep farthest from the walls where it is tightest, and the place where that is:\n"
   "twice the straight-line distance from that pixel's centre to the nearest wall pixel's\n"
   "centre, less one, rounded down. A corridor N pixels wide along a row or a column\n"
   "measures N when N is odd, N - 1 when it is even, and about as much at any slant. A wall\n"
   "is any pixel not of the path colour, and the box (%d, %d)-(%d, %d) the game paints\n"
   "the level's label in; the window's edge counts as no wall.\n"
   "\n"
   "For each level it measures the path's edge: every wall pixel that touches the path\n"
   "through a side, and its contrast with the path colour as WCAG 2.1 defines it, with normal\n"
   "colour vision and with protanopia, deuteranopia and tritanopia simulated (Machado,\n"
   "Oliveira and Fernandes, 2009). It gives how many fall below %.0f:1 and the lowest ratio; a\n"
   "level with any below gets a warning, as its path looks wider than it is. Draw the path\n"
   "without smoothing its edge, inside a rim of a plainly different colour, and keep glows\n"
   "and other soft decoration outside the rim.\n"
   "\n"
   "Each fault and each warning is one line on standard error, naming the picture; the widths,\n"
   "the edges and the verdict go to standard output. Exit status: 0 when every picture fits\n"
   "the game, warnings or not, 1 when any does not, 2 for bad usage.\n";

// Returns the exit status rather than exiting, so main can report and leave in one statement:
// `return bad_usage(...)`. The fault goes in without a final newline, which the format adds.
int bad_usage(const std::string &fault)
{
   std::fprintf(stderr, "steadyhand-check: %s\n%s", fault.c_str(), usage);
   return 2;
}

}  // namespace

// Settles the command line and the folder before starting Allegro, so help and usage errors need
// no library set up.
int main(int argc, char **argv)
{
   // Counted before the argument is read, so `--help` followed by anything else is bad usage too.
   if (argc > 2)
      return bad_usage("one FOLDER at most");
   std::string folder = ".";
   if (argc == 2) {
      const std::string argument = argv[1];
      if (argument == "--help" || argument == "-h") {
         std::printf("%s\n", usage);
         // The help text is itself the format: eight %d take ints, then %.0f takes the double
         // goal, so 3.0 prints as 3:1. Rewording it must keep arguments and conversions in step,
         // and a literal percent sign would have to be doubled.
         std::printf(help, start_point.x, start_point.y, finish_row, wall_margin, label_box.left,
                     label_box.top, label_box.right, label_box.bottom, edge_contrast_goal);
         return 0;
      }
      // A lone "-" passes as a folder name; a folder such as -levels can be given as ./-levels.
      if (argument.size() > 1 && argument[0] == '-')
         return bad_usage("unknown option " + argument);
      folder = argument;
   }
   // With an error code the test returns false instead of throwing, so a missing path, a plain
   // file and a path that cannot be examined all end as bad usage.
   std::error_code error;
   if (!std::filesystem::is_directory(folder, error))
      return bad_usage(folder + " is not a folder");

   // SYSTEM_NONE starts Allegro without a display, which is enough for bitmaps in memory; passing
   // atexit lets it register its own shutdown.
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
      std::fprintf(stderr, "steadyhand-check: cannot start Allegro: %s\n", allegro_error);
      return 1;
   }
   // The game loads its pictures at this depth, so colours compare as it compares them.
   set_color_depth(32);
   check_report report;
   check_pictures(folder, report);
   if (report.faults() == 0)
      report.note("all pictures fit the game");
   // A verdict that never reached its reader must not pass for one.
   if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      // Also reached when an earlier write failed, since the stream's error flag stays set even if
      // the last flush succeeds.
      std::fprintf(stderr, "steadyhand-check: cannot write the report: %s\n", std::strerror(errno));
      return 1;
   }
   // The count is reduced to 0 or 1 because many systems keep only the low eight bits of a status:
   // 256 faults would read as 0.
   return report.faults() > 0 ? 1 : 0;
}
