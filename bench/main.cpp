// The benchmark driver: starts an X server and a sound server of its own, runs the benchmarks
// against the built game and the bare programs, and prints one table with each figure beside
// its goal. The build's figures are measured by bench/run.sh and passed in.
//   steadyhand-bench [--only NAME,...]
//                    [--build-seconds S --build-cpu-seconds S --folder-bytes B --folder-files N]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <sstream>
#include <string>

#include "benchmarks.h"

namespace {

struct benchmark {
   const char *name;
   void (*run)(bench::report &, pid_t x_server);
};

// Fits a benchmark that needs only the report into the table's two-argument signature. The
// function is a template argument, not a captured value, so each instance is a plain function
// whose address the table can hold.
template <void (*run)(bench::report &)>
void without_server(bench::report &out, pid_t)
{
   run(out);
}

// Benchmarks run in this order, whatever order --only gives. The names are matched exactly against
// --only and are repeated by hand in the usage text. The resting benchmark changes this process's
// working directory to the game's folder, so an entry placed after it starts from there.
const benchmark benchmarks[] = {
   {"start-up", without_server<bench::start_up>},
   {"sampling", without_server<bench::pointer_sampling>},
   {"instructions", without_server<bench::instructions_per_pass>},
   {"memory", without_server<bench::memory>},
   {"levels", without_server<bench::level_pack>},
   {"resting", bench::resting},
   {"answers", without_server<bench::answer_times>},
};

[[noreturn]] void usage()
{
   std::fprintf(
      stderr,
      "usage: steadyhand-bench [--only start-up,sampling,instructions,memory,levels,resting,\n"
      "                                answers]\n"
      "                        [--build-seconds S --build-cpu-seconds S --folder-bytes B\n"
      "                         --folder-files N]\n");
   // Status 2 keeps a wrong command line apart from status 1, which main returns when a benchmark
   // threw.
   std::exit(2);
}

void add_build_rows(bench::report &out, double seconds, double cpu_seconds, double bytes,
                    long files)
{
   // Only the elapsed time is held against the goal; the CPU time is shown for information.
   out.rows.push_back({"Build, clean (fresh dir, -j2, all assets)",
                       bench::format("%.1f s (CPU %.1f s)", seconds, cpu_seconds), "<= 90 s",
                       seconds <= 90 ? bench::verdict::met : bench::verdict::missed});
   out.rows.push_back({"Build, ready-to-play folder size",
                       bench::format("%.2f MiB (%ld files)", bytes / 1048576, files), "report",
                       bench::verdict::reported});
}

// The machine's 1-minute load average: the figures are ratios, but a loaded machine still
// blurs them.
std::string load_average()
{
   std::FILE *file = std::fopen("/proc/loadavg", "r");
   double load = 0;
   if (!file)
      return "?";
   // The file's first number is the 1-minute average, so one conversion is enough.
   const int read = std::fscanf(file, "%lf", &load);
   std::fclose(file);
   return read == 1 ? bench::format("%.2f", load) : "?";
}

void print(const bench::report &out)
{
   // Indexed by the value of bench::verdict, so the order must follow the enum's: met, missed,
   // reported.
   const char *const verdicts[] = {"met", "MISSED", "-"};
   // The starting widths are the lengths of the headings Benchmark, Figure and Goal, so a column
   // never gets narrower than its title. The fourth column is fixed at 6, the length of both
   // Result and MISSED.
   size_t widths[3] = {9, 6, 4};
   for (const bench::row &r : out.rows) {
      widths[0] = std::max(widths[0], r.benchmark.size());
      widths[1] = std::max(widths[1], r.figure.size());
      widths[2] = std::max(widths[2], r.goal.size());
   }
   const auto line = [&](const std::string &a, const std::string &b, const std::string &c,
                         const std::string &d) {
      std::printf("| %-*s | %-*s | %-*s | %-6s |\n", static_cast<int>(widths[0]), a.c_str(),
                  static_cast<int>(widths[1]), b.c_str(), static_cast<int>(widths[2]), c.c_str(),
                  d.c_str());
   };
   std::printf("\n");
   line("Benchmark", "Figure", "Goal", "Result");
   // Two more dashes than the width cover the blank on each side of a cell; the last column's
   // eight are 6 + 2.
   std::printf("|%s|%s|%s|--------|\n", std::string(widths[0] + 2, '-').c_str(),
               std::string(widths[1] + 2, '-').c_str(), std::string(widths[2] + 2, '-').c_str());
   for (const bench::row &r : out.rows)
      line(r.benchmark, r.figure, r.goal, verdicts[static_cast<int>(r.result)]);
   std::printf("\n");
   for (const std::string &note : out.notes)
      std::printf("  %s\n", note.c_str());
   std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
   std::set<std::string> only;
   // The negative value marks --build-seconds as not given. The build rows are added only when it
   // is given; the other three build options alone add nothing to the table.
   double build_seconds = -1, build_cpu_seconds = 0, folder_bytes = 0;
   long folder_files = 0;
   for (int i = 1; i < argc; ++i) {
      const std::string option = argv[i];
      // Every option takes a value, so one standing last without it ends in the usage text.
      if (i + 1 >= argc)
         usage();
      const std::string value = argv[++i];
      if (option == "--only") {
         std::istringstream names(value);
         // For example, "memory,levels" puts two names in the set. A set left empty selects every
         // benchmark.
         for (std::string name; std::getline(names, name, ',');)
            only.insert(name);
      } else if (option == "--build-seconds") {
         build_seconds = std::stod(value);
      } else if (option == "--build-cpu-seconds") {
         build_cpu_seconds = std::stod(value);
      } else if (option == "--folder-bytes") {
         folder_bytes = std::stod(value);
      } else if (option == "--folder-files") {
         folder_files = std::stol(value);
      } else {
         usage();
      }
   }

   bench::report out;
   const std::string load_before = load_average();
   bool all_ran = true;
   {
      // Both servers are shared by all the benchmarks and live only in this block, so they are
      // gone before the closing load average is read and the table printed.
      harness::x_server xvfb;
      harness::sound_server sound;
      for (const benchmark &b : benchmarks) {
         if (!only.empty() && !only.count(b.name))
            continue;
         std::fprintf(stderr, "bench: %s...\n", b.name);
         // An exception ends only the benchmark that threw it: rows it had already added stay, a
         // "did not run" row follows them, and the loop goes on to the next.
         try {
            b.run(out, xvfb.pid());
         } catch (const std::exception &e) {
            all_ran = false;
            out.rows.push_back({b.name, "did not run", "-", bench::verdict::missed});
            out.notes.push_back(std::string(b.name) + ": " + e.what());
         }
      }
   }
   out.notes.push_back("load average (1 min) before the benchmarks: " + load_before + ", after: " +
                       load_average() + bench::format(" (%ld cores)", harness::core_count()));
   if (build_seconds >= 0)
      add_build_rows(out, build_seconds, build_cpu_seconds, folder_bytes, folder_files);
   print(out);
   // A missed goal shows in the table but does not change the exit status; only a benchmark that
   // threw does.
   return all_ran ? 0 : 1;
}
