// steadyhand-levels: hundreds of seeds at each difficulty checked, graded and their path edges
// measured to every eye, the same bytes from the same seed, the command line, and the player's
// folder handled with care.
#include <allegro.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "drawing_kit.h"
#include "edge_contrast.h"
#include "layout.h"
#include "level_pack.h"
#include "process.h"
#include "temp_folder.h"
#include "tool_allegro.h"

namespace fs = std::filesystem;

namespace {

// The path is joined at compile time from GAME_DIR, so the tests find the tool whatever folder
// they are started from.
const std::string tool = GAME_DIR "/../tools/steadyhand-levels";
// Compared byte for byte with the second line of a usage error and with the start of the --help
// output, so the closing newline is part of it.
const std::string usage_line =
   "usage: steadyhand-levels [--seed N] [--difficulty easy|normal|hard] FOLDER\n";

struct tool_run {
   int code = -1;
   std::string out;
   std::string err;
};

// Standard output comes back from the harness, while standard error goes through a file in
// `scratch`, which must already exist. A timeout or a death by signal is recorded as a test
// failure here, and the caller still gets a result to look at.
tool_run run_tool(const std::vector<std::string> &args, const std::string &scratch)
{
   const std::string err_path = scratch + "/stderr.txt";
   const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
   EXPECT_GE(err_fd, 0);
   harness::spawn_options options;
   options.argv = {tool};
   options.argv.insert(options.argv.end(), args.begin(), args.end());
   options.stderr_fd = err_fd;
   const harness::run_result result = harness::run_program(options, 120.0);
   close(err_fd);
   EXPECT_FALSE(result.timed_out);
   EXPECT_TRUE(result.status.exited) << result.status.describe();
   const std::string err = harness::read_file(err_path);
   // The file has to go before the caller looks at the folder: the refusal test lists `scratch`
   // before and after a run and expects the two lists to be equal.
   fs::remove(err_path);
   return {result.status.code, result.out, err};
}

// Paths relative to `folder`, of folders as well as files. A directory is walked in no set order,
// so the names are sorted to let two lists be compared directly. A folder that does not exist
// throws.
std::vector<std::string> entries(const std::string &folder)
{
   std::vector<std::string> names;
   for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
      names.push_back(fs::relative(entry.path(), folder).string());
   std::sort(names.begin(), names.end());
   return names;
}

// Kept in the sorted order that entries() returns, where a folder's name comes before the names
// inside it.
const std::vector<std::string> pack_entries = {"BITMAP", "BITMAP/a.bmp", "BITMAP/b.bmp",
                                               "BITMAP/c.bmp", "BITMAP/d.bmp"};

// What the game needs of one level picture, read from the picture itself: the reference point
// and the start point share the path colour, and no path pixel lies in the label box or
// within the wall margin of the left, right and bottom edges (the finish band aside).
::testing::AssertionResult fits_the_game(const std::string &path, int level)
{
   BITMAP *picture = load_bitmap(path.c_str(), nullptr);
   if (!picture)
      return ::testing::AssertionFailure() << "cannot load " << path;
   const screen_point r = numbered_level(level).reference;
   const int colour = getpixel(picture, r.x, r.y);
   ::testing::AssertionResult result = ::testing::AssertionSuccess();
   if (getpixel(picture, start_point.x, start_point.y) != colour)
      result = ::testing::AssertionFailure()
               << path << ": the start point is not the colour at (" << r.x << ", " << r.y << ")";
   // Both loops also test `result`, so the search ends at the first stray pixel and the message
   // names that one alone.
   for (int y = 0; y < picture->h && result; ++y)
      for (int x = 0; x < picture->w && result; ++x) {
         if (getpixel(picture, x, y) != colour)
            continue;
         const bool in_label = box_holds(label_box, x, y);
         // Rows from 0 to finish_row are exempt, since the path has to reach the finish there.
         // Below them the margin takes columns 0 to wall_margin - 1 and the same number at the
         // right: in a picture 800 wide, a margin of 5 would bar columns 0-4 and 795-799.
         const bool in_margin =
            y > finish_row &&
            (x < wall_margin || x >= picture->w - wall_margin || y >= picture->h - wall_margin);
         if (in_label || in_margin)
            result = ::testing::AssertionFailure()
                     << path << ": path pixel at (" << x << ", " << y
                     << (in_label ? ") in the label box" : ") within the wall margin");
      }
   // A failed check reaches this line too, as the loops end without returning, so the picture is
   // freed either way.
   destroy_bitmap(picture);
   return result;
}

// The range of the values added so far. It starts inside out, low at 2^30 and high at -2^30, so
// the first value sets both ends: adding 40 and then 35 gives 40-40 and then 35-40. Values must
// lie within those two limits.
struct spread {
   int low = 1 << 30, high = -(1 << 30);
   void add(int v)
   {
      low = std::min(low, v);
      high = std::max(high, v);
   }
};

// One seed's pack as a sweep worker made it, sent whole through a pipe.
struct pack_record {
   // The record crosses the pipe as raw bytes, so its members must hold their data in place. A
   // std::string or a vector here would send a pointer that means nothing in the reading process.
   std::uint32_t seed;
   bool made;
   int attempts;
   generator::level_figures levels[4];
   // Holds 511 characters and the closing zero; copy_text cuts a longer report short.
   char fault[512];
   char unfit[4]
             [512];  // for the seeds whose pictures are read here too: what the game would not take
   edge_measure edges[4];  // each level's path edge, measured here again from its picture
};

// The path edge of a level picture, with the path colour read where the game reads it.
edge_measure edge_of(const std::string &path, int level)
{
   edge_measure edge;
   BITMAP *picture = load_bitmap(path.c_str(), nullptr);
   if (!picture)
      return edge;
   const screen_point r = numbered_level(level).reference;
   edge = measure_edge(picture, getpixel(picture, r.x, r.y));
   destroy_bitmap(picture);
   return edge;
}

// Taking the array by reference keeps its length in the type, so `sizeof to` is 512 and not the
// size of a pointer. A text of 600 characters is cut to 511, and the result ends with a zero in
// any case.
void copy_text(char (&to)[512], const std::string &text)
{
   std::snprintf(to, sizeof to, "%s", text.c_str());
}

// False when the pipe took less than the whole record; the reader then finds the share short.
bool send_record(int out, const pack_record &record)
{
   // The size is cast to the signed type so that a failed write, which returns -1, compares as
   // unequal.
   return write(out, &record, sizeof record) == static_cast<ssize_t>(sizeof record);
}

// Every `workers`th seed from `first`, drawn and checked in its own folder, each record
// written to `out` as soon as it is made.
void sweep_share(generator::difficulty d, std::uint32_t first, std::uint32_t last, int workers,
                 int out)
{
   // Each worker process has a folder of its own, because the level pictures carry the same names
   // for each seed and two workers in one folder would overwrite each other.
   harness::temp_folder folder("steadyhand-levels");
   fs::create_directory(folder.path() + "/BITMAP");
   std::string fault;
   // Written once for the whole share: the checker wants these pictures beside the levels, and
   // each make_pack below works in this same folder.
   if (!generator::write_other_pictures(folder.path(), fault)) {
      // The failure travels as an ordinary record. `made` is false from the zeroed start, so the
      // test's first assertion on the pack prints the fault instead of only finding records short.
      pack_record record{};
      record.seed = first;
      copy_text(record.fault, fault);
      send_record(out, record);
      return;
   }
   // With two workers and ten seeds, the share from 1 takes 1, 3, 5, 7, 9 and the share from 2
   // takes 2, 4, 6, 8, 10, so no seed is drawn twice. The step must equal the number of shares.
   for (std::uint32_t seed = first; seed <= last; seed += workers) {
      // Zeroed anew for each seed, so an empty `unfit` text means no complaint and nothing carries
      // over from the seed before.
      pack_record record{};
      record.seed = seed;
      const generator::pack_outcome pack = generator::make_pack(seed, d, folder.path());
      record.made = pack.made;
      record.attempts = pack.attempts;
      std::copy(std::begin(pack.levels), std::end(pack.levels), record.levels);
      copy_text(record.fault, pack.fault);
      // The edges must be measured now, since the next seed's pack is drawn into the same folder.
      for (int level = 1; level <= 4 && pack.made; ++level)
         record.edges[level - 1] =
            edge_of(folder.path() + "/" + numbered_level(level).image_file, level);
      // The checker is the proof; the pictures are read here as well, for what the game
      // asks that the checker may not look at.
      if (pack.made && seed % 20 == 1) {
         // Reached for seeds 1, 21, 41 and so on, a sample that spares the sweep a second full
         // reading of each picture.
         for (int level = 1; level <= 4; ++level) {
            const ::testing::AssertionResult fits =
               fits_the_game(folder.path() + "/" + numbered_level(level).image_file, level);
            if (!fits)
               copy_text(record.unfit[level - 1], fits.message());
         }
      }
      if (!send_record(out, record))
         return;
   }
}

// Reads exactly `size` bytes; false at the end of the pipe.
bool read_whole(int in, void *into, std::size_t size)
{
   auto *at = static_cast<char *>(into);
   while (size > 0) {
      const ssize_t got = read(in, at, size);
      // A signal may interrupt the read before any byte has come; that is no end of the pipe, so
      // the read is tried again.
      if (got < 0 && errno == EINTR)
         continue;
      if (got <= 0)
         return false;
      // A pipe may hand over part of a record. If 1000 of 3000 bytes come, the next read asks for
      // the other 2000 and puts them straight after.
      at += got;
      size -= static_cast<std::size_t>(got);
   }
   return true;
}

// The packs of seeds 1 to `seeds`, in order of seed, drawn by two processes side by side. Not
// threads: the generator catches the checker's report by redirecting the process's output.
std::vector<pack_record> sweep(generator::difficulty d, std::uint32_t seeds)
{
   // Serves as the number of processes and as the step between a worker's seeds, so changing it
   // here keeps the shares complete.
   const int workers = 2;
   std::vector<pack_record> records;
   std::vector<pid_t> children;
   std::vector<int> pipes;
   // fork() copies text still waiting in the stdio buffers. Flushed first, it cannot be printed a
   // second time by a child.
   std::fflush(stdout);
   std::fflush(stderr);
   for (int w = 0; w < workers; ++w) {
      int ends[2];
      // A failed pipe or fork leaves a share undrawn; the sweep goes on with what it has, and the
      // test's count of records shows the gap.
      if (pipe(ends) != 0)
         break;
      const pid_t child = fork();
      if (child == 0) {
         // The child only writes. If it kept this reading end open, its own writes could not fail
         // once the parent had gone.
         close(ends[0]);
         sweep_share(d, 1 + w, seeds, workers, ends[1]);
         // Ends the child without running the test program's exit handlers or flushing its copied
         // buffers. sweep_share has returned by then, so its temporary folder has already been
         // cleaned up by its destructor.
         _exit(0);
      }
      // Must come before the next fork. While any process other than the worker holds the writing
      // end, the reader never sees the end of the pipe, and read_whole would wait for ever.
      close(ends[1]);
      if (child < 0) {
         close(ends[0]);
         break;
      }
      children.push_back(child);
      pipes.push_back(ends[0]);
   }
   // The pipes are emptied one after the other. A later worker may block on a full pipe meanwhile,
   // and goes on when its turn comes.
   for (int in : pipes) {
      pack_record record;
      while (read_whole(in, &record, sizeof record))
         records.push_back(record);
      close(in);
   }
   // Waiting comes after the reading: a worker blocked on a full pipe would never exit if the
   // parent waited for it first.
   for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a sweep worker failed";
   }
   // The records arrive share by share, as 1, 3, 5, 2, 4, 6 for six seeds, and are put back in
   // order of seed.
   std::sort(records.begin(), records.end(),
             [](const pack_record &a, const pack_record &b) { return a.seed < b.seed; });
   return records;
}

