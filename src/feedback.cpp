// The COMPLETED banner, the game-over screen and the scary screen, each with its sound cue.
#include "feedback.h"

#include <allegro.h>

#include "assets.h"
#include "input_queue.h"
#include "sound.h"
#include "x11_port.h"

namespace {

void draw_notice(BITMAP *target, const char *text, int top)
{
   textout_centre_ex(target, font, text, window_width / 2, top, screen_colour(notice_ink),
                     screen_colour(notice_paper));
}

}  // namespace

void completed(int red)
{
   textout_centre_ex(screen, font, banner_text, window_width / 2, banner_row,
                     screen_colour(static_cast<unsigned>(red) << 16 | banner_green_blue),
                     screen_colour(banner_paper));
}

void gameover()
{
   // The screen first: reading the tune takes some milliseconds, and the try is over now.
   BITMAP *picture = create_bitmap(window_width, window_height);
   clear_to_color(picture, makecol(0, 0, 0));
   draw_notice(picture, game_over_text, game_over_row);
   draw_notice(picture, try_again_text, try_again_row);
   blit(picture, screen, 0, 0, 0, 0, window_width, window_height);
   send_frame_now();

   playing_cue music = play_cue(screen_cue::game_over);
   wait_for_key();
   end_cue(music);
   destroy_bitmap(picture);
}

void scary()
{
   // This is the last screen of the game: a picture that went bad since start-up is not worth
   // ending the game over, so the screen goes on in black.
   BITMAP *picture = read_picture(scary_picture, picture_size::full_window);
   if (picture)
      blit(picture, screen, 0, 0, 0, 0, window_width, window_height);
   else
      clear_to_color(screen, makecol(0, 0, 0));
   playing_cue scream = play_cue(screen_cue::scream);

   wait_for_time(5000);
   draw_notice(screen, contact_line, contact_row);
   wait_for_key();

   end_cue(scream);
   if (picture)
      destroy_bitmap(picture);
}
