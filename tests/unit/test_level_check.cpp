// steadyhand-check on the generated pictures, on levels drawn to a known width, and on copies of
// the generated pictures broken one way each; its edge measure on small fixtures and on the
// game's own levels.
#include <allegro.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "edge_contrast.h"
#include "layout.h"
#include "process.h"
#include "temp_folder.h"
#include "tool_allegro.h"

namespace fs = std::filesystem;

namespace {

// GAME_DIR is a string literal, so the two join into one path: the tool is taken from the tools
// folder beside the game folder.
const std::string tool = GAME_DIR "/../tools/steadyhand-check";
// Ends stderr after each kind of bad arguments, with exit code 2, but opens stdout for --help,
// with exit code 0.
const std::string usage_line = "usage: steadyhand-check [FOLDER]\n";

// Keeps the two streams apart, since the report is expected on stdout and the faults and warnings
// on stderr, and several tests compare one of them in full.
struct tool_run {
   int code = -1;
   std::string out;
   std::string err;
};

// A temp folder holding a copy of the generated BITMAP/, removed with the object.
class game_copy {
  public:
   // The fixtures are drawn and read at the depth the game and the tool load pictures at.
   game_copy() : root_("steadyhand-check")
   {
      // Must come before a test calls makecol, create_bitmap or load_bitmap, whose results depend
      // on the colour depth set here. Tests that draw without a game_copy call it themselves.
      harness::start_allegro();
      // fs::copy makes only the last folder of its target, so game/ has to exist before BITMAP/ is
      // copied into it.
      fs::create_directory(game());
      fs::copy(GAME_DIR "/BITMAP", game() + "/BITMAP");
   }

   std::string game() const { return root_.path() + "/game"; }
   std::string picture(const std::string &name) const { return game() + "/BITMAP/" + name; }

   // Runs the tool with `args` from `working_dir` (the fixture's game folder when empty).
   tool_run run(const std::vector<std::string> &args, const std::string &working_dir = "") const
   {
      // The file stands beside game/, not in it, so the folder being checked holds nothing but
      // BITMAP/. O_TRUNC empties it again for tests that run the tool several times on one
      // fixture.
      const std::string err_path = root_.path() + "/stderr.txt";
      const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      // EXPECT rather than ASSERT here and below: ASSERT returns without a value, which a function
      // returning tool_run does not allow.
      EXPECT_GE(err_fd, 0);
      harness::spawn_options options;
      options.argv = {tool};
      options.argv.insert(options.argv.end(), args.begin(), args.end());
      options.working_dir = working_dir.empty() ? game() : working_dir;
      options.stderr_fd = err_fd;
      // The program has ended, or its 60 seconds are up, before stderr.txt is read back, so a
      // normal run's messages are complete by then.
      const harness::run_result result = harness::run_program(options, 60.0);
      close(err_fd);
      EXPECT_FALSE(result.timed_out);
      EXPECT_TRUE(result.status.exited) << result.status.describe();
      return {result.status.code, result.out, harness::read_file(err_path)};
   }

