// The benchmarks, each adding its rows and notes to the report. They need the X server and the
// sound server running, with DISPLAY and the sound variables set for the programs they start.
#pragma once

#include <sys/types.h>

#include <string>

#include "common.h"

namespace bench {

void start_up(report &out);
void pointer_sampling(report &out);
void instructions_per_pass(report &out);
void memory(report &out);
void level_pack(report &out);
void resting(report &out, pid_t x_server);
void answer_times(report &out);

}  // namespace bench
