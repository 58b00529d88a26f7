// The game's one static object: the queue of pointer reports, and the request to stop. The library
// tells of each pointer event only through its mouse_callback hook, which carries no state of the
// caller's, so what the hook fills has to outlive every function; a signal handler is in the same
// place. The hook runs on the library's input thread, and on the game's own thread inside
// position_mouse, at the same time as the other: it stores without a lock, and the screen that
// drains the queue never makes it wait. A signal may land on any thread, the library's included,
// so a request to stop only sets a lock-free flag and wakes the waiting screen.
#include "input_queue.h"

#include <allegro.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>

#ifndef INPUT_QUEUE_CAPACITY
// Over a minute of a 1000 Hz mouse, so only a game stopped for that long ever fills it.
#define INPUT_QUEUE_CAPACITY 65536
#endif

namespace {

constexpr std::uint64_t capacity = INPUT_QUEUE_CAPACITY;

struct slot {
   std::atomic<std::uint64_t> filled;  // the report's number + 1 once it is written
   int position;
   int buttons;
};

// Zero-initialised storage, so nothing of it runs before main.
struct report_queue {
   slot slots[capacity];
   std::atomic<std::uint64_t> numbered;  // reports given a slot so far
   std::atomic<std::uint64_t> taken;     // reports taken or forgotten so far
   std::atomic<std::uint64_t> dropped;
   std::atomic<std::uint32_t> wakes;  // the futex word a waiting screen sleeps on
   std::atomic<int> stop_signal;
};

report_queue queue;

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free);

void wake()
{
   queue.wakes.fetch_add(1, std::memory_order_release);
   syscall(SYS_futex, &queue.wakes, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// The library calls this after it has updated mouse_pos and mouse_b for the event.
void store_report(int)
{
   const int position = mouse_pos;
   const int buttons = mouse_b;
   std::uint64_t number = queue.numbered.load(std::memory_order_relaxed);
   do {
      if (number - queue.taken.load(std::memory_order_acquire) >= capacity) {
         queue.dropped.fetch_add(1, std::memory_order_relaxed);
         wake();
         return;
      }
   } while (!queue.numbered.compare_exchange_weak(number, number + 1, std::memory_order_acq_rel,
                                                  std::memory_order_relaxed));
   slot &s = queue.slots[number % capacity];
   s.position = position;
   s.buttons = buttons;
   s.filled.store(number + 1, std::memory_order_release);
   wake();
}

bool report_waiting()
{
   const std::uint64_t number = queue.taken.load(std::memory_order_relaxed);
   return queue.slots[number % capacity].filled.load(std::memory_order_acquire) == number + 1;
}

}  // namespace

void start_input_queue()
{
   forget_reports();
   mouse_callback = store_report;
}

void stop_input_queue()
{
   mouse_callback = nullptr;
}

bool take_report(pointer_report &report)
{
   const std::uint64_t number = queue.taken.load(std::memory_order_relaxed);
   const slot &s = queue.slots[number % capacity];
   if (s.filled.load(std::memory_order_acquire) != number + 1)
      return false;
   report = {s.position, s.buttons};
   queue.taken.store(number + 1, std::memory_order_release);
   return true;
}

void forget_reports()
{
   queue.taken.store(queue.numbered.load(std::memory_order_acquire), std::memory_order_release);
}

// Sleeps while the futex word still reads `seen`, at most `most_ms`.
void sleep_unless_woken(std::uint32_t seen, int most_ms)
{
   const timespec most = {most_ms / 1000, most_ms % 1000 * 1'000'000L};
   syscall(SYS_futex, &queue.wakes, FUTEX_WAIT_PRIVATE, seen, &most, nullptr, 0);
}

void wait_for_input(int most_ms)
{
   const std::uint32_t seen = queue.wakes.load(std::memory_order_acquire);
   if (report_waiting() || stop_requested())
      return;
   sleep_unless_woken(seen, most_ms);
}

void rest_until_input(int most_ms)
{
   const std::uint32_t seen = queue.wakes.load(std::memory_order_acquire);
   if (stop_requested())
      return;
   sleep_unless_woken(seen, most_ms);
}

void rest_unless_stopped(int ms)
{
   using clock = std::chrono::steady_clock;
   const clock::time_point end = clock::now() + std::chrono::milliseconds(ms);
   for (clock::time_point now = clock::now(); now < end && !stop_requested(); now = clock::now()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
      rest_until_input(static_cast<int>(std::max<long long>(1, left)));
   }
}

void wait_for_key()
{
   while (!keypressed()) {
      if (stop_requested())
         return;
      rest_until_input(input_rest_ms);
   }
   readkey();
}

void wake_for_input()
{
   wake();
}

void request_stop(int signal_number)
{
   int none = 0;
   queue.stop_signal.compare_exchange_strong(none, signal_number);
   wake();
}

int stop_requested()
{
   return queue.stop_signal.load(std::memory_order_acquire);
}

input_counts count_reports()
{
   return {queue.numbered.load(std::memory_order_relaxed),
           queue.dropped.load(std::memory_order_relaxed)};
}