  private:
   harness::temp_folder root_;
};

// One level's line of the report: the level from 1 up, the narrowest width on its route in pixels,
// and the pixel where that width was found.
struct level_line {
   int level;
   int width;
   int x, y;
};

// The report's lines for the levels, in the order printed.
std::vector<level_line> level_lines(const std::string &out)
{
   // Matches only a level whose route was found, so a level with a fault yields no entry and the
   // next level moves up in the result. For example "level 1 (BITMAP/a.bmp): route found,
   // narrowest width 21 px at (400, 39): twice the distance..." gives {1, 21, 400, 39}. The words
   // after the position are matched too, so rewording the report empties the list.
   static const std::regex line(
      R"(level (\d) \(BITMAP/[a-d]\.bmp\): route found, narrowest width (\d+) px at \((\d+), )"
      R"((\d+)\): twice the distance from there to the nearest wall pixel, less one)");
   std::vector<level_line> found;
   for (std::sregex_iterator at(out.begin(), out.end(), line), end; at != end; ++at)
      found.push_back(
         {std::stoi((*at)[1]), std::stoi((*at)[2]), std::stoi((*at)[3]), std::stoi((*at)[4])});
   return found;
}

// The caller owns the result and must destroy it or hand it to save().
BITMAP *load(const std::string &path)
{
   BITMAP *picture = load_bitmap(path.c_str(), nullptr);
   // Throws instead of returning null, because the callers read pixels from the picture at once;
   // googletest reports the exception as a failure of the running test.
   if (!picture)
      throw std::runtime_error("cannot load " + path);
   return picture;
}

// Takes ownership: the picture is destroyed even if writing failed, so the caller must not touch
// it afterwards.
void save(const std::string &path, BITMAP *picture)
{
   EXPECT_EQ(save_bmp(path.c_str(), picture, nullptr), 0) << path;
   destroy_bitmap(picture);
}

// Inverts each channel, so a channel v moves by |255 - 2v|: (10, 200, 10) becomes (245, 55, 245).
// The breakages use it to paint wall over a path whose colour they do not know beforehand.
int opposite(int colour)
{
   return makecol(255 - getr(colour), 255 - getg(colour), 255 - getb(colour));
}

TEST(LevelCheck, GeneratedPicturesFitWithWidthsShrinkingLevelByLevel)
{
   game_copy fixture;
   const tool_run named = fixture.run({GAME_DIR});
   EXPECT_EQ(named.code, 0);
   EXPECT_EQ(named.err, "");
   const std::vector<level_line> levels = level_lines(named.out);
   // Stops the test here if a level is absent, since the loop indexes four entries.
   ASSERT_EQ(levels.size(), 4u) << named.out;
   for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(levels[i].level, i + 1);
      EXPECT_GT(levels[i].width, 0);
      if (i > 0) {
         // Strictly narrower: two levels of equal width fail as well.
         EXPECT_LT(levels[i].width, levels[i - 1].width)
            << "level " << i + 1 << " against level " << i << " in\n"
            << named.out;
      }
   }
   const std::string verdict = "all pictures fit the game\n";
   // Without this, a report shorter than the verdict would make the unsigned subtraction wrap
   // round and substr throw.
   ASSERT_GE(named.out.size(), verdict.size());
   EXPECT_EQ(named.out.substr(named.out.size() - verdict.size()), verdict);

   // The outputs must match byte for byte, so the report may not depend on how the folder was
   // named.
   const tool_run in_place = fixture.run({}, GAME_DIR);
   EXPECT_EQ(in_place.code, 0);
   EXPECT_EQ(in_place.out, named.out) << "with no FOLDER the working directory is checked";
}

// Level 1 drawn on a grey wall: a path pad around the start point and reference point, then the
// case's way up in the same colour.
struct width_case {
   // The position is tested against an inclusive box rather than one point, since many pixels
   // along a straight corridor share the same narrowest width.
   const char *name;
   std::function<void(BITMAP *, int path)> draw;
   int width;
   int tolerance;
   int left, top, right, bottom;  // where the narrowest place must be reported
};

