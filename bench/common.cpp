// Statistics, memory readings, fixture pictures and game folders for the benchmarks.
#include "common.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace bench {

std::string format(const char *pattern, ...)
{
   // Text beyond 511 characters is cut off, as vsnprintf never writes past the buffer and still
   // ends it with a null.
   char text[512];
   va_list arguments;
   va_start(arguments, pattern);
   std::vsnprintf(text, sizeof text, pattern, arguments);
   va_end(arguments);
   return text;
}

double median(std::vector<double> values)
{
   if (values.empty())
      return 0;
   std::sort(values.begin(), values.end());
   // For an even count this is the upper of the two middle values: 1, 2, 4, 9 gives index 2, and
   // the result is (2 + 4) / 2 = 3.
   const size_t middle = values.size() / 2;
   return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double percentile(std::vector<double> values, double share)
{
   if (values.empty())
      return 0;
   std::sort(values.begin(), values.end());
   // The rank counts from 1: with five values a share of 0.5 gives 2.5, rounded up to 3, so the
   // third smallest is returned. A share of 0 gives rank 0, which the next line lifts to 1 to keep
   // the index in range. The share must not exceed 1.
   const double rank = std::ceil(share * static_cast<double>(values.size()));
   return values[static_cast<size_t>(std::max(rank, 1.0)) - 1];
}

double slope(const std::vector<double> &xs, const std::vector<double> &ys)
{
   // Both loops run to the length of xs, so ys must be at least as long.
   const double n = static_cast<double>(xs.size());
   double mean_x = 0, mean_y = 0;
   for (size_t i = 0; i < xs.size(); ++i) {
      mean_x += xs[i] / n;
      mean_y += ys[i] / n;
   }
   double covariance = 0, variance = 0;
   for (size_t i = 0; i < xs.size(); ++i) {
      covariance += (xs[i] - mean_x) * (ys[i] - mean_y);
      variance += (xs[i] - mean_x) * (xs[i] - mean_x);
   }
   // The variance is zero when xs is empty or its values are all equal; the test avoids dividing
   // by it.
   return variance > 0 ? covariance / variance : 0;
}

memory_reading read_memory(pid_t pid)
{
   std::ifstream status("/proc/" + std::to_string(pid) + "/status");
   memory_reading reading;
   for (std::string line; std::getline(status, line);) {
      long *field = line.rfind("VmRSS:", 0) == 0   ? &reading.resident_kib
                    : line.rfind("VmHWM:", 0) == 0 ? &reading.peak_kib
                                                   : nullptr;
      // Both labels are six characters long; stol skips the blanks before the number and stops at
      // the unit after it.
      if (field)
         *field = std::stol(line.substr(6));
   }
   // When the status file cannot be opened the loop reads nothing, and the zero left here is what
   // tells of it.
   if (reading.resident_kib == 0)
      throw std::runtime_error("no memory figures for process " + std::to_string(pid));
   return reading;
}

std::string built_game()
{
   return GAME_DIR;
}

harness::game_process::game_options bare_program(const std::string &name,
                                                 const std::vector<std::string> &args)
{
   harness::game_process::game_options options;
   options.executable = std::string(BENCH_BINARY_DIR "/") + name;
   options.working_dir = BENCH_BINARY_DIR;
   options.args = args;
   return options;
}

void wait_for_window(harness::x_client &x, harness::game_process &program, double timeout_s)
{
   const bool found =
      harness::wait_until([&] { return x.find_window() || !program.running(); }, timeout_s, 0.002);
   // The wait also succeeds when the program ends, so whether it still runs has to be asked again.
   if (!found || !program.running())
      throw std::runtime_error(program.running() ? "no window of the game's size appeared"
                                                 : "the program ended before its window showed: " +
                                                      program.stderr_text());
}

bool start_level_one(harness::game_driver &game)
{
   harness::x_client &x = game.x();
   const harness::driver_pace &pace = game.pace();
   return game.wait_for_menu() && game.click(button_action::play) &&
          x.wait_for_pointer(start_point.x, start_point.y, pace.screen_s) &&
          x.wait_for_pointer_still(pace.still_s, pace.screen_s);
}

}  // namespace bench