// For each difficulty the packs are drawn by sweep() and judged here in the parent, since an
// expectation that failed inside a worker would not reach this process. The ranges gathered on the
// way are only printed, to show how the levels vary.
TEST(LevelGenerator, HundredsOfSeedsAtEachDifficultyPassTheCheckerAndGetHarderLevelByLevel)
{
   const std::uint32_t seeds = SWEEP_SEEDS;
   // Started before the forks, so the workers inherit a library that is ready to load pictures.
   harness::start_allegro();
   for (generator::difficulty d :
        {generator::difficulty::easy, generator::difficulty::normal, generator::difficulty::hard}) {
      const std::vector<pack_record> records = sweep(d, seeds);
      spread width[4], length[4], turns[4];
      std::map<int, int> attempts;
      // Zero stands for "nothing measured yet" until the first pack has been read.
      double lowest_edge[4][vision_count] = {};
      for (const pack_record &pack : records) {
         const std::uint32_t seed = pack.seed;
         // Comes first because the figures of a pack that was not made are not worth comparing; it
         // ends the whole test.
         ASSERT_TRUE(pack.made) << generator::pack_tag(seed, d) << ": " << pack.fault;
         ++attempts[pack.attempts];
         for (int level = 1; level <= 4; ++level) {
            const generator::level_figures &f = pack.levels[level - 1];
            width[level - 1].add(f.width);
            length[level - 1].add(f.length);
            turns[level - 1].add(f.turns);
            // Also passes for the seeds outside the sample, whose text stays empty.
            EXPECT_STREQ(pack.unfit[level - 1], "") << generator::pack_tag(seed, d);
            const edge_measure &edge = pack.edges[level - 1];
            // Without this, a measurement that found no wall pixel beside the path could pass the
            // contrast check below by counting nothing.
            EXPECT_GT(edge.touching, 0) << generator::pack_tag(seed, d) << " level " << level;
            for (const vision v : visions) {
               const int at = static_cast<int>(v);
               EXPECT_EQ(edge.below_by[at], 0)
                  << generator::pack_tag(seed, d) << " level " << level << ", " << vision_name(v)
                  << ": expected no wall pixel beside the path below 3:1, got " << edge.below_by[at]
                  << ", the lowest " << edge.lowest_by[at];
               double &lowest = lowest_edge[level - 1][at];
               // The first value replaces the zero, later ones only lower it: 3.40 and then 3.12
               // leaves 3.12. A plain minimum would stay at 0.
               lowest = lowest == 0 ? edge.lowest_by[at] : std::min(lowest, edge.lowest_by[at]);
            }
            if (level == 1)
               continue;
            // `level` counts from 1 and the array from 0, so level 2 is compared with levels[0].
            // The comparisons are strict: an equal width, length or number of turns fails.
            const generator::level_figures &before = pack.levels[level - 2];
            EXPECT_LT(f.width, before.width) << generator::pack_tag(seed, d) << " level " << level;
            EXPECT_GT(f.length, before.length)
               << generator::pack_tag(seed, d) << " level " << level;
            EXPECT_GT(f.turns, before.turns) << generator::pack_tag(seed, d) << " level " << level;
         }
      }
      // Placed after the loop so that a pack that was not made reports its own fault first; what
      // is left for this check is a worker that stopped early or never started.
      ASSERT_EQ(records.size(), seeds) << generator::difficulty_name(d) << ": packs drawn";
      std::printf("%s, %u seeds: attempts", generator::difficulty_name(d), seeds);
      // The map is keyed by attempts, so `count` is the number of attempts and `packs` how many
      // packs took that many.
      for (const auto &[count, packs] : attempts)
         std::printf(" %d: %d packs;", count, packs);
      std::printf("\n");
      for (int level = 0; level < 4; ++level) {
         std::printf("  level %d: narrowest width %d-%d px, route %d-%d px, %d-%d turns; lowest "
                     "edge contrast",
                     level + 1, width[level].low, width[level].high, length[level].low,
                     length[level].high, turns[level].low, turns[level].high);
         for (const vision v : visions)
            std::printf(" %.2f (%s)", lowest_edge[level][static_cast<int>(v)], vision_name(v));
         std::printf("\n");
      }
   }
}