// rectfill includes both end columns, so 390..410 is 21 pixels. The width reported is twice the
// distance to the nearest wall pixel, less one: from x 400 the walls at 389 and 411 are 11 away,
// giving 21. An even corridor has no middle pixel: in 390..409 the best distance is 10, giving 19.
// Boxes start at row 39 because rows 0..38 are the finish band.
const width_case width_cases[] = {
   {"a corridor 21 wide", [](BITMAP *b, int path) { rectfill(b, 390, 0, 410, 499, path); }, 21, 0,
    390, 39, 410, 499},
   {"a corridor 20 wide", [](BITMAP *b, int path) { rectfill(b, 390, 0, 409, 499, path); }, 19, 0,
    390, 39, 409, 499},
   {"two ways up, 11 and 25 wide",
    [](BITMAP *b, int path) {
       // The columns 320..330 are 11 wide and 460..484 are 25. The report must follow the roomier
       // way, so the expected width is 25 and the place lies in the second corridor.
       rectfill(b, 320, 0, 330, 499, path);
       rectfill(b, 460, 0, 484, 499, path);
    },
    25, 0, 460, 39, 484, 499},
   {"a corridor 61 wide with a neck 7 wide",
    [](BITMAP *b, int path) {
       // The corridor is painted first and then pinched from both sides: wall up to 396 and from
       // 404 leaves 397..403, 7 pixels, on rows 250..260 only.
       rectfill(b, 370, 0, 430, 499, path);
       rectfill(b, 370, 250, 396, 260, makecol(64, 64, 64));
       rectfill(b, 404, 250, 430, 260, makecol(64, 64, 64));
    },
    7, 0, 397, 250, 403, 260},
   {"a corridor 31 wide at 45 degrees",
    [](BITMAP *b, int path) {
       // Widens the pad to the right so that it meets the foot of the slanting band, whose centre
       // line runs from (760, 600) up to (160, 0).
       rectfill(b, 300, 530, 760, 587, path);
       const int half = 11;  // 31 / 2 / sqrt(2), to the nearest pixel
       // Four corners as x, y pairs, each 11 across and 11 down or up from an end of the centre
       // line. The band is thus 2 * 11 * sqrt(2), about 31.1 pixels, across. Its stepped edges are
       // why this case expects 30 with a tolerance of 1.
       const int band[] = {760 + half, 600 - half, 760 - half, 600 + half,
                           160 - half, 0 + half,   160 + half, 0 - half};
       polygon(b, 4, band, path);
       // Must follow the polygon, which reaches below row 587; path left on rows 588..599 would be
       // reported as too near the bottom edge.
       rectfill(b, 0, 588, 799, 599, makecol(64, 64, 64));  // the bottom edge's margin
    },
    30, 1, 160, 39, 760, 529},
   {"a corridor 10 wide against the edge margin, whose wall counts",
    [](BITMAP *b, int path) {
       // Column 12 is the first one outside the 12 px margin, so this path is as far left as it
       // may go. In 12..21 the best distance is 5, to the wall at 11 or 22, which gives 9.
       rectfill(b, 12, 500, 300, 587, path);
       rectfill(b, 12, 0, 21, 499, path);
    },
    9, 0, 12, 39, 21, 499},
   {"a corridor 30 wide that runs on into the label box, whose row is past the finish",
    [](BITMAP *b, int path) { rectfill(b, 380, 0, 409, 499, path); }, 29, 0, 380, 39, 409, 499},
};

TEST(LevelCheck, NarrowestWidthOfDrawnLevels)
{
   // One copy serves all the cases, since each overwrites only a.bmp. The exit code of 0 therefore
   // also relies on the other generated pictures fitting.
   game_copy fixture;
   for (const width_case &test : width_cases) {
      SCOPED_TRACE(test.name);
      BITMAP *level = create_bitmap(window_width, window_height);
      clear_to_color(level, makecol(64, 64, 64));
      const int path = makecol(10, 200, 10);
      // Drawn before the case's own shapes, so that a case can paint over it. Its last row, 587,
      // is the lowest one clear of the bottom margin.
      rectfill(level, 300, 500, 500, 587, path);
      test.draw(level, path);
      save(fixture.picture("a.bmp"), level);

      const tool_run run = fixture.run({});
      EXPECT_EQ(run.code, 0) << run.err;
      const std::vector<level_line> levels = level_lines(run.out);
      ASSERT_FALSE(levels.empty()) << run.out;
      // If level 1 had no route, the first entry would be another level's and the checks below
      // would measure the wrong picture.
      ASSERT_EQ(levels[0].level, 1);
      EXPECT_NEAR(levels[0].width, test.width, test.tolerance)
         << "expected width " << test.width << ", actual " << levels[0].width;
      EXPECT_TRUE(levels[0].x >= test.left && levels[0].x <= test.right &&
                  levels[0].y >= test.top && levels[0].y <= test.bottom)
         << "expected the narrowest place in x " << test.left << ".." << test.right << " y "
         << test.top << ".." << test.bottom << ", actual (" << levels[0].x << ", " << levels[0].y
         << ")";
   }
}

