// The sound half of the asset generator: writes the level music, the game-over phrase, the
// level-complete jingle and the scary scream under <game dir>/SOUND/.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "asset_files.h"
#include "layout.h"
#include "midi_file.h"
#include "sounds.h"

namespace {

// 16-bit PCM mono WAV, the kind Allegro's load_wav reads.
bool write_wav(const std::string &path, const wave &sound)
{
   // Zeroed first, because libsndfile reads the rate, channels and format from this struct when it
   // opens a file for writing.
   SF_INFO info = {};
   info.samplerate = sound.rate;
   info.channels = 1;
   info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
   SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
   if (!file) {
      // No handle exists after a failed open, so the null argument asks libsndfile for its last
      // open error.
      std::fprintf(stderr, "steadyhand-assets: %s\n", sf_strerror(nullptr));
      return false;
   }
   std::vector<short> pcm(sound.samples.size());
   for (std::size_t i = 0; i < pcm.size(); ++i) {
      // Clamping keeps the scaled value within a short: 1.0 gives 32767, -1.2 gives -32767, and
      // 0.5 gives 16383.5, rounded to 16384.
      const double s = std::fmax(-1.0, std::fmin(1.0, static_cast<double>(sound.samples[i])));
      pcm[i] = static_cast<short>(std::lround(s * 32767.0));
   }
   const sf_count_t written = sf_write_short(file, pcm.data(), static_cast<sf_count_t>(pcm.size()));
   // The file is closed even after a short write, and a failed close also counts as failure.
   const bool closed = sf_close(file) == 0;
   return written == static_cast<sf_count_t>(pcm.size()) && closed;
}

}  // namespace

// Returns the number of sounds that could not be written, so 0 means success.
int write_sounds(const std::string &game_dir)
{
   std::error_code error;
   // A failure shows as files not written.
   std::filesystem::create_directories(game_dir + "/SOUND", error);

   // Each lambda composes or synthesizes only when called, so an exception from bad score text is
   // raised inside the loop's try block and the remaining sounds are still attempted.
   const std::pair<const char *, std::function<bool(const std::string &)>> sounds[] = {
      {level_music_file,
       [](const std::string &path) { return midi::write_file(path, compose_level_music()); }},
      {game_over_music_file,
       [](const std::string &path) { return midi::write_file(path, compose_game_over()); }},
      {jingle_file, [](const std::string &path) { return write_wav(path, synthesize_jingle()); }},
      {scream_file, [](const std::string &path) { return write_wav(path, synthesize_scream()); }},
   };
   int failures = 0;
   for (const auto &[name, write] : sounds) {
      const std::string path = game_dir + "/" + name;
      bool written = false;
      try {
         written = write(path);
      } catch (const std::exception &e) {
         std::fprintf(stderr, "steadyhand-assets: %s: %s\n", path.c_str(), e.what());
      }
      // A false return and a caught exception both arrive here, so each failed sound is counted
      // once.
      if (!written) {
         std::fprintf(stderr, "steadyhand-assets: cannot write %s\n", path.c_str());
         ++failures;
      }
   }
   return failures;
}
