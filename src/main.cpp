// Steady Hand: start-up, the game's flow from the menu to the end, and the way out.
#include <X11/Xlib.h>
#include <allegro.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "assets.h"
#include "input_queue.h"
#include "levels.h"
#include "menus.h"
#include "start_up.h"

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

// Xlib's own handler calls exit() from whichever thread found the display gone, often the
// library's input thread, and the exit handlers then pull the library down under the main
// thread. Ending at once, with no handlers, is the only clean way out.
int display_lost(Display *)
{
   const char line[] = "steadyhand: lost the display\n";
   const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
   static_cast<void>(written);
   _exit(1);
}

}  // namespace

int main()
{
   keep_standard_descriptors_open();
   XSetIOErrorHandler(display_lost);
   // Checked before the window opens, so a player started from the wrong folder is told at once.
   if (!pictures_present())
      return 1;

   if (open_game_window() != 0)
      return 1;
   MIDI *level_music = nullptr;
   if (main_menu(&level_music) == menu_choice::play)
      play_game(&level_music);
   stop_input_queue();
   if (level_music)
      destroy_midi(level_music);
   return 0;
}
END_OF_MAIN()
