// The maze run, played in this process's own game window with the real pointer and keyboard:
// on the generated levels and on small fixture levels that isolate one rule each.
#include <allegro.h>
#include <X11/keysym.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "input_queue.h"
#include "levels.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::no);

namespace {

using harness::draw_level_pack;
using harness::hand_route;
using harness::quick_hand;
using harness::quick_hand_moves;
using harness::walk_route;

// The label box's size: "LEVEL n" in the library's 8 x 8 font.
const int label_width = label_box.right - label_box.left + 1;
const int label_height = label_box.bottom - label_box.top + 1;
// "LEVEL " before the level's number: the label's columns that every level shares.
const int label_shared_width = glyph_size * static_cast<int>(sizeof label_prefix - 1);
const int last_column = window_width - 1;
const int last_row = window_height - 1;
const int path_green = 0x0AC80A;  // the fixtures' path colour, (10, 200, 10)
const int wall_grey = 0x404040;

// The run's thread held inside a signal handler while the hand moves, as a busy machine keeps
// a game from running; the library's input thread goes on taking the reports.
std::atomic<bool> run_thread_held{false};
std::atomic<bool> run_thread_stopped{false};

void hold_run_thread(int)
{
   run_thread_stopped = true;
   const timespec pause = {0, 1'000'000};
   while (run_thread_held)
      nanosleep(&pause, nullptr);
   run_thread_stopped = false;
}

// Holds `run_thread` until the library reports the pointer at `last`, the end of `moves`.
void moves_while_held(harness::x_client &hand, pthread_t run_thread,
                      const std::vector<screen_point> &moves, double timeout_s)
{
   struct sigaction hold = {};
   hold.sa_handler = hold_run_thread;
   sigemptyset(&hold.sa_mask);
   ASSERT_EQ(sigaction(SIGUSR1, &hold, nullptr), 0);
   run_thread_held = true;
   ASSERT_EQ(pthread_kill(run_thread, SIGUSR1), 0);
   ASSERT_TRUE(harness::wait_until([] { return run_thread_stopped.load(); }, 2.0));
   walk_route(hand, moves);
   const screen_point last = moves.back();
   EXPECT_TRUE(
      harness::wait_until([&] { return mouse_x == last.x && mouse_y == last.y; }, timeout_s))
      << "the library reports (" << mouse_x << ", " << mouse_y << "), not (" << last.x << ", "
      << last.y << ")";
   run_thread_held = false;
   EXPECT_TRUE(harness::wait_until([] { return !run_thread_stopped.load(); }, 2.0));
}

// The game window, opened once for every test as the game opens it.
class RunLevel : public ::testing::Test {
  protected:
   static void SetUpTestSuite() { ASSERT_TRUE(harness::open_game_window()); }

   void SetUp() override
   {
      ASSERT_TRUE(x.wait_for_window());
      ASSERT_EQ(chdir(GAME_DIR), 0);
      clear_keybuf();
      fixture_dir = harness::make_temp_dir("steadyhand-level");
      ASSERT_EQ(mkdir((fixture_dir + "/BITMAP").c_str(), 0755), 0);
   }

   void TearDown() override { std::filesystem::remove_all(fixture_dir); }

   // Writes a fixture level image for `counter` and makes the fixture folder the working one.
   void write_level(int counter, BITMAP *image)
   {
      const std::string path = fixture_dir + "/" + levels[counter].image_file;
      ASSERT_EQ(save_bmp(path.c_str(), image, nullptr), 0);
      ASSERT_EQ(chdir(fixture_dir.c_str()), 0);
   }

   // Runs the level while `player` steers from another thread once the pointer stands on the
   // start point. A run the player leaves going is ended with Escape, noted in
   // run.escape_needed, so a faulty run fails the test instead of hanging it.
   bool play(int counter, const std::function<void(harness::x_client &)> &player)
   {
      move_away_from_start();
      bool finished = false;
      harness::run_with_hand(
         run, [&] { finished = run_level(counter, pointer_move::taken); },
         [&](harness::x_client &hand) {
            if (hand.wait_for_pointer(start_point.x, start_point.y, 5.0) &&
                hand.wait_for_pointer_still(0.1, 2.0))
               player(hand);
         });
      harness::sleep_for(0.05);  // let a tapped key's release reach the library
      return finished;
   }

