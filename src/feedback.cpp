// Sound cues, the COMPLETED banner, the game-over screen and the scary screen. Sound is installed
// once, when the menu is first seen, and asked for again only after a sound server went away; a
// missing sound file or sound device leaves the game silent, never stopped.
#include "feedback.h"

#include <alsa/asoundlib.h>
#include <allegro.h>

#include <chrono>
#include <cstring>

#include "assets.h"
#include "input_queue.h"
#include "x11_port.h"

namespace {

// ALSA writes each failure of the drivers tried on the way to standard error, nine lines a time
// where there is no sound device and some even where there is one; the game plays on in
// silence, which needs no words. Only ALSA's own reports are left out: standard error stays the
// game's, for the line that says the display went away.
void say_nothing(const char *, int, const char *, int, const char *, ...) {}

bool install(int digital, int music)
{
   return install_sound(digital, music, nullptr) == 0;
}

// The software synth is named, for it is what the game ships its instruments for: left to
// choose, the library takes ALSA's raw MIDI port first where one opens, and its output there
// stops after a few bytes; and its choosing points the music player at each driver it tries,
// which has aborted the game when a tune was playing. Where the synth cannot have its voices or
// its instruments, the samples still sound. While sound is installed, the library answers at
// once and tries nothing. False, with sound not installed, where no sound device takes output:
// the library's own choice there is silence, which would stay installed for good.
bool install_drivers()
{
   if (install(DIGI_AUTODETECT, MIDI_DIGMID))
      return true;
   if (!install(DIGI_AUTODETECT, MIDI_NONE))
      return false;
   if (digi_driver->id != DIGI_NONE)
      return true;
   remove_sound();
   return false;
}

// A sound server that goes away takes no more of the library's output, and its mixer then stops
// for good: a voice it was given stays on its first sample. Such sound is let go of where no tune
// plays, so that the next start of the menu or a level can ask for it again.
bool output_stalled(int voice)
{
   return voice >= 0 && voice_get_position(voice) == 0;
}

void draw_notice(BITMAP *target, const char *text, int top)
{
   textout_centre_ex(target, font, text, window_width / 2, top, screen_colour(notice_ink),
                     screen_colour(notice_paper));
}

}  // namespace

void install_game_sound()
{
   snd_lib_error_set_handler(say_nothing);
   if (!install_drivers())
      install(DIGI_NONE, MIDI_NONE);
}

void start_sound(MIDI **level_music)
{
   // Sound let go of after its server went away is asked for again here, where no tune plays.
   const bool synth_was_there = midi_driver->id == MIDI_DIGMID;
   if (midi_pos < 0)
      install_drivers();
   const bool synth_back = !synth_was_there && midi_driver->id == MIDI_DIGMID;
   set_volume(255, 155);
   // Left to load its instruments on demand, the software synth opens its instrument file again
   // for every tune started and never closes it; loaded here, they stay loaded as long as the
   // synth is installed.
   if (!*level_music) {
      *level_music = read_music(level_music_file);
      if (*level_music)
         load_midi_patches();
   } else if (synth_back) {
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
   stop_midi();
   SAMPLE *jingle = read_sound(jingle_file);
   const int voice = jingle ? play_sample(jingle, 255, 128, 2000, FALSE) : -1;
   // The pause is part of the pacing between levels, so it lasts its second even in silence.
   rest_unless_stopped(1000);
   const bool stalled = !stop_requested() && output_stalled(voice);
   if (jingle)
      destroy_sample(jingle);
   if (stalled)
      remove_sound();
}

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

   // No sample may sound on this screen; but the software synth plays its music through the
   // digital mixer, so the digital volume stays up and no sample is started above 0.
   set_volume(255, 70);
   MIDI *music = read_music(game_over_music_file);
   play_midi(music, FALSE);
   // A second of silence, for telling whether the mixer still moves.
   SAMPLE *hush = create_sample(8, FALSE, 11025, 11025);
   if (hush)
      std::memset(hush->data, 0x80, 11025);
   const int voice = hush ? play_sample(hush, 0, 128, 1000, FALSE) : -1;
   const auto shown = std::chrono::steady_clock::now();

   wait_for_key();

   stop_midi();
   // A key already waiting may come before the mixer's first pass.
   const bool stalled =
      std::chrono::steady_clock::now() - shown >= std::chrono::milliseconds(500) &&
      output_stalled(voice);
   if (hush)
      destroy_sample(hush);
   if (music)
      destroy_midi(music);
   if (stalled)
      remove_sound();
   destroy_bitmap(picture);
}

void scary()
{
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

   rest_unless_stopped(5000);
   draw_notice(screen, contact_line, contact_row);
   wait_for_key();

   if (scream)
      destroy_sample(scream);
   if (picture)
      destroy_bitmap(picture);
}
