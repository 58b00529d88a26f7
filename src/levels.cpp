// The level table, the maze run and the play loop.
#include "levels.h"

#include <allegro.h>

#include <cstdio>

#include "assets.h"
#include "feedback.h"
#include "input_queue.h"
#include "path_line.h"
#include "pointer_move.h"
#include "sound.h"
#include "x11_port.h"

namespace {

// The start point as the library packs a position into mouse_pos.
const int start_position = start_point.x << 16 | start_point.y;
// No position the library reports: a column or row never reaches 0xffff.
const int no_position = -1;

// The library keeps the last position it saw over the window, which may be on the path. Out of
// the window's area the pointer has left the path, and the run ends. Under a window laid over
// the game's (a notification, an on-screen display, another program raised over it, the game
// minimised) the pointer is hidden, not gone: the run goes on, and the straight line from the
// last position seen to the next, however the hand moved unseen, is judged as a quick move is.
// Only a window shown where it stood as the run began has an area to leave: a window manager
// moves a minimised window about, and brings it back from afar, under a pointer that never moved.
bool pointer_in_window(screen_point origin)
{
   if (mouse_on_screen())
      return true;
   const window_view view = view_of_window();
   return !view.shown || view.origin.x != origin.x || view.origin.y != origin.y ||
          box_holds(window_area, view.pointer.x, view.pointer.y);
}

// "LEVEL n" goes into the image, so the path test treats it as wall.
void draw_label(BITMAP *image, int counter)
{
   char label[sizeof label_prefix + sizeof "-2147483648"];
   std::snprintf(label, sizeof label, "%s%d", label_prefix, counter + 1);
   textout_ex(image, font, label, label_box.left, label_box.top, screen_colour(label_ink),
              screen_colour(notice_paper));
}

// The pointer is moved before the picture is copied: a compositing window manager (metacity's,
// as GNOME Flashback runs it) that sees the pointer moved right after a whole-window copy keeps
// showing the screen from before the copy. A move that is lost anyway is not made: the library
// would report the start point until the next motion.
void show_level(BITMAP *image, pointer_move move)
{
   sprite_off_for_copy(move);
   if (move != pointer_move::lost)
      place_pointer(start_point.x, start_point.y);
   blit(image, screen, 0, 0, 0, 0, image->w, image->h);
   send_frame_now();
   sprite_back_after_copy(move);
}

// The library moves the real pointer only while it is in the window. A level started with the
// pointer outside (Enter pressed on the game-over screen after leaving the window) waits, shown,
// for the pointer to come in, then moves it to the start point; false when Escape ends the
// wait. The move comes after the copy this time, so the picture is copied again.
bool pointer_brought_in(BITMAP *image, pointer_move move, screen_point origin)
{
   if (pointer_in_window(origin))
      return true;
   while (!pointer_in_window(origin)) {
      if (key[KEY_ESC] || stop_requested())
         return false;
      wait_for_wake(input_rest_ms);
   }
   show_level(image, move);
   return true;
}

bool on_start_pad(BITMAP *image, int path_colour, int position)
{
   const int x = report_x(position);
   const int y = report_y(position);
   return box_holds(start_pad, x, y) && getpixel(image, x, y) == path_colour;
}

// Under sway the level starts where the player's pointer is, and the run begins once the
// player has brought it onto the start pad, the window's pointer shown all along. Answers the
// first position found on the pad, or no_position when Escape ends the wait; the reports after
// it are left for the run.
int pointer_reaches_pad(BITMAP *image, int path_colour, screen_point origin)
{
   forget_reports();
   for (;;) {
      if (key[KEY_ESC] || stop_requested())
         return no_position;
      pointer_report report;
      if (take_report(report)) {
         if (on_start_pad(image, path_colour, report.position))
            return report.position;
         continue;
      }
      // A pointer that stands on the pad from the start makes no report.
      const int position = mouse_pos;
      if (pointer_in_window(origin) && on_start_pad(image, path_colour, position))
         return position;
      wait_for_report(input_rest_ms);
   }
}

// Where the run's first line starts: the start point once the pointer is there, the first
// position on the start pad where the window system takes no move; no_position when Escape
// ends the wait or the start point is off the path.
int line_start(BITMAP *image, int path_colour, pointer_move move, screen_point origin)
{
   if (move == pointer_move::lost)
      return pointer_reaches_pad(image, path_colour, origin);
   if (pointer_brought_in(image, move, origin) &&
       getpixel(image, start_point.x, start_point.y) == path_colour)
      return start_position;
   return no_position;
}

// The next position to judge: the oldest report, or, with none waiting, the library's latest
// position where it differs from `last`, so that reports a full queue had to drop are not lost
// but joined into one line. False when the run has seen every move.
bool next_position(int last, int &position)
{
   pointer_report report;
   if (take_report(report)) {
      position = report.position;
      return true;
   }
   position = mouse_pos;
   return position != last;
}

// Every position the library reports is judged, in order, however long this thread was kept
// from running, and every pixel on the line from the one before is tested: a quick hand moves
// tens of pixels in one report, and a fast mouse reports many times between two of the
// library's reads, so neither a flick over a wall nor a path followed around a tight bend is
// judged by a chord it never made. True when the pointer reached the finish band along the path.
bool pointer_kept_on_path(BITMAP *image, int path_colour, int last, screen_point origin,
                          pointer_move move)
{
   int drawn = last;
   for (;;) {
      // Escape before each position, so an Escape pressed with a move into the finish band
      // ends the try.
      if (key[KEY_ESC] || stop_requested())
         return false;
      int position;
      if (!next_position(last, position)) {
         // Hidden under another window, the pointer may leave the window's area unseen: each
         // rest ends in time to ask again.
         if (!pointer_in_window(origin))
            return false;
         // Every position that came is judged: the sprite goes to the last of them now.
         if (drawn != last) {
            sprite_to_pointer(move);
            drawn = last;
         }
         wait_for_report(input_rest_ms);
         continue;
      }
      if (position == last)
         continue;
      // The start point is where the game put the pointer: reported after other positions, it
      // is the window system taking that move late, and the positions before it came from
      // before the move. A line never joins the two, and a return to the start gains nothing.
      if (position == start_position) {
         last = position;
         continue;
      }
      const move_outcome outcome = follow_move(image, path_colour, report_x(last), report_y(last),
                                               report_x(position), report_y(position), finish_row);
      if (outcome != move_outcome::on_path)
         return outcome == move_outcome::finished;
      last = position;
   }
}

}  // namespace