TEST(LevelGenerator, PackThatNeverPassesTheCheckerIsNotMade)
{
   // Without the game's other pictures beside them, no pack passes the checker.
   harness::start_allegro();
   harness::temp_folder folder("steadyhand-levels");
   fs::create_directory(folder.path() + "/BITMAP");
   const generator::pack_outcome pack =
      generator::make_pack(5, generator::difficulty::normal, folder.path());
   EXPECT_FALSE(pack.made);
   EXPECT_GT(pack.attempts, 1) << "it tries again";
   // Searched for within the report rather than compared with it, as other complaints may stand
   // beside this one.
   EXPECT_NE(pack.fault.find("BITMAP/menu.bmp: missing"), std::string::npos) << pack.fault;
}

// A whole file as one string. The tests compare pictures with == inside EXPECT_TRUE, so a mismatch
// does not print the binary contents of both files.
std::string bytes(const std::string &path)
{
   return harness::read_file(path);
}

TEST(LevelGenerator, PicturesAreWrittenByteForByteAsTheLibrarysOwnWriterWritesThem)
{
   harness::start_allegro();
   harness::temp_folder folder("steadyhand-levels");
   const std::string ours = folder.path() + "/ours.bmp", library = folder.path() + "/library.bmp";
   // Widths that leave each of the four paddings of a row, and a level's.
   for (int width : {1, 2, 3, 4, 37, 800}) {
      // A row takes three bytes a pixel, filled up to a multiple of four: widths 1, 2, 3 and 4
      // make 3, 6, 9 and 12 bytes and need 1, 2, 3 and 0 more. 37 needs 1 and 800 none.
      art::image drawn(width, 7);
      // A fixed scramble of the index, cut to 24 bits, gives the same varied colours on each run:
      // pixel 0 is 0 and pixel 1 is 0x3779b1. Swapped channels or rows in the wrong order would
      // show, as they would not in a plain picture.
      for (std::size_t i = 0; i < drawn.px.size(); ++i)
         drawn.px[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xffffff;
      ASSERT_TRUE(art::save_picture(drawn, ours));
      BITMAP *bitmap = create_bitmap_ex(32, drawn.w, drawn.h);
      ASSERT_NE(bitmap, nullptr);
      for (int y = 0; y < drawn.h; ++y)
         for (int x = 0; x < drawn.w; ++x) {
            const art::rgb c = drawn.at(x, y);
            putpixel(bitmap, x, y, makecol32(c.r, c.g, c.b));
         }
      // The writer's signature asks for a palette, but a 32-bit bitmap keeps its colours in the
      // pixels, so a zeroed one will do.
      PALETTE palette{};
      // The result is kept and checked only after the bitmap is destroyed, because a failed ASSERT
      // leaves the function at once.
      const int saved = save_bmp(library.c_str(), bitmap, palette);
      destroy_bitmap(bitmap);
      ASSERT_EQ(saved, 0);
      EXPECT_TRUE(bytes(ours) == bytes(library)) << width << " pixels wide";
   }
}

// Where a level's path lies: each pixel of its path colour, as the game reads the colour.
std::vector<bool> path_pixels(const std::string &path, int level)
{
   // Started here because the calling test otherwise only runs the tool, which is a separate
   // process.
   harness::start_allegro();
   // Filled row by row, so pixel (x, y) is at y * width + x. It stays empty when the picture
   // cannot be loaded, which the caller checks for.
   std::vector<bool> on_path;
   BITMAP *picture = load_bitmap(path.c_str(), nullptr);
   if (!picture)
      return on_path;
   const screen_point r = numbered_level(level).reference;
   const int colour = getpixel(picture, r.x, r.y);
   for (int y = 0; y < picture->h; ++y)
      for (int x = 0; x < picture->w; ++x)
         on_path.push_back(getpixel(picture, x, y) == colour);
   destroy_bitmap(picture);
   return on_path;
}

// The same seed must repeat the files byte for byte. For two different seeds the path pixels are
// compared instead, since a mere change of colours would already make the bytes differ.
TEST(LevelGenerator, SameSeedGivesTheSameBytesAndAnotherSeedOtherRoutes)
{
   harness::temp_folder scratch("steadyhand-levels");
   const std::string first = scratch.path() + "/first", again = scratch.path() + "/again",
                     other = scratch.path() + "/other";
   ASSERT_EQ(run_tool({"--seed", "2024", "--difficulty", "hard", first}, scratch.path()).code, 0);
   ASSERT_EQ(run_tool({"--seed", "2024", "--difficulty", "hard", again}, scratch.path()).code, 0);
   ASSERT_EQ(run_tool({"--seed", "2025", "--difficulty", "hard", other}, scratch.path()).code, 0);
   for (int level = 1; level <= 4; ++level) {
      const std::string picture = std::string("/") + numbered_level(level).image_file;
      EXPECT_TRUE(bytes(first + picture) == bytes(again + picture)) << picture << " differs";
      const std::vector<bool> route = path_pixels(first + picture, level);
      ASSERT_FALSE(route.empty()) << "cannot load " << first + picture;
      EXPECT_NE(route, path_pixels(other + picture, level))
         << picture << ": seeds 2024 and 2025 give the same route";
   }
}

TEST(LevelGenerator, WithoutSeedItPicksOneAndPrintsIt)
{
   harness::temp_folder scratch("steadyhand-levels");
   const std::string picked = scratch.path() + "/picked", again = scratch.path() + "/again";
   const tool_run run = run_tool({picked}, scratch.path());
   ASSERT_EQ(run.code, 0) << run.err;
   std::smatch seed;
   // The \1 makes the seed in the advice match the one at the start of the line. The matches point
   // into run.out, so `run` has to live as long as `seed` is used.
   ASSERT_TRUE(std::regex_search(
      run.out, seed, std::regex(R"(^seed (\d+) \(picked; --seed \1 makes this pack again\)\n)")))
      << run.out;
   // The first run named no difficulty; repeating it with "normal" spelled out also proves that
   // normal is the default.
   ASSERT_EQ(run_tool({"--seed", seed[1], "--difficulty", "normal", again}, scratch.path()).code,
             0);
   for (const level_entry &level : levels) {
      const std::string picture = std::string("/") + level.image_file;
      EXPECT_TRUE(bytes(picked + picture) == bytes(again + picture)) << picture << " differs";
   }
}

TEST(LevelGenerator, MakesTheFolderAndPrintsEachLevelsFigures)
{
   harness::temp_folder scratch("steadyhand-levels");
   // Neither "packs" nor "7" exists yet, so the tool has to make the parent folder as well.
   const std::string folder = scratch.path() + "/packs/7";
   const tool_run run = run_tool({"--seed", "7", "--difficulty", "easy", folder}, scratch.path());
   ASSERT_EQ(run.code, 0) << run.err;
   EXPECT_EQ(run.err, "");
   EXPECT_EQ(entries(folder), pack_entries) << "only the four pictures, no working folder left";
   const std::vector<std::string> lines = harness::lines_of(run.out);
   // One line for each of the four levels and one for the pack. The line about a picked seed is
   // absent because the seed was given.
   ASSERT_EQ(lines.size(), 5u) << run.out;
   const char *const themes[] = {"Clover Field", "Coral Reef", "Red Mesa", "Comet Tail"};
   for (int level = 1; level <= 4; ++level) {
      const std::regex figures("level " + std::to_string(level) + R"( \()" +
                               numbered_level(level).image_file + ", " + themes[level - 1] +
                               R"(\): narrowest width \d+ px, route \d+ px, \d+ turns)");
      EXPECT_TRUE(std::regex_match(lines[level - 1], figures)) << lines[level - 1];
   }
   EXPECT_TRUE(std::regex_match(
      lines[4], std::regex("pack seed 7, easy written to " + folder +
                           R"(/BITMAP; it passed the level checker at attempt \d+)")))
      << lines[4];
}

TEST(LevelGenerator, ReplacesOnlyTheFourLevelsOfAnExistingFolder)
{
   harness::temp_folder scratch("steadyhand-levels");
   const std::string folder = scratch.path() + "/game";
   fs::create_directories(folder + "/BITMAP");
   // Stands for a file of the player's that is not one of the four levels; its text must come
   // through unchanged.
   std::ofstream(folder + "/BITMAP/menu.bmp") << "the player's own menu";
   std::ofstream(folder + "/BITMAP/b.bmp") << "an old level";
   const tool_run run = run_tool({"--seed", "11", folder}, scratch.path());
   ASSERT_EQ(run.code, 0) << run.err;
   EXPECT_EQ(bytes(folder + "/BITMAP/menu.bmp"), "the player's own menu");
   // "BM" is the signature that opens a BMP file, so the old text has been replaced by a picture.
   EXPECT_EQ(bytes(folder + "/BITMAP/b.bmp").substr(0, 2), "BM");
   std::vector<std::string> expected = pack_entries;
   expected.push_back("BITMAP/menu.bmp");
   std::sort(expected.begin(), expected.end());
   EXPECT_EQ(entries(folder), expected);
}

// The working folder beside the pack, while the tool draws and checks in it.
std::string working_folder(const std::string &folder)
{
   // Until the tool has made the folder, opening it sets `error` and gives an iterator already at
   // its end, so the answer is an empty string. Without `error` the first poll could throw.
   std::error_code error;
   for (const fs::directory_entry &entry : fs::directory_iterator(folder, error))
      if (entry.path().filename().string().rfind(".steadyhand-levels-", 0) == 0)
         return entry.path().string();
   return "";
}

// The tool is started directly, not through run_tool, because the test must act while it is still
// running and run_tool returns only after the end.
TEST(LevelGenerator, StoppedMidwayItLeavesNothingBehind)
{
   for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(strsignal(signal_number));
      harness::temp_folder scratch("steadyhand-levels");
      const std::string folder = scratch.path() + "/pack";
      harness::spawn_options options;
      options.argv = {tool, "--seed", "1", folder};
      harness::child_process generator(options);
      // Stopped once it has drawn its first level, before it checks the pack.
      ASSERT_TRUE(harness::wait_until(
         [&] {
            const std::string working = working_folder(folder);
            return !working.empty() && fs::exists(working + "/BITMAP/b.bmp");
         },
         60.0, 0.002));
      generator.send_signal(signal_number);
      const std::optional<harness::exit_status> status = generator.wait(10.0);
      ASSERT_TRUE(status) << "still running";
      // The tool must die of the signal itself. Cleaning up and then exiting with a code of its
      // own would fail here, as its parent could no longer tell that it was interrupted.
      EXPECT_FALSE(status->exited) << status->describe();
      EXPECT_EQ(status->signal, signal_number) << status->describe();
      // The pack folder may stay, but it must be empty: no level picture and no working folder.
      EXPECT_EQ(entries(folder), std::vector<std::string>{}) << "left behind in " << folder;
   }
}