// Each case breaks one thing in a copy of the generated pictures; the tool must name exactly
// that fault, on one line. A picture broken so may also blur its path's edge, which is a
// warning, not a fault, and is left to the edge's own tests.
struct broken_case {
   // The fault is the full expected stderr without warnings and without the last newline, which
   // the test adds. Where one breakage causes several faults, their lines are joined in the order
   // the tool prints them.
   const char *name;
   std::function<void(const game_copy &)> breakage;
   const char *fault;
};

const broken_case broken_cases[] = {
   {"no BITMAP folder", [](const game_copy &f) { fs::remove_all(f.game() + "/BITMAP"); },
    "BITMAP/: no such folder"},
   {"a missing picture", [](const game_copy &f) { fs::remove(f.picture("help.bmp")); },
    "BITMAP/help.bmp: missing"},
   {"a full picture of the wrong size",
    [](const game_copy &f) {
       // A plain picture that can be read and is wrong in its size alone.
       BITMAP *small = create_bitmap(640, 480);
       clear_to_color(small, makecol(20, 30, 40));
       save(f.picture("menu.bmp"), small);
    },
    "BITMAP/menu.bmp: 640 x 480 pixels, must be exactly 800 x 600"},
   {"a start point off the path colour",
    [](const game_copy &f) {
       BITMAP *level = load(f.picture("b.bmp"));
       // Repaints only the 5 x 5 pixels around the start point. The path colour is read at (429,
       // 586), outside that patch, so it stays the same and the start point no longer matches it.
       rectfill(level, 398, 568, 402, 572, opposite(getpixel(level, 400, 570)));
       save(f.picture("b.bmp"), level);
    },
    "BITMAP/b.bmp: the start point (400, 570) is not the path colour read at (429, 586)"},
   {"a wall across a level",
    [](const game_copy &f) {
       BITMAP *level = load(f.picture("c.bmp"));
       // Spans all 800 columns, so no way round is left, and lies between the start point at row
       // 570 and the finish band, so it cuts the route without touching either end.
       rectfill(level, 0, 300, 799, 303, opposite(getpixel(level, 420, 580)));
       save(f.picture("c.bmp"), level);
    },
    "BITMAP/c.bmp: no route along the path colour leads from the start point (400, 570) up to "
    "the finish band (rows 0..38)"},
   {"a path running to the window's left, right and bottom edges below the finish band",
    [](const game_copy &f) {
       BITMAP *level = load(f.picture("a.bmp"));
       const int path = getpixel(level, 404, 571);
       // Each stroke begins on the innermost pixel of a 12 px margin: column 11 on the left,
       // column 788 on the right and, below, row 588. That tests the exact limit, and the first
       // pixel of each stroke is the one reported.
       rectfill(level, 11, 200, 11, 210, path);
       rectfill(level, 788, 300, 799, 300, path);
       rectfill(level, 400, 588, 400, 599, path);
       // Runs path into both side edges within rows 0..38, where it is allowed, so it must add no
       // fault to the three expected.
       rectfill(level, 0, 0, 799, 38, path);
       save(f.picture("a.bmp"), level);
    },
    "BITMAP/a.bmp: the path comes within 12 px of the window's left edge at (11, 200); only "
    "the finish band (rows 0..38) may\n"
    "BITMAP/a.bmp: the path comes within 12 px of the window's right edge at (788, 300); only "
    "the finish band (rows 0..38) may\n"
    "BITMAP/a.bmp: the path comes within 12 px of the window's bottom edge at (400, 588); only "
    "the finish band (rows 0..38) may"},
   {"a button with no pink",
    [](const game_copy &f) {
       // Starts from the generated button to keep its size, so that its place and hotspot stay
       // right and only the pink is lost.
       BITMAP *button = load(f.picture("menu_help.bmp"));
       clear_to_color(button, makecol(200, 200, 200));
       save(f.picture("menu_help.bmp"), button);
    },
    "BITMAP/menu_help.bmp: no transparent pixels (pink, 255 0 255)"},
   {"a button that does not frame its hotspot",
    [](const game_copy &f) {
       // Solid pink satisfies the transparency check. Placed at (273, 438), 100 x 50 pixels end at
       // x 372 and y 487, short of the hotspot's 526 and 517.
       BITMAP *button = create_bitmap(100, 50);
       clear_to_color(button, makecol(255, 0, 255));
       save(f.picture("menu_exit.bmp"), button);
    },
    "BITMAP/menu_exit.bmp: placed at (273, 438) it covers x 273..372 y 438..487, which does not "
    "frame its hotspot x 279..526 y 444..517"},
   {"a button reaching past the window",
    [](const game_copy &f) {
       // Only the width is too large: 564 + 240 = 804 passes 800, while 520 + 80 = 600 just fits.
       BITMAP *button = create_bitmap(240, 80);
       clear_to_color(button, makecol(255, 0, 255));
       save(f.picture("menu_back.bmp"), button);
    },
    "BITMAP/menu_back.bmp: 240 x 80 pixels placed at (564, 520) reach past the 800 x 600 "
    "window"},
   {"a pointer whose tip is transparent",
    [](const game_copy &f) {
       BITMAP *pointer = load(f.picture("cursor.bmp"));
       putpixel(pointer, 0, 0, makecol(255, 0, 255));
       save(f.picture("cursor.bmp"), pointer);
    },
    "BITMAP/cursor.bmp: its top-left pixel (0, 0), the pointer's tip, is transparent pink"},
   {"a picture cut short", [](const game_copy &f) { fs::resize_file(f.picture("d.bmp"), 500000); },
    "BITMAP/d.bmp: the file is cut short: its pixels do not fit in the file"},
   {"garbage in place of a picture",
    [](const game_copy &f) {
       // The 2800 bytes written are far more than a BMP header needs, but they begin with "no"
       // where a BMP has "BM".
       std::ofstream garbage(f.picture("scary.bmp"), std::ios::binary | std::ios::trunc);
       for (int i = 0; i < 200; ++i)
          garbage << "not a picture ";
    },
    "BITMAP/scary.bmp: the file is not a BMP picture"},
   {"a named pipe in place of a picture",
    [](const game_copy &f) {
       // Opening a pipe for reading waits for a writer, and none comes here. The tool has to look
       // at the file's type first, or it would hang until the time limit in run().
       fs::remove(f.picture("c.bmp"));
       ASSERT_EQ(mkfifo(f.picture("c.bmp").c_str(), 0644), 0);
    },
    "BITMAP/c.bmp: the file is a named pipe, not a regular file"},
   {"a link to itself in place of a picture",
    [](const game_copy &f) {
       // The link's target is relative to the folder the link is in, so it names itself, and
       // opening it fails after too many links.
       fs::remove(f.picture("menu.bmp"));
       fs::create_symlink("menu.bmp", f.picture("menu.bmp"));
    },
    "BITMAP/menu.bmp: the file cannot be opened: too many levels of symbolic links"},
};