bool run_level(int counter, pointer_move move)
{
   const level_entry &row = levels[counter];
   BITMAP *image = load_picture(row.image_file, picture_size::full_window);
   draw_label(image, counter);
   pointer_for_run(move);
   show_level(image, move);
   const int path_colour = getpixel(image, row.reference.x, row.reference.y);
   const screen_point origin = view_of_window().origin;
   const int start = line_start(image, path_colour, move, origin);
   const bool finished =
      start != no_position && pointer_kept_on_path(image, path_colour, start, origin, move);
   pointer_after_run(move);
   destroy_bitmap(image);
   return finished;
}

void play_game(MIDI **level_music)
{
   stop_sound();
   int counter = 0;
   BITMAP *pointer_sprite = load_picture(pointer_picture, picture_size::sprite);
   set_mouse_sprite(pointer_sprite);
   // The library's own arrow points from a pixel inside its outline; the sprite's tip is its
   // top-left pixel, and the tip must be where the path is tested.
   set_mouse_sprite_focus(0, 0);
   show_window_pointer();

   // The desktop cannot change while the game runs.
   const pointer_move move = how_pointer_moves();
   bool game_won = false;
   while (!game_won && !key[KEY_ESC] && !stop_requested()) {
      // A failure sends play one level back; the first pass leaves level 1 as it is.
      if (counter > 0)
         --counter;
      bool level_failed = false;
      while (!level_failed && !game_won && !stop_requested()) {
         start_sound(level_music);
         if (!run_level(counter, move)) {
            if (stop_requested())
               break;
            gameover();
            level_failed = true;
         } else if (counter < level_count - 1) {
            completed(levels[counter].banner_red);
            ++counter;
            stop_sound();
            completed_sound();
         } else {
            stop_sound();
            scary();
            game_won = true;
         }
      }
   }

   // The library must stop using the sprite before it is released.
   set_mouse_sprite(nullptr);
   show_window_pointer();
   destroy_bitmap(pointer_sprite);
}
