// The game's one static object: the queue of pointer reports, the request to stop, and what a
// waiting screen sleeps on. The library tells of each pointer event only through its
// mouse_callback hook, which carries no state of the caller's, so what the hook fills has to
// outlive every function; a signal handler is in the same place. The hook runs on the library's
// input thread, and on the game's own thread inside position_mouse, at the same time as the
// other: it stores without a lock, and the screen that drains the queue never makes it wait. A
// signal may land on any thread, the library's included, so a request to stop only sets a
// lock-free flag and wakes the waiting screen. A waiting screen sleeps in one poll on a wake
// counter (an eventfd, which a signal handler may write) and on the window system's connection,
// so that input is taken the moment it arrives rather than at the library's next pass.
#include "input_queue.h"

#include <allegro.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>

namespace {

constexpr std::uint64_t capacity = input_queue_capacity;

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
   // Each held one more than the descriptor, so that the zeroed storage means none yet.
   std::atomic<int> wake_fd;        // the eventfd a waiting screen sleeps on
   std::atomic<int> connection_fd;  // the window system's connection, once it is watched
   std::atomic<bool (*)()> take_connection_input;
   std::atomic<int> stop_signal;
};

report_queue queue;

static_assert(std::atomic<int>::is_always_lock_free &&
              std::atomic<bool (*)()>::is_always_lock_free);

// Safe in a signal handler: an atomic load and a write.
void wake()
{
   const int fd = queue.wake_fd.load(std::memory_order_acquire) - 1;
   if (fd < 0)
      return;
   const std::uint64_t one = 1;
   const ssize_t written = write(fd, &one, sizeof one);
   static_cast<void>(written);  // a counter at its ceiling is woken all the same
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
   if (queue.wake_fd.load(std::memory_order_acquire) == 0) {
      const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      queue.wake_fd.store(fd + 1, std::memory_order_release);
   }
   mouse_callback = store_report;
}

void watch_connection(int fd, bool (*take)())
{
   queue.take_connection_input.store(take, std::memory_order_release);
   queue.connection_fd.store(fd + 1, std::memory_order_release);
}

void stop_input_queue()
{
   mouse_callback = nullptr;
   watch_connection(-1, nullptr);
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

// Sleeps at most `most_ms`, until woken or until something arrives on the window system's
// connection, which is then taken at once, on this thread, so the screen sees it as it returns.
// A wake that came before the poll leaves the counter readable, so none is lost; the counter is
// emptied after, and what woke the screen is looked at by its caller.
void sleep_unless_woken(int most_ms)
{
   pollfd watched[2] = {{queue.wake_fd.load(std::memory_order_acquire) - 1, POLLIN, 0},
                        {queue.connection_fd.load(std::memory_order_acquire) - 1, POLLIN, 0}};
   const int count = poll(watched, 2, most_ms);
   if (count <= 0)
      return;
   // A connection that has closed, or that take no longer answers for, is watched no more:
   // left in the poll it would be ready at once on every wait.
   if (watched[1].revents != 0) {
      bool (*take)() = queue.take_connection_input.load(std::memory_order_acquire);
      if ((watched[1].revents & POLLNVAL) || !take || !take())
         watch_connection(-1, nullptr);
   }
   if (watched[0].revents & POLLIN) {
      std::uint64_t wakes = 0;
      const ssize_t got = read(watched[0].fd, &wakes, sizeof wakes);
      static_cast<void>(got);
   }
}

void wait_for_report(int most_ms)
{
   if (report_waiting() || stop_requested())
      return;
   sleep_unless_woken(most_ms);
}

void wait_for_wake(int most_ms)
{
   if (stop_requested())
      return;
   sleep_unless_woken(most_ms);
}

void wait_for_time(int ms)
{
   using clock = std::chrono::steady_clock;
   const clock::time_point end = clock::now() + std::chrono::milliseconds(ms);
   for (clock::time_point now = clock::now(); now < end && !stop_requested(); now = clock::now()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
      wait_for_wake(static_cast<int>(std::max<long long>(1, left)));
   }
}

void wait_for_key()
{
   while (!keypressed()) {
      if (stop_requested())
         return;
      wait_for_wake(input_rest_ms);
   }
   readkey();
}

void wake_waiting_screen()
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
