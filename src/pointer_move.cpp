// How the desktop takes the game's move of the pointer (x11_port tells Xwayland from an X server
// of its own; here, the compositors under it that never take the move), and who draws the
// pointer then.
#include "pointer_move.h"

#include <allegro.h>

#include <cstdlib>

#include "x11_port.h"

pointer_move how_pointer_moves()
{
   if (!on_xwayland())
      return pointer_move::taken;
   // Xwayland turns a move into a pointer lock with the new position as a hint; sway grants
   // such a lock only when its configuration has a seat block, which its stock configuration
   // lacks. sway names its command socket to every program it starts.
   if (std::getenv("SWAYSOCK"))
      return pointer_move::lost;
   return pointer_move::taken_while_hidden;
}

void show_window_pointer()
{
   show_os_cursor(MOUSE_CURSOR_ALLEGRO);
}

// Xwayland turns the move into a lock of the compositor's pointer only while the window's own
// pointer is hidden, and keeps it, giving the game the hand's motion from the start point, only
// as long as it stays hidden: shown again, the lock ends and KWin and sway put their pointer
// back where it was before the move. So for the whole run the window's pointer stays hidden
// and the library draws the sprite itself; nothing copies a picture over it during the run.
void pointer_for_run(pointer_move move)
{
   if (move != pointer_move::taken_while_hidden)
      return;
   show_os_cursor(MOUSE_CURSOR_NONE);
   show_mouse(nullptr);
   disable_hardware_cursor();
}

void pointer_after_run(pointer_move move)
{
   if (move != pointer_move::taken_while_hidden)
      return;
   show_mouse(nullptr);
   show_window_pointer();
}

void sprite_off_for_copy(pointer_move move)
{
   if (move == pointer_move::taken_while_hidden)
      show_mouse(nullptr);
}

void sprite_back_after_copy(pointer_move move)
{
   if (move == pointer_move::taken_while_hidden)
      show_mouse(screen);
}

void sprite_to_pointer(pointer_move move)
{
   if (move != pointer_move::taken_while_hidden)
      return;
   show_mouse(screen);
   send_frame_now();
}
