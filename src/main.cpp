// Steady Hand: start-up, the game's flow from the menu to the end, and the way out.
#include <allegro.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>

#include <cerrno>
#include <cstddef>
#include <iterator>

#include "assets.h"
#include "input_queue.h"
#include "levels.h"
#include "menus.h"
#include "start_up.h"
#include "x11_port.h"

namespace {

// A launcher may start the game with a standard descriptor closed; the next file opened, the X
// connection among them, would then take its number, and the sound library's messages would be
// written into the display connection.
void keep_standard_descriptors_open()
{
   for (int descriptor = 0; descriptor <= 2; ++descriptor) {
      if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
         open("/dev/null", O_RDWR);
   }
}

// Every screen change makes or loads a whole-window picture of about 2 MiB and releases the one
// before. Left to itself the C library gives such blocks back to the system when they are
// released and maps them afresh, zeroed page by page, for the next: a millisecond and more between
// the hand's act and the screen's answer. Kept in the heap, the next picture reuses the pages;
// a few screens' worth of released memory is all the heap ever keeps.
const int kept_heap_bytes = 16 * 1024 * 1024;

void keep_released_pictures()
{
   mallopt(M_MMAP_THRESHOLD, kept_heap_bytes);
   mallopt(M_TRIM_THRESHOLD, kept_heap_bytes);
}

// What a desktop sends to end a program: logging out (SIGTERM), a terminal's Ctrl+C (SIGINT) and
// a terminal closed (SIGHUP).
const int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};

// Only sets a flag and wakes the waiting screen: the library's own handler shuts the library down
// inside the handler, which it cannot do while any thread holds its X lock, and then aborts.
void stop_on_signal(int signal_number)
{
   request_stop(signal_number);
}

// Called once the library has started, over the handlers it sets. A signal the game was started
// ignoring (a script's background job ignores SIGINT) stays ignored.
void take_stop_signals(const bool (&ignored)[std::size(stop_signals)])
{
   for (std::size_t i = 0; i < std::size(stop_signals); ++i) {
      struct sigaction action = {};
      action.sa_handler = ignored[i] ? SIG_IGN : stop_on_signal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(stop_signals[i], &action, nullptr);
   }
}

// Once the game has come out of its screens and the library has shut down, the signal that
// stopped it ends the process as its default would, so a shell or a launcher sees why it ended.
void end_as_signalled(int signal_number)
{
   allegro_exit();
   signal(signal_number, SIG_DFL);
   raise(signal_number);
}

}  // namespace

int main()
{
   keep_standard_descriptors_open();
   keep_released_pictures();
   end_on_lost_display();
   // Checked before the window opens, so a player started from the wrong folder is told at once.
   if (!pictures_present())
      return 1;

   bool ignored[std::size(stop_signals)];
   for (std::size_t i = 0; i < std::size(stop_signals); ++i) {
      struct sigaction inherited = {};
      sigaction(stop_signals[i], nullptr, &inherited);
      ignored[i] = inherited.sa_handler == SIG_IGN;
   }
   if (start_library() != 0)
      return 1;
   take_stop_signals(ignored);
   if (open_window() != 0)
      return 1;

   MIDI *level_music = nullptr;
   if (main_menu(&level_music) == button_action::play)
      play_game(&level_music);
   stop_input_queue();
   if (level_music)
      destroy_midi(level_music);
   if (const int signal_number = stop_requested())
      end_as_signalled(signal_number);
   return 0;
}
END_OF_MAIN()
