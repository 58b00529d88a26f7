// Every pointer report the library makes, kept in order until a screen takes it; the screens'
// waits, each named by what ends it; and the request to stop, which every wait must hear.
#pragma once

#include <cstdint>

struct pointer_report {
   int position;  // packed as the library's mouse_pos: column << 16 | row
   int buttons;   // as the library's mouse_b
};

inline int report_x(int position)
{
   return position >> 16;
}

inline int report_y(int position)
{
   return position & 0xffff;
}

// Over a minute of a 1000 Hz mouse, so only a game stopped for that long ever fills the queue.
inline constexpr std::uint64_t input_queue_capacity = 65536;

// The longest a screen rests when nothing wakes it. Every batch of input the library takes (a
// key, a click, the pointer leaving the window) wakes it as a pointer report does, and input is
// taken as it arrives on the window system's connection, so this is only a backstop.
inline constexpr int input_rest_ms = 100;

// Called once the mouse is installed; from then on the library's per-event hook fills the queue.
void start_input_queue();
// Called before the library shuts down.
void stop_input_queue();

// From here on every wait also watches the window system's connection `fd`, and calls `take` on
// the waiting thread as soon as something arrives on it; `take` answers false once the
// connection is no longer the one it reads, and it is watched no more. A negative fd stops it.
void watch_connection(int fd, bool (*take)());

// The oldest report not yet taken; false when none waits.
bool take_report(pointer_report &report);
// Drops every report made so far: they come from before the screen that asks.
void forget_reports();
// Every wait ends at once on a request to stop, and none waits longer than its `most_ms`.
// Until a report waits, or the screen is woken: returns at once for a report left untaken.
void wait_for_report(int most_ms);
// Until the screen is woken (a new report, a key, the window): for the screens that do not take
// the reports, so a report left waiting does not end it.
void wait_for_wake(int most_ms);
// Until `ms` have passed: the library's rest.
void wait_for_time(int ms);
// Until a key is pressed, taken as the library's readkey takes it: the oldest press, waiting
// only when none is buffered.
void wait_for_key();

// Wakes the waiting screen to look again at the keyboard and the window; safe from any thread.
void wake_waiting_screen();

// Asks every screen to end and the game to shut down, as `signal_number` asks; safe in a signal
// handler, from any thread. Every wait ends at once.
void request_stop(int signal_number);
// The signal that asked the game to stop, or 0.
int stop_requested();

// Reports stored, and reports the full queue had to drop, since the game started.
struct input_counts {
   std::uint64_t stored;
   std::uint64_t dropped;
};
input_counts count_reports();