// A 12 x 12 wall with a path block of 4 x 4 pixels, x and y 4..7, its 16 side neighbours the
// pixels the measure weighs; each case draws what stands around the block.
struct edge_case {
   const char *name;
   int wall, path;  // 0xRRGGBB
   std::function<void(BITMAP *)> draw_around;
   int left, top;  // of the path block
   // How many wall pixels share a side with the block: 16 when it stands free, 8 when it sits in
   // the picture's corner.
   long touching;
   long below_by[vision_count];  // normal vision, protanopia, deuteranopia, tritanopia
   // The lowest contrast ratio, (lighter luminance + 0.05) / (darker + 0.05). Red 0xe60000 on
   // black in normal vision is (0.168 + 0.05) / 0.05 = 4.36.
   double lowest_by[vision_count];
};

// Uses makecol32 whatever the current depth, so its values suit only 32-bit bitmaps. 0x76b24a
// splits into 118, 178, 74.
int colour(int rgb)
{
   return makecol32(rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255);
}

// A ring one pixel wide around the block at (left, top), its corners left as they are.
void ring(BITMAP *b, int left, int top, int rgb)
{
   // Fits a 4 x 4 block only. Around (4, 4) it fills rows 3 and 8 and columns 3 and 8 along the
   // block's sides: the 16 pixels the measure weighs.
   hline(b, left, top - 1, left + 3, colour(rgb));
   hline(b, left, top + 4, left + 3, colour(rgb));
   vline(b, left - 1, top, top + 3, colour(rgb));
   vline(b, left + 4, top, top + 3, colour(rgb));
}