// A folder set up one way, and what must be refused there.
struct refusal_case {
   const char *name;
   // `folder` does not exist when this is called and `elsewhere` does. A plain function pointer is
   // enough because the lambdas in the table capture nothing.
   void (*set_up)(const std::string &folder, const std::string &elsewhere);
   const char *fault;  // the one line on standard error, after the folder's path
};

// Each fault is joined straight onto the folder's path, so it starts with a space when the folder
// itself is refused and with a slash when something inside it is.
const refusal_case refusal_cases[] = {
   {"folder is a file",
    [](const std::string &folder, const std::string &) { std::ofstream(folder) << "a file"; },
    " is not a folder that can be opened: Not a directory"},
   {"BITMAP is a link",
    [](const std::string &folder, const std::string &elsewhere) {
       fs::create_directory(folder);
       fs::create_directory_symlink(elsewhere, folder + "/BITMAP");
    },
    "/BITMAP is not a folder (a link or another kind of file); nothing written"},
   {"a level is a link",
    [](const std::string &folder, const std::string &elsewhere) {
       fs::create_directories(folder + "/BITMAP");
       // The link's target lies outside the pack folder, where writing through the link would
       // destroy a file the player never offered.
       std::ofstream(elsewhere + "/precious") << "keep";
       fs::create_symlink(elsewhere + "/precious", folder + "/BITMAP/c.bmp");
    },
    "/BITMAP/c.bmp is not a regular file (a link, a folder or a device); nothing written"},
   {"a level is a folder",
    [](const std::string &folder, const std::string &) {
       fs::create_directories(folder + "/BITMAP/d.bmp");
    },
    "/BITMAP/d.bmp is not a regular file (a link, a folder or a device); nothing written"},
};