   // Away from the start, so the pointer's arrival there shows that the run has begun; the
   // library must have seen the move before the run starts, or it would undo the start.
   void move_away_from_start()
   {
      x.move(20, 590);
      harness::wait_until([] { return mouse_x == 20 && mouse_y == 590; }, 2.0);
   }

   // True when the run still goes on a moment after the player's last move.
   bool still_running()
   {
      harness::sleep_for(0.15);
      return !run.returned;
   }

   static BITMAP *filled_level(int rgb)
   {
      BITMAP *image = create_bitmap(window_width, window_height);
      clear_to_color(image, makecol(rgb >> 16, (rgb >> 8) & 255, rgb & 255));
      return image;
   }

   harness::x_client x;
   std::string fixture_dir;
   // The level run, with the hand that plays it.
   harness::hand_run run;
};

TEST_F(RunLevel, EveryGeneratedLevelIsFinishedAlongItsPathWithItsLabelShown)
{
   const char *const labels[] = {"LEVEL 1", "LEVEL 2", "LEVEL 3", "LEVEL 4"};
   for (int counter = 0; counter < level_count; ++counter) {
      SCOPED_TRACE(labels[counter]);
      const std::string file = std::string(GAME_DIR "/") + levels[counter].image_file;
      BITMAP *image = load_bitmap(file.c_str(), nullptr);
      ASSERT_NE(image, nullptr);
      const auto route = hand_route(image, start_point, finish_row, label_box);
      ASSERT_FALSE(route.empty()) << "no route along the path of " << file;

      harness::picture shown;
      harness::point start_seen;
      const bool finished = play(counter, [&](harness::x_client &hand) {
         start_seen = hand.pointer();
         shown = hand.grab();
         walk_route(hand, route);
      });
      EXPECT_TRUE(finished);
      EXPECT_FALSE(run.escape_needed);
      EXPECT_EQ(start_seen, (harness::point{start_point.x, start_point.y}));

      // The screen is the level image with the label in its box, blue glyphs on orange.
      harness::picture expected = harness::picture::from_bitmap(image);
      size_t blue = 0;
      size_t orange = 0;
      for (int y = label_box.top; y <= label_box.bottom; ++y) {
         for (int x = label_box.left; x <= label_box.right; ++x) {
            blue += shown.at(x, y) == label_ink;
            orange += shown.at(x, y) == notice_paper;
            expected.set(x, y, shown.at(x, y));
         }
      }
      EXPECT_EQ(blue + orange, static_cast<size_t>(label_width * label_height))
         << "label box pixels neither blue nor orange";
      EXPECT_GT(blue, 40u);
      EXPECT_GT(orange, 200u);
      EXPECT_TRUE(harness::same_picture(
         shown, expected, harness::current_test_name() + "." + std::to_string(counter)));
      destroy_bitmap(image);
   }
}

TEST_F(RunLevel, LabelNamesTheLevelShown)
{
   // The same fixture for every level: only the label tells them apart. A wall in the
   // bottom-left corner lets the player end each run.
   harness::picture boxes[4];
   for (int counter = 0; counter < 4; ++counter) {
      BITMAP *image = filled_level(path_green);
      rectfill(image, 0, 580, 50, last_row, makecol(64, 64, 64));
      write_level(counter, image);
      destroy_bitmap(image);
      play(counter, [&](harness::x_client &hand) {
         boxes[counter] = hand.grab_area(label_box.left, label_box.top, label_width, label_height);
         hand.move(10, 590);
      });
      EXPECT_FALSE(run.escape_needed);
   }
   // "LEVEL n" differs only in its last glyph.
   for (int counter = 1; counter < 4; ++counter) {
      EXPECT_TRUE(boxes[counter].crop(0, 0, label_shared_width, glyph_size) ==
                  boxes[0].crop(0, 0, label_shared_width, glyph_size));
      EXPECT_TRUE(boxes[counter].crop(label_shared_width, 0, glyph_size, glyph_size) !=
                  boxes[0].crop(label_shared_width, 0, glyph_size, glyph_size))
         << "label of level " << counter + 1 << " looks like LEVEL 1";
   }
}

TEST_F(RunLevel, FinishBandEndsAtTheFinishRowInEveryColumn)
{
   for (const int column : {0, last_column}) {
      SCOPED_TRACE("column " + std::to_string(column));
      BITMAP *image = filled_level(path_green);
      write_level(0, image);
      destroy_bitmap(image);
      bool running_below = false;
      const bool finished = play(0, [&](harness::x_client &hand) {
         hand.move(column, finish_row + 1);
         running_below = still_running();
         hand.move(column, finish_row);
      });
      EXPECT_TRUE(running_below) << "the row below the finish row ended the run";
      EXPECT_TRUE(finished) << "the finish row did not finish the level";
      EXPECT_FALSE(run.escape_needed) << "the finish row did not end the run";
   }
}

TEST_F(RunLevel, ColourOneUnitOffThePathEndsTheRun)
{
   struct off_by_one {
      const char *name;
      int rgb;
   };
   const off_by_one cases[] = {
      {"red + 1", 0x0BC80A}, {"green - 1", 0x0AC70A}, {"blue + 1", 0x0AC80B}};
   for (const off_by_one &c : cases) {
      SCOPED_TRACE(c.name);
      BITMAP *image = filled_level(path_green);
      rectfill(image, 300, 300, 500, 320, makecol(c.rgb >> 16, (c.rgb >> 8) & 255, c.rgb & 255));
      write_level(0, image);
      destroy_bitmap(image);
      const bool finished = play(0, [&](harness::x_client &hand) {
         hand.move(400, 310);
         harness::sleep_for(0.15);
         hand.move(400, 20);
      });
      EXPECT_FALSE(finished);
      EXPECT_FALSE(run.escape_needed) << "the run did not end on the off-colour strip";
   }
}

TEST_F(RunLevel, EveryMoveIsTestedAlongItsLine)
{
   // Each case's moves end in the finish band, so a move whose wall goes unnoticed finishes.
   struct line_case {
      const char *name;
      std::vector<screen_box> walls;
      std::vector<screen_point> moves;
      bool finished;
   };
   const line_case cases[] = {
      {"jump between two columns over a wall 100 px wide",
       {{0, 0, 379, 539},
        {421, 0, 519, 539},
        {561, 0, last_column, 539},
        {0, 540, 379, last_row},
        {621, 540, last_column, last_row}},
       {{400, 300}, {540, 300}, {540, 30}},
       false},
      {"diagonal between two wall pixels that touch at a corner",
       {{400, 502, 400, 502}, {399, 501, 399, 501}},
       {{398, 503}, {403, 498}, {403, 30}},
       false},
      {"diagonal past a single wall pixel's corner",
       {{400, 502, 400, 502}},
       {{398, 503}, {403, 498}, {403, 30}},
       true},
      {"into the finish band across a wall below it",
       {{0, 40, 99, 45}, {121, 40, last_column, 45}},
       {{400, 60}, {400, 20}},
       false},
      {"from below the finish row towards the label box: the finish row finishes first",
       {},
       {{label_box.left + 7, finish_row + 1}, {label_box.left + 7, label_box.top + 2}},
       true},
   };
   for (const line_case &c : cases) {
      SCOPED_TRACE(c.name);
      BITMAP *image = filled_level(path_green);
      for (const screen_box &wall : c.walls)
         rectfill(image, wall.left, wall.top, wall.right, wall.bottom, makecol(64, 64, 64));
      write_level(0, image);
      destroy_bitmap(image);
      const bool finished = play(0, [&](harness::x_client &hand) { walk_route(hand, c.moves); });
      EXPECT_EQ(finished, c.finished);
      EXPECT_FALSE(run.escape_needed) << "the run did not end by itself";
   }
}

TEST_F(RunLevel, QuickHandsOnRealLevels)
{
   // The built-in levels and a hard generated pack; every move is one pointer event of tens of
   // pixels, worked out from the level's picture.
   std::string pack;
   ASSERT_TRUE(draw_level_pack("8317", "hard", pack));

   struct quick_case {
      bool generated;
      int counter;
      quick_hand kind;
      bool finished;
   };
   const quick_case cases[] = {
      {false, 2, quick_hand::flick_over_wall, false},
      {false, 3, quick_hand::flick_over_wall, false},
      {true, 1, quick_hand::flick_over_wall, false},
      {true, 2, quick_hand::flick_over_wall, false},
      {true, 3, quick_hand::flick_over_wall, false},
      {false, 3, quick_hand::straight_run, true},
      {true, 3, quick_hand::straight_run, true},
      {false, 3, quick_hand::middle_at_8px, true},
      {true, 3, quick_hand::middle_at_8px, true},
      {true, 2, quick_hand::flick_into_band, false},
      {true, 3, quick_hand::flick_into_band, false},
      {false, 0, quick_hand::out_of_window, false},
   };
   const char *const kind_names[] = {"flick over a wall", "straight run", "middle at 8 px",
                                     "flick into the finish band", "out of the window"};
   for (const quick_case &c : cases) {
      const std::string folder = c.generated ? pack : std::string(GAME_DIR);
      const std::string file = folder + "/" + levels[c.counter].image_file;
      SCOPED_TRACE(file + ": " + kind_names[static_cast<int>(c.kind)]);
      BITMAP *image = load_bitmap(file.c_str(), nullptr);
      ASSERT_NE(image, nullptr);
      std::vector<screen_point> steps;
      const ::testing::AssertionResult planned = quick_hand_moves(image, c.kind, steps);
      destroy_bitmap(image);
      ASSERT_TRUE(planned);
      ASSERT_EQ(chdir(folder.c_str()), 0);
      const bool finished = play(c.counter, [&](harness::x_client &h) { walk_route(h, steps); });
      EXPECT_EQ(finished, c.finished);
      EXPECT_FALSE(run.escape_needed) << "the run did not end by itself";
   }
   std::filesystem::remove_all(pack);
}

TEST_F(RunLevel, EscapeComesFirst)
{
   // Escape already held when the run starts: the level is shown and the pointer moved, then
   // the first pass ends the run.
   BITMAP *image = filled_level(path_green);
   write_level(0, image);
   destroy_bitmap(image);
   move_away_from_start();
   x.key_down(XK_Escape);
   harness::wait_until([] { return key[KEY_ESC] != 0; }, 2.0);
   const bool finished = run_level(0, pointer_move::taken);
   const ::testing::AssertionResult pointer_moved =
      x.wait_for_pointer(start_point.x, start_point.y, 2.0);
   x.key_up(XK_Escape);
   EXPECT_FALSE(finished);
   EXPECT_TRUE(pointer_moved);
   // The library sends a frame to the X server at its input thread's next pass, which may come
   // after this run has ended.
   EXPECT_TRUE(x.wait_for_pixel(100, 300, path_green, 2.0));

   // Escape held as the pointer reaches the path inside the finish band: not finished. Whether
   // a key and a move sent together land in one input batch, and in which order the run sees
   // them, is a race inside the library's input thread, so the key is held until the library
   // reports it before the pointer moves.
   const bool finished_in_band = play(0, [&](harness::x_client &hand) {
      hand.key_down(XK_Escape);
      harness::wait_until([] { return key[KEY_ESC] != 0; }, 2.0);
      hand.move(100, 20);
      harness::sleep_for(0.1);
      hand.key_up(XK_Escape);
   });
   EXPECT_FALSE(finished_in_band);
   EXPECT_FALSE(run.escape_needed);
}

TEST_F(RunLevel, ReferenceColourIsReadAtTheLevelsOwnPoint)
{
   // Levels 1 to 3 read the path colour beside the start point; a start point of another
   // colour ends the run on its first pass. Level 4 reads it at the start point itself.
   struct reference_case {
      int counter;
      screen_point reference;
   };
   const reference_case cases[] = {
      {0, levels[0].reference}, {1, levels[1].reference}, {2, levels[2].reference}};
   for (const reference_case &c : cases) {
      SCOPED_TRACE("level " + std::to_string(c.counter + 1));
      BITMAP *image = filled_level(wall_grey);
      putpixel(image, c.reference.x, c.reference.y, makecol(10, 200, 10));
      write_level(c.counter, image);
      destroy_bitmap(image);
      EXPECT_FALSE(play(c.counter, [](harness::x_client &) {}));
      EXPECT_FALSE(run.escape_needed) << "the start point was taken for path";
   }
   BITMAP *image = filled_level(wall_grey);
   putpixel(image, start_point.x, start_point.y, makecol(10, 200, 10));
   write_level(3, image);
   destroy_bitmap(image);
   EXPECT_FALSE(play(3, [](harness::x_client &) {}));
   EXPECT_TRUE(run.escape_needed) << "level 4 did not take its path colour at the start point";
}

TEST_F(RunLevel, EachRunLoadsItsLevelAfresh)
{
   // The second run sees the file as it is then: its own picture and its own path colour.
   const int colours[] = {path_green, 0x2050E0};
   for (int rgb : colours) {
      SCOPED_TRACE(harness::colour_name(rgb));
      BITMAP *image = filled_level(wall_grey);
      rectfill(image, 380, 0, 420, last_row, makecol(rgb >> 16, (rgb >> 8) & 255, rgb & 255));
      write_level(0, image);
      destroy_bitmap(image);
      ::testing::AssertionResult shown = ::testing::AssertionFailure();
      const bool finished = play(0, [&](harness::x_client &hand) {
         shown = hand.wait_for_pixel(400, 300, rgb, 2.0);
         hand.move(400, 30);
      });
      EXPECT_TRUE(shown);
      EXPECT_TRUE(finished);
   }
}

TEST_F(RunLevel, EveryReportIsJudgedThoughTheRunWasHeld)
{
   // A report inside a small wall, between two on the path whose line misses it, reaches the
   // library while the run is held: the run, let go, still sees it. With so many reports that
   // the queue drops some, the line goes to the next position there is.
   struct held_case {
      const char *name;
      bool wall;
      std::vector<screen_point> moves;
      bool on_to_band;  // the hand goes on into the finish band once the run is let go
      bool finished;
   };
   std::vector<screen_point> overflow;
   const uint64_t over = input_queue_capacity + 100;
   for (uint64_t i = 0; i < over; ++i)
      overflow.push_back({400, static_cast<int>(500 + i % 2)});
   overflow.push_back({480, 500});
   const held_case cases[] = {
      {"one report on a wall", true, {{400, 482}, {442, 482}, {400, 483}}, false, false},
      {"the same reports with no wall", false, {{400, 482}, {442, 482}, {400, 483}}, true, true},
      {"a full queue, then across the wall", true, overflow, false, false},
   };
   for (const held_case &c : cases) {
      SCOPED_TRACE(c.name);
      BITMAP *image = filled_level(path_green);
      if (c.wall)
         rectfill(image, 438, 478, 446, 505, makecol(64, 64, 64));
      write_level(0, image);
      destroy_bitmap(image);
      const input_counts before = count_reports();
      const pthread_t run_thread = pthread_self();
      const bool finished = play(0, [&](harness::x_client &hand) {
         moves_while_held(hand, run_thread, c.moves, 120.0);
         if (c.on_to_band)
            hand.move(c.moves.back().x, 30);
      });
      EXPECT_EQ(finished, c.finished);
      EXPECT_FALSE(run.escape_needed) << "the run did not end by itself";
      const bool full = count_reports().dropped > before.dropped;
      EXPECT_EQ(full, c.moves.size() > over) << "reports dropped by the queue";
   }
}

}  // namespace