// The expected ratios are worked out apart from the game's code, from the definitions.
const edge_case edge_cases[] = {
   {"a crisp edge in a dark rim, on grass",
    0x76b24a,
    0xffe240,
    [](BITMAP *b) { ring(b, 4, 4, 0x3c1e0a); },
    4,
    4,
    16,
    {0, 0, 0, 0},
    {11.72, 11.65, 11.71, 11.00}},
   {"a dark rim with one side anti-aliased, blended halfway to the grass",
    0x3e8034,
    0xecc470,
    [](BITMAP *b) {
       // The whole rim comes first, then its left side is replaced by 0x95a252, the
       // channel-by-channel mean of path and grass. Four of the 16 neighbours are then weak, and
       // the other 12 stay dark.
       ring(b, 4, 4, 0x3c1e0a);
       vline(b, 3, 4, 7, colour(0x95a252));
    },
    4,
    4,
    16,
    {4, 4, 4, 4},
    {1.68, 1.58, 1.74, 1.68}},
   {"a glow ring of near-path colour",
    0x100a20,
    0xffe240,
    [](BITMAP *b) { ring(b, 4, 4, 0xffc83c); },
    4,
    4,
    16,
    {16, 16, 16, 16},
    {1.19, 1.23, 1.17, 1.21}},
   {"a red path on black, plain to normal eyes but not with protanopia",
    0x000000,
    0xe60000,
    [](BITMAP *) {},
    4,
    4,
    16,
    {0, 16, 0, 0},
    {4.36, 2.81, 5.41, 5.23}},
   {"a path in the picture's corner, near-path colour touching it by a corner only",
    0x000000,
    0xffe240,
    [](BITMAP *b) { putpixel(b, 4, 4, colour(0xfadc3c)); },
    0,
    0,
    8,
    {0, 0, 0, 0},
    {16.20, 15.29, 16.71, 15.15}},
};

TEST(LevelCheck, EdgeMeasureCountsWallBesidePathBelowThreeToOne)
{
   harness::start_allegro();
   for (const edge_case &test : edge_cases) {
      SCOPED_TRACE(test.name);
      // Asks for 32 bits outright, so the colours are stored unrounded and match what colour()
      // returns.
      BITMAP *fixture = create_bitmap_ex(32, 12, 12);
      ASSERT_NE(fixture, nullptr);
      clear_to_color(fixture, colour(test.wall));
      test.draw_around(fixture);
      // The block goes on last, so nothing drawn around it can cover path pixels.
      rectfill(fixture, test.left, test.top, test.left + 3, test.top + 3, colour(test.path));
      const edge_measure edge = measure_edge(fixture, colour(test.path));
      destroy_bitmap(fixture);
      EXPECT_EQ(edge.touching, test.touching)
         << "wall pixels beside the path: expected " << test.touching << ", got " << edge.touching;
      // The expected total is the largest of the four counts, not their sum: {4, 4, 4, 4} gives 4
      // and {0, 16, 0, 0} gives 16.
      long below = 0;
      for (const vision v : visions) {
         const int at = static_cast<int>(v);
         EXPECT_EQ(edge.below_by[at], test.below_by[at])
            << vision_name(v) << ", pixels below 3:1: expected " << test.below_by[at] << ", got "
            << edge.below_by[at];
         // The table gives ratios to two decimals, so half a unit of the last one is allowed.
         EXPECT_NEAR(edge.lowest_by[at], test.lowest_by[at], 0.005)
            << vision_name(v) << ", lowest ratio: expected " << test.lowest_by[at] << ", got "
            << edge.lowest_by[at];
         below = std::max(below, test.below_by[at]);
      }
      EXPECT_EQ(edge.below, below)
         << "below 3:1 under any vision: expected " << below << ", got " << edge.below;
      // One weak pixel under one kind of vision is enough for the edge to fall short.
      EXPECT_EQ(edge.falls_short(), below > 0);
   }
}

