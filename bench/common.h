// What the benchmarks share: the table they fill, small statistics, memory readings, fixture
// colours, and starting the game or a bare program.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"

namespace bench {

enum class verdict { met, missed, reported };

struct row {
   std::string benchmark;
   std::string figure;
   std::string goal;
   verdict result = verdict::reported;
};

struct report {
   std::vector<row> rows;
   std::vector<std::string> notes;  // printed under the table
};

std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

double median(std::vector<double> values);
// The value that a share `share` of the values are at or below (nearest rank).
double percentile(std::vector<double> values, double share);
// Least-squares slope of ys over xs.
double slope(const std::vector<double> &xs, const std::vector<double> &ys);

struct memory_reading {
   long resident_kib = 0;  // VmRSS
   long peak_kib = 0;      // VmHWM
};
memory_reading read_memory(pid_t pid);

const uint32_t path_green = 0x0AC80A;
const uint32_t wall_grey = 0x404040;

using harness::game_in;
// A bare program of bench/ with its arguments.
harness::game_process::game_options bare_program(const std::string &name,
                                                 const std::vector<std::string> &args);

// The built game's folder.
std::string built_game();

// Waits for the window of a program just started, failing if the program ends first.
void wait_for_window(harness::x_client &x, harness::game_process &program, double timeout_s);

// From the game's menu into level 1 at the driver's pace: true once the game has put the pointer
// on the level's start and it rests there.
bool start_level_one(harness::game_driver &game);

}  // namespace bench
