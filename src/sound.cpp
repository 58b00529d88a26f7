// The sound drivers, installed once and asked for again only after a sound server went away, the
// cues with the mixer's volumes and each sample's loudness, balance and speed as named values, and
// the probe that tells a stalled mixer: a missing sound file or sound device leaves the game
// silent, never stopped.
#include "sound.h"

#include <alsa/asoundlib.h>
#include <allegro.h>

#include <cstring>

#include "assets.h"
#include "input_queue.h"

namespace {

// The mixer's volumes, 0..255, for each part of the game: they hold for samples and the software
// synth alike, which plays its music through the digital mixer.
struct mixer_volumes {
   int digital;
   int music;
};
const mixer_volumes level_mixer = {255, 155};
// No sample may sound on the game-over screen; the digital volume stays up for the synth.
const mixer_volumes game_over_mixer = {255, 70};
const mixer_volumes last_screen_mixer = {200, 0};

// How loud, where and how fast each sample plays, on top of the mixer's volume.
struct sample_cue {
   int volume;  // 0..255
   int pan;     // 0 left, 128 the middle, 255 right
   int speed;   // 1000 plays a sample as it was recorded
};
// Twice as fast as recorded: a bright jingle from a short file. It plays in the level's mixer:
// setting the volumes again would bring back the notes of the music it has just stopped, which
// the synth is still fading out.
const sample_cue jingle_cue = {255, 128, 2000};
const sample_cue scream_cue = {200, 128, 1000};
const sample_cue probe_cue = {0, 128, 1000};

// The probe that tells a stalled mixer: a second of silence at this rate.
const int probe_rate = 11025;
// A key already waiting may come before the mixer's first pass.
const auto probe_settles = std::chrono::milliseconds(500);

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

void set_mixer(const mixer_volumes &mixer)
{
   set_volume(mixer.digital, mixer.music);
}

int play_cue_sample(SAMPLE *sample, const sample_cue &cue)
{
   return sample ? play_sample(sample, cue.volume, cue.pan, cue.speed, FALSE) : -1;
}

// A second of silence, for telling whether the mixer still moves where no sample may sound.
SAMPLE *silent_probe()
{
   SAMPLE *hush = create_sample(8, FALSE, probe_rate, probe_rate);
   if (hush)
      std::memset(hush->data, 0x80, probe_rate);
   return hush;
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
   set_mixer(level_mixer);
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
   const int voice = play_cue_sample(jingle, jingle_cue);
   // The pause is part of the pacing between levels, so it lasts its second even in silence.
   wait_for_time(1000);
   const bool stalled = !stop_requested() && output_stalled(voice);
   if (jingle)
      destroy_sample(jingle);
   if (stalled)
      remove_sound();
}

playing_cue play_cue(screen_cue which)
{
   playing_cue playing = {which, nullptr, nullptr, -1, {}};
   if (which == screen_cue::game_over) {
      set_mixer(game_over_mixer);
      playing.music = read_music(game_over_music_file);
      play_midi(playing.music, FALSE);
      playing.sample = silent_probe();
      playing.voice = play_cue_sample(playing.sample, probe_cue);
   } else {
      set_mixer(last_screen_mixer);
      playing.sample = read_sound(scream_file);
      playing.voice = play_cue_sample(playing.sample, scream_cue);
   }
   playing.started = std::chrono::steady_clock::now();
   return playing;
}

void end_cue(playing_cue &cue)
{
   stop_midi();
   // Only the game-over screen's silent probe tells a stalled mixer, once it has had its pass.
   const bool stalled = cue.which == screen_cue::game_over &&
                        std::chrono::steady_clock::now() - cue.started >= probe_settles &&
                        output_stalled(cue.voice);
   if (cue.sample)
      destroy_sample(cue.sample);
   if (cue.music)
      destroy_midi(cue.music);
   cue = {cue.which, nullptr, nullptr, -1, cue.started};
   if (stalled)
      remove_sound();
}
