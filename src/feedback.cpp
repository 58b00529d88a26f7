// Sound cues, the COMPLETED banner, the game-over screen and the scary screen. Sound is installed
// by the first cue that needs it; a missing sound file or sound device leaves the game silent,
// never stopped.
#include "feedback.h"

#include <allegro.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "assets.h"

namespace {

// Asked again by every cue, so a sound device that appears later is still used; once installed,
// asking again changes nothing. The drivers tried on the way print their failures, nine lines a
// time where there is no sound device and some even where there is one; the game plays on in
// silence, which needs no words, so they go nowhere.
void request_sound()
{
   std::fflush(stderr);
   const int saved_errors = dup(STDERR_FILENO);
   const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
   const bool silenced = saved_errors >= 0 && nowhere >= 0 && dup2(nowhere, STDERR_FILENO) >= 0;
   install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr);
   if (silenced)
      dup2(saved_errors, STDERR_FILENO);
   if (nowhere >= 0)
      close(nowhere);
   if (saved_errors >= 0)
      close(saved_errors);
}

void draw_notice(BITMAP *target, const char *text, int top)
{
   textout_centre_ex(target, font, text, window_width / 2, top, screen_colour(notice_ink),
                     screen_colour(notice_paper));
}

}  // namespace

void start_sound(MIDI **level_music)
{
   request_sound();
   set_volume(255, 155);
   if (!*level_music) {
      *level_music = read_music(level_music_file);
      // Left to load its instruments on demand, the software synth opens its instrument file
      // again for every tune started and never closes it; loaded once here, they stay loaded.
      if (*level_music)
         load_midi_patches();
   }
   // Without the music this stops whatever played, which is what a failed load should do.
   play_midi(*level_music, FALSE);
}

void stop_sound()
{
   stop_midi();
}

void completed_sound()
{
   request_sound();
   stop_midi();
   SAMPLE *jingle = read_sound(jingle_file);
   if (jingle)
      play_sample(jingle, 255, 128, 2000, FALSE);
   // The pause is part of the pacing between levels, so it lasts its second even in silence.
   rest(1000);
   if (jingle)
      destroy_sample(jingle);
}

void completed(int red)
{
   textout_centre_ex(screen, font, "COMPLETED", window_width / 2, banner_row,
                     screen_colour(static_cast<unsigned>(red) << 16 | banner_green_blue),
                     screen_colour(banner_paper));
}

void gameover()
{
   request_sound();
   // No sample may sound on this screen, hence the digital volume of 0; but the software synth
   // plays its music through the digital mixer, which at 0 would silence the music too.
   set_volume(midi_driver->id == MIDI_DIGMID ? 255 : 0, 70);
   MIDI *music = read_music(game_over_music_file);
   play_midi(music, FALSE);

   BITMAP *picture = create_bitmap(window_width, window_height);
   clear_to_color(picture, makecol(0, 0, 0));
   draw_notice(picture, "GAME OVER", game_over_row);
   draw_notice(picture, "try again: ENTER", try_again_row);
   blit(picture, screen, 0, 0, 0, 0, window_width, window_height);

   readkey();

   stop_midi();
   if (music)
      destroy_midi(music);
   destroy_bitmap(picture);
}

void scary()
{
   request_sound();
   set_volume(200, 0);
   // This is the last screen of the game: a picture that went bad since start-up is not worth
   // ending the game over, so the screen goes on in black.
   BITMAP *picture = read_picture(scary_picture, picture_size::full_window);
   if (picture)
      blit(picture, screen, 0, 0, 0, 0, window_width, window_height);
   else
      clear_to_color(screen, makecol(0, 0, 0));
   SAMPLE *scream = read_sound(scream_file);
   if (scream)
      play_sample(scream, 200, 128, 1000, FALSE);

   rest(5000);
   draw_notice(screen, contact_line, contact_row);
   readkey();

   if (scream)
      destroy_sample(scream);
   if (picture)
      destroy_bitmap(picture);
}