TEST(LevelCheck, GameLevelsEdgesContrastToEveryEye)
{
   harness::start_allegro();
   for (const level_entry &level : levels) {
      SCOPED_TRACE(level.image_file);
      BITMAP *picture = load(std::string(GAME_DIR "/") + level.image_file);
      // The path colour comes from the picture itself, at the level's reference point, so the
      // levels can be recoloured without changing this test.
      const edge_measure edge =
         measure_edge(picture, getpixel(picture, level.reference.x, level.reference.y));
      destroy_bitmap(picture);
      // Guards the zero counts below: if no wall pixel were found beside the path, they would pass
      // with nothing measured.
      EXPECT_GT(edge.touching, 0);
      // Printed on success too, so the log shows how far each level stands above 3:1.
      std::printf("%s: %ld wall pixels beside the path; lowest contrast", level.image_file,
                  edge.touching);
      for (const vision v : visions) {
         const int at = static_cast<int>(v);
         EXPECT_EQ(edge.below_by[at], 0)
            << vision_name(v) << ": expected no pixel below 3:1, got " << edge.below_by[at]
            << ", the lowest " << edge.lowest_by[at];
         std::printf(" %.2f (%s)", edge.lowest_by[at], vision_name(v));
      }
      std::printf("\n");
   }
}

// A corridor of green on grey, whose grey stands plainly apart from it, with a stretch of its
// edge drawn in a green that does not.
TEST(LevelCheck, EdgeThatFallsShortIsOneWarningAndTheLevelStillFits)
{
   game_copy fixture;
   BITMAP *level = create_bitmap(window_width, window_height);
   clear_to_color(level, makecol(64, 64, 64));
   const int path = makecol(10, 200, 10);
   rectfill(level, 300, 500, 500, 587, path);
   rectfill(level, 390, 0, 410, 499, path);
   // Columns 389 and 411 are the wall pixels touching the corridor 390..410. Rows 100..199 on the
   // left give 100 and rows 100..149 on the right give 50, the 150 in the warning. The green is
   // close to the path colour but not equal to it, so it counts as wall.
   vline(level, 389, 100, 199, makecol(30, 190, 30));
   vline(level, 411, 100, 149, makecol(30, 190, 30));
   save(fixture.picture("a.bmp"), level);

   const tool_run run = fixture.run({});
   EXPECT_EQ(run.code, 0) << "a player's own level is still theirs to play";
   // The whole of stderr is compared, so the 150 pixels must yield a single warning that names the
   // worst ratio and the vision it occurs under.
   EXPECT_EQ(run.err, "BITMAP/a.bmp: warning: level 1's path edge has 150 wall pixels beside the "
                      "path below 3:1 contrast, the lowest 1.09:1 (deuteranopia); draw the "
                      "path's edge crisp, inside a rim of a contrasting colour\n");
   // The total after "of" is left open; only the number of weak pixels is fixed.
   EXPECT_NE(run.out.find("level 1 (BITMAP/a.bmp): path edge: 150 of "), std::string::npos)
      << run.out;
   const std::string verdict = "all pictures fit the game\n";
   ASSERT_GE(run.out.size(), verdict.size());
   EXPECT_EQ(run.out.substr(run.out.size() - verdict.size()), verdict);
}