TEST(LevelGenerator, RefusesToWriteOverAnythingButRegularFiles)
{
   for (const refusal_case &c : refusal_cases) {
      SCOPED_TRACE(c.name);
      harness::temp_folder scratch("steadyhand-levels");
      const std::string folder = scratch.path() + "/pack",
                        elsewhere = scratch.path() + "/elsewhere";
      fs::create_directory(elsewhere);
      c.set_up(folder, elsewhere);
      // Taken after the set-up and before the run, over the whole scratch folder, so something new
      // in `elsewhere` would show as well as something new in the pack folder.
      const std::vector<std::string> before = entries(scratch.path());
      const tool_run run = run_tool({"--seed", "3", folder}, scratch.path());
      EXPECT_EQ(run.code, 1);
      EXPECT_EQ(run.err, "steadyhand-levels: " + folder + c.fault + "\n");
      EXPECT_EQ(entries(scratch.path()), before) << "nothing written, nothing left behind";
   }
}

struct usage_case {
   std::vector<std::string> args;
   const char *fault;
};

// The fault and the usage line must be all there is on standard error, with nothing on standard
// output. Help is the other way round: it was asked for, so it goes to standard output and counts
// as success.
TEST(LevelGenerator, BadUsageExitsTwoWithTheUsageLineAndHelpExitsZero)
{
   harness::temp_folder scratch("steadyhand-levels");
   const std::string folder = scratch.path() + "/pack";
   // 4294967295 is 2^32 - 1, the largest 32-bit seed, so 4294967296 is the first number past the
   // end. "-1" must be refused as a value and not wrap round to that largest seed.
   const usage_case cases[] = {
      {{}, "no FOLDER given"},
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "x1", folder}, "the seed must be a whole number from 0 to 4294967295, not x1"},
      {{"--seed", "4294967296", folder},
       "the seed must be a whole number from 0 to 4294967295, not 4294967296"},
      {{"--seed", "-1", folder}, "the seed must be a whole number from 0 to 4294967295, not -1"},
      {{"--difficulty", "insane", folder},
       "the difficulty must be easy, normal or hard, not insane"},
      {{"--fast", folder}, "unknown option --fast"},
      {{folder, folder + "2"}, "one FOLDER only"},
   };
   for (const usage_case &c : cases) {
      const tool_run run = run_tool(c.args, scratch.path());
      EXPECT_EQ(run.code, 2) << c.fault;
      EXPECT_EQ(run.err, std::string("steadyhand-levels: ") + c.fault + "\n" + usage_line);
      EXPECT_EQ(run.out, "");
   }
   // One check after the loop covers all the cases, as those that name a folder share this one.
   EXPECT_FALSE(fs::exists(folder)) << "bad usage writes nothing";
   const tool_run help = run_tool({"--help"}, scratch.path());
   EXPECT_EQ(help.code, 0);
   // Only the start is compared, which leaves the help free to say more after the usage line.
   EXPECT_EQ(help.out.substr(0, usage_line.size()), usage_line);
   EXPECT_EQ(help.err, "");
}

}  // namespace
