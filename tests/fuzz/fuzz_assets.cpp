// Fuzz target: any bytes, saved as a file, read the ways the game reads its pictures and sounds:
// the header checks, then the library's BMP, WAV and MIDI loaders; a tune the checks let
// through is then played to its end by the library's player and software synth.
#include <allegro.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets.h"
#include "silent_sound.h"

namespace {

// The file every input is written to; the name ends in .bmp because the library chooses its
// picture loader by the extension.
std::string &input_path()
{
   static std::string path;
   return path;
}

std::string &input_folder()
{
   static std::string folder;
   return folder;
}

void remove_input()
{
   std::remove(input_path().c_str());
   rmdir(input_folder().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      std::abort();
   // As in the game: pictures converted to the 32-bit screen.
   set_color_depth(32);
   set_color_conversion(COLORCONV_TOTAL);
   if (!install_silent_sound(INSTRUMENTS)) {
      std::fprintf(stderr, "fuzz_assets: no software synth with %s: %s\n", INSTRUMENTS,
                   allegro_error);
      std::abort();
   }
   const char *tmp = std::getenv("TMPDIR");
   std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/steadyhand-fuzz-XXXXXX";
   if (!mkdtemp(folder.data()))
      std::abort();
   input_folder() = folder;
   input_path() = folder + "/input.bmp";
   std::atexit(remove_input);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   std::FILE *file = std::fopen(input_path().c_str(), "wb");
   if (!file)
      std::abort();
   std::fwrite(data, 1, size, file);
   std::fclose(file);

   for (picture_size wanted : {picture_size::sprite, picture_size::full_window}) {
      if (BITMAP *picture = read_picture(input_path().c_str(), wanted))
         destroy_bitmap(picture);
   }
   if (SAMPLE *sound = read_sound(input_path().c_str()))
      destroy_sample(sound);
   if (MIDI *music = read_music(input_path().c_str())) {
      // Every tune has at least its end to play; none played means the player never ran.
      if (play_to_the_end(music) < 1)
         std::abort();
      destroy_midi(music);
   }
   return 0;
}