TEST(LevelCheck, EachBrokenPictureIsNamedWithItsFault)
{
   for (const broken_case &test : broken_cases) {
      SCOPED_TRACE(test.name);
      // A fresh copy for each case, so that one breakage cannot show up in the next case's faults.
      game_copy fixture;
      test.breakage(fixture);
      const tool_run run = fixture.run({});
      // A picture that does not fit gives 1, distinct from the 2 for bad arguments.
      EXPECT_EQ(run.code, 1);
      std::string faults;
      // Lines marked as warnings are dropped and the rest are compared in full, so an extra fault
      // fails the case as surely as an absent one.
      for (const std::string &line : harness::lines_of(run.err))
         if (line.find(": warning: ") == std::string::npos)
            faults += line + "\n";
      EXPECT_EQ(faults, std::string(test.fault) + "\n");
   }
}

TEST(LevelCheck, FolderNamedInAnyLettersUnderAnyLocale)
{
   game_copy fixture;
   // The accented letters are spelled as UTF-8 bytes, which are not plain ASCII, so the test does
   // not depend on this source file's encoding.
   const std::string accented =
      (fs::path(fixture.game()).parent_path() / "Niveaux \xC3\xA9t\xC3\xA9").string();
   // From here until the rename back, fixture.game() names no folder. That is why the runs below
   // pass "/" as the working directory instead of taking the default.
   fs::rename(fixture.game(), accented);
   for (const char *locale : {"C", "C.UTF-8"}) {
      SCOPED_TRACE(locale);
      harness::scoped_env env;
      // LC_ALL overrides LANG and the other LC_ variables, so the locale of the machine running
      // the test has no say.
      env.set("LC_ALL", locale);
      const tool_run run = fixture.run({accented}, "/");
      EXPECT_EQ(run.code, 0);
      EXPECT_EQ(run.err, "");
   }
   fs::rename(accented, fixture.game());
}

TEST(LevelCheck, ReportThatCannotBeWrittenIsAFault)
{
   game_copy fixture;
   // Writes to /dev/full fail with "No space left on device". Buffered output may meet that error
   // only when it is flushed, so the tool must also check at the end of its report.
   const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
   ASSERT_GE(full, 0);
   const std::string err_path = fixture.game() + "/../stderr.txt";
   const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
   harness::spawn_options options;
   options.argv = {tool, fixture.game()};
   options.stdout_fd = full;
   options.stderr_fd = err_fd;
   // Started directly rather than through fixture.run(), which leaves no way to choose where
   // stdout goes.
   harness::child_process child(options);
   const std::optional<harness::exit_status> status = child.wait(60.0);
   close(full);
   close(err_fd);
   // The optional has to hold a status before the next line reads through it.
   ASSERT_TRUE(status);
   EXPECT_EQ(status->describe(), "exit code 1");
   EXPECT_EQ(harness::read_file(err_path),
             "steadyhand-check: cannot write the report: No space left on device\n");
}

TEST(LevelCheck, BadUsageExitsTwoAndHelpExitsZero)
{
   game_copy fixture;
   const std::string a_file = fixture.picture("a.bmp");
   // out_start is only the beginning of stdout, as the help goes on after the usage line; err is
   // all of stderr. args must not be empty, since its first entry names the case.
   const struct {
      std::vector<std::string> args;
      int code;
      std::string out_start, err;
   } cases[] = {
      {{"--frobnicate"}, 2, "", "steadyhand-check: unknown option --frobnicate\n" + usage_line},
      {{".", "."}, 2, "", "steadyhand-check: one FOLDER at most\n" + usage_line},
      {{a_file}, 2, "", "steadyhand-check: " + a_file + " is not a folder\n" + usage_line},
      {{"--help"}, 0, usage_line, ""},
   };
   for (const auto &test : cases) {
      SCOPED_TRACE(test.args[0]);
      const tool_run run = fixture.run(test.args);
      EXPECT_EQ(run.code, test.code);
      EXPECT_EQ(run.out.substr(0, test.out_start.size()), test.out_start);
      // An empty out_start matches any output in the line above, so this adds the missing half:
      // stdout must be empty exactly when nothing is expected there.
      EXPECT_EQ(run.out.empty(), test.out_start.empty());
      EXPECT_EQ(run.err, test.err);
   }
}

}  // namespace
