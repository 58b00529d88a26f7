// Level packs: how long a player waits for steadyhand-levels to write a pack, checked by the
// level checker, its routes and its path edges to every eye, at each difficulty; and how many
// attempts the packs needed.
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks.h"

namespace bench {

namespace {

const int seeds_per_difficulty = 8;
// A pack's CPU time, from start to written, the edge measure included: a player waits for it,
// and the tests draw hundreds.
const double cpu_seconds_goal = 0.25;

// The total so far for children that have ended and been waited for; one still running adds
// nothing. A single program's cost is therefore the difference between a reading before its start
// and one after its end.
double children_cpu_seconds()
{
   rusage usage{};
   getrusage(RUSAGE_CHILDREN, &usage);
   // Whole seconds and microseconds are kept in separate fields: 1 s and 500000 us add up to 1.5.
   return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

void level_pack(report &out)
{
   const std::string tool = built_game() + "/../tools/steadyhand-levels";
   const std::string scratch = harness::make_temp_dir("steadyhand-bench-levels");
   const std::regex attempt(R"(at attempt (\d+))");
   for (const char *difficulty : {"easy", "normal", "hard"}) {
      std::vector<double> wall, cpu;
      std::map<int, int> attempts;
      for (int seed = 1; seed <= seeds_per_difficulty; ++seed) {
         // One folder for each difficulty and seed, such as easy3, so no pack is written over
         // another.
         const std::string folder = scratch + "/" + difficulty + std::to_string(seed);
         harness::spawn_options options;
         options.argv = {tool, "--seed", std::to_string(seed), "--difficulty", difficulty, folder};
         // Read before the tool starts; the packs are made one after another, so the difference
         // taken after the run belongs to this pack.
         const double cpu_before = children_cpu_seconds();
         const harness::steady_clock::time_point started = harness::steady_clock::now();
         const harness::run_result run = harness::run_program(options, 120.0);
         wall.push_back(harness::seconds_between(started, harness::steady_clock::now()));
         cpu.push_back(children_cpu_seconds() - cpu_before);
         std::smatch found;
         // The attempt number is read from the tool's output, so a run that succeeds without
         // printing it counts as failed too. The exception ends the whole benchmark, but rows of
         // difficulties already finished stay in the report.
         if (!run.status.ok() || !std::regex_search(run.out, found, attempt))
            throw std::runtime_error(std::string("steadyhand-levels --difficulty ") + difficulty +
                                     " failed: " + run.status.describe() + "\n" + run.out);
         // Counts packs by the attempt that succeeded; a new key starts at 0. Attempts 1, 1, 2
         // become "2 pack(s) at attempt 1; 1 pack(s) at attempt 2;", in rising order because the
         // map is sorted.
         ++attempts[std::stoi(found[1])];
      }
      // Only the median CPU time decides the verdict. The elapsed times are shown beside it, as
      // they also grow when other programs keep the machine busy.
      out.rows.push_back({std::string("Level pack, generated and checked (") + difficulty + ")",
                          format("median %.2f s, slowest %.2f s (CPU median %.2f s)", median(wall),
                                 *std::max_element(wall.begin(), wall.end()), median(cpu)),
                          format("CPU <= %.2f s", cpu_seconds_goal),
                          median(cpu) <= cpu_seconds_goal ? verdict::met : verdict::missed});
      std::string spread;
      for (const auto &[count, packs] : attempts)
         spread += format(" %d pack(s) at attempt %d;", packs, count);
      out.notes.push_back(format("level packs, %s, seeds 1-%d:", difficulty, seeds_per_difficulty) +
                          spread);
   }
   std::filesystem::remove_all(scratch);
}

}  // namespace bench
