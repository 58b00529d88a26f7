// Packs of generated levels: each attempt draws four routes and pictures, saves them through
// Allegro beside the game's other pictures and runs the level checker over the folder; the
// checker's verdict and widths decide whether the attempt makes the pack.
#include "level_pack.h"

#include <allegro.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "game_pictures.h"
#include "picture_checks.h"
#include "level_pictures.h"

namespace generator {

namespace {

// A picture's file name within the game's BITMAP folder, where layout.h places every picture.
constexpr const char *in_bitmap(const char *file)
{
   return file + sizeof "BITMAP/" - 1;
}

}  // namespace

const char *const level_files[4] = {
   in_bitmap(levels[0].image_file), in_bitmap(levels[1].image_file),
   in_bitmap(levels[2].image_file), in_bitmap(levels[3].image_file)};

namespace {

// A pack is given up after this many attempts; passing packs need one or two.
const int max_attempts = 12;

std::string read_all(std::FILE *file)
{
   std::string text;
   std::rewind(file);
   char buffer[4096];
   for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      text.append(buffer, got);
   return text;
}

struct check_result {
   int faults = 0;
   int warnings = 0;
   std::string out, err;
};

// The checker prints as it goes, to standard output and standard error; its lines are caught
// in files for the time it runs, to be read as its verdict rather than shown.
check_result run_checker(const std::string &folder)
{
   check_result result;
   std::FILE *out = std::tmpfile(), *err = std::tmpfile();
   if (!out || !err) {
      if (out)
         std::fclose(out);
      if (err)
         std::fclose(err);
      result.faults = 1;
      result.err = "cannot make a temporary file for the checker's report";
      return result;
   }
   std::fflush(stdout);
   std::fflush(stderr);
   const int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
   dup2(fileno(out), STDOUT_FILENO);
   dup2(fileno(err), STDERR_FILENO);
   check_report report;
   check_pictures(folder, report);
   std::fflush(stdout);
   std::fflush(stderr);
   dup2(saved_out, STDOUT_FILENO);
   dup2(saved_err, STDERR_FILENO);
   close(saved_out);
   close(saved_err);
   result.faults = report.faults();
   result.warnings = report.warnings();
   result.out = read_all(out);
   result.err = read_all(err);
   std::fclose(out);
   std::fclose(err);
   return result;
}

// The width the checker gives level `number` in its report, or 0.
int reported_width(const std::string &report, int number)
{
   const std::string start = "level " + std::to_string(number) + " (";
   const std::string marker = "narrowest width ";
   for (std::size_t at = 0; at < report.size();) {
      std::size_t end = report.find('\n', at);
      if (end == std::string::npos)
         end = report.size();
      const std::string line = report.substr(at, end - at);
      const std::size_t width_at = line.find(marker);
      if (line.compare(0, start.size(), start) == 0 && width_at != std::string::npos)
         return std::atoi(line.c_str() + width_at + marker.size());
      at = end + 1;
   }
   return 0;
}

std::string first_line(const std::string &text)
{
   return text.substr(0, text.find('\n'));
}

std::uint64_t attempt_seed(std::uint32_t seed, difficulty d, int attempt)
{
   return (static_cast<std::uint64_t>(seed) << 32) ^
          (static_cast<std::uint64_t>(d) + 1) * 0x9e3779b97f4a7c15ull ^
          static_cast<std::uint64_t>(attempt) * 0xc2b2ae3d27d4eb4full;
}

// One attempt: empty when its pack passed, else why not.
std::string attempt_pack(std::uint32_t seed, difficulty d, int attempt, const std::string &folder,
                         level_figures (&figures)[4], bool &cannot_write)
{
   route_random random(attempt_seed(seed, d, attempt));
   route ways[4];
   for (int level = 1; level <= 4; ++level) {
      const int fewer_turns = level == 1 ? -1 : ways[level - 2].turns;
      ways[level - 1] = make_route(grade_of(d, level), fewer_turns, random);
      if (ways[level - 1].corners.empty())
         return "level " + std::to_string(level) +
                ": no maze gave a route of the wanted length "
                "with more turns than level " +
                std::to_string(level - 1);
   }
   const std::uint32_t look = static_cast<std::uint32_t>(random.next());
   for (int level = 1; level <= 4; ++level) {
      const std::string path = folder + "/BITMAP/" + level_files[level - 1];
      const art::image picture =
         draw_level(level, ways[level - 1], grade_of(d, level), look, pack_tag(seed, d));
      if (!art::save_picture(picture, path)) {
         cannot_write = true;
         return "cannot write " + path;
      }
   }
   const check_result check = run_checker(folder);
   if (check.faults > 0)
      return "the level checker found " + std::to_string(check.faults) +
             " fault(s), the first: " + first_line(check.err);
   // A player may keep a level whose edge falls short; a pack made here must have none.
   if (check.warnings > 0)
      return "the level checker gave " + std::to_string(check.warnings) +
             " warning(s), the first: " + first_line(check.err);
   for (int level = 1; level <= 4; ++level) {
      level_figures &f = figures[level - 1];
      f = {reported_width(check.out, level), ways[level - 1].length, ways[level - 1].turns};
      if (f.width <= 0)
         return "the level checker gave no width for level " + std::to_string(level);
      const level_figures *before = level > 1 ? &figures[level - 2] : nullptr;
      if (before &&
          (f.width >= before->width || f.length <= before->length || f.turns <= before->turns))
         return "level " + std::to_string(level) + " is not harder than level " +
                std::to_string(level - 1) + ": " + std::to_string(f.width) + " px wide against " +
                std::to_string(before->width) + ", " + std::to_string(f.length) +
                " px long against " + std::to_string(before->length) + ", " +
                std::to_string(f.turns) + " turns against " + std::to_string(before->turns);
   }
   return "";
}

}  // namespace

std::string pack_tag(std::uint32_t seed, difficulty d)
{
   return "seed " + std::to_string(seed) + ", " + difficulty_name(d);
}

bool write_other_pictures(const std::string &folder, std::string &fault)
{
   if (!art::open_fonts(fault))
      return false;
   const std::vector<std::string> unwritten = art::write_game_pictures(folder, false);
   if (!unwritten.empty()) {
      fault = "cannot write " + unwritten.front();
      return false;
   }
   return true;
}

pack_outcome make_pack(std::uint32_t seed, difficulty d, const std::string &folder)
{
   pack_outcome outcome;
   if (!art::open_fonts(outcome.fault))
      return outcome;
   for (int attempt = 1; attempt <= max_attempts; ++attempt) {
      outcome.attempts = attempt;
      bool cannot_write = false;
      outcome.fault = attempt_pack(seed, d, attempt, folder, outcome.levels, cannot_write);
      if (outcome.fault.empty()) {
         outcome.made = true;
         break;
      }
      if (cannot_write)
         break;
   }
   art::release_fonts();
   return outcome;
}

}  // namespace generator
