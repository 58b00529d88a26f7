// Writes the fuzzer's starting inputs: small pictures of every kind the header check lets
// through, small sounds and tunes, and a few crafted headers and tunes the game must refuse.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "layout.h"
#include "tunes.h"

namespace {

using bytes = std::string;

using harness::put_le;

// Palettes have (1 << depth) entries for depths up to 8, then the bit-field masks if any; the
// pixels are whatever `pixels` holds.
bytes bmp(const harness::bmp_shape &shape, const bytes &pixels)
{
   const bool core = shape.header_size == 12;
   bytes palette;
   if (shape.depth <= 8)
      for (int i = 0; i < 1 << shape.depth; ++i)
         put_le(palette, 0x102030u * static_cast<uint32_t>(i), core ? 3 : 4);
   if (shape.compression == 3) {
      const bool sixteen = shape.depth == 16;
      put_le(palette, sixteen ? 0xF800 : 0xFF0000, 4);
      put_le(palette, sixteen ? 0x07E0 : 0x00FF00, 4);
      put_le(palette, sixteen ? 0x001F : 0x0000FF, 4);
   }
   return harness::bmp_file(shape, palette, pixels);
}

// Uncompressed rows of a simple pattern, padded to four bytes.
bytes rows(int width, int height, int depth)
{
   const int row_bytes = (width * depth + 31) / 32 * 4;
   bytes out;
   for (int y = 0; y < height; ++y)
      for (int i = 0; i < row_bytes; ++i)
         out += static_cast<char>(i * 37 + y * 11);
   return out;
}

// Each row: a run, an absolute stretch and a skip right, then end of line; end of picture last.
bytes run_length_rows(int width, int height, bool four_bit)
{
   bytes out;
   for (int y = 0; y < height; ++y) {
      const int run = width / 2;
      out += static_cast<char>(run);
      out += static_cast<char>(four_bit ? 0x12 : 3);
      const int stretch = 4;
      out += '\0';
      out += static_cast<char>(stretch);
      for (int i = 0; i < (four_bit ? stretch / 2 : stretch); ++i)
         out += static_cast<char>(0x21 + i);
      out += std::string("\0\2\1\0", 4);
      out += std::string("\0\0", 2);
   }
   out += std::string("\0\1", 2);
   return out;
}

// Long rows of a full-window picture cost few bytes in run-length form.
bytes full_window_run_length()
{
   bytes out;
   for (int y = 0; y < window_height; ++y) {
      for (int i = 0; i < 4; ++i) {
         out += static_cast<char>(200);
         out += static_cast<char>(y + i);
      }
      out += std::string("\0\0", 2);
   }
   out += std::string("\0\1", 2);
   return out;
}

bytes wav(int channels, int bits, int frames, bool extra_chunk)
{
   bytes format;
   put_le(format, 1, 2);
   put_le(format, channels, 2);
   put_le(format, 11025, 4);
   put_le(format, 11025 * channels * bits / 8, 4);
   put_le(format, channels * bits / 8, 2);
   put_le(format, bits, 2);
   bytes data;
   for (int i = 0; i < frames * channels * bits / 8; ++i)
      data += static_cast<char>(i * 13);
   bytes body = "WAVEfmt ";
   put_le(body, format.size(), 4);
   body += format;
   if (extra_chunk) {
      body += "LIST";
      put_le(body, 4, 4);
      body += "INFO";
   }
   body += "data";
   put_le(body, data.size(), 4);
   body += data;
   bytes file = "RIFF";
   put_le(file, body.size(), 4);
   return file + body;
}

// Inputs that broke the game before its checks; each stays in the corpus so that a check
// loosened later is caught at once.
bytes midi_claiming_track(uint32_t length)
{
   bytes file = tunes::tune(0, 96, {tunes::end_of_track});
   file.replace(18, 4, tunes::big_endian(length, 4));
   return file;
}

bytes wav_claiming_data(uint32_t length)
{
   bytes file = wav(1, 8, 4, false);
   file.replace(40, 4, std::string(4, '\0'));
   for (int i = 0; i < 4; ++i)
      file[40 + i] = static_cast<char>(length >> (8 * i) & 0xFF);
   return file;
}

using seed = tunes::named_tune;

}  // namespace

int main(int argc, char **argv)
{
   if (argc != 2) {
      std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
      return 2;
   }
   std::vector<seed> seeds = {
      {"sprite_1bit.bmp", bmp({13, 5, 1, 0, 40}, rows(13, 5, 1))},
      {"sprite_4bit.bmp", bmp({13, 5, 4, 0, 40}, rows(13, 5, 4))},
      {"sprite_8bit.bmp", bmp({13, 5, 8, 0, 40}, rows(13, 5, 8))},
      {"sprite_24bit.bmp", bmp({13, 5, 24, 0, 40}, rows(13, 5, 24))},
      {"sprite_32bit.bmp", bmp({13, 5, 32, 0, 40}, rows(13, 5, 32))},
      {"sprite_16bit_fields.bmp", bmp({13, 5, 16, 3, 40}, rows(13, 5, 16))},
      {"sprite_32bit_fields.bmp", bmp({13, 5, 32, 3, 40}, rows(13, 5, 32))},
      {"sprite_rle8.bmp", bmp({16, 5, 8, 1, 40}, run_length_rows(16, 5, false))},
      {"sprite_rle4.bmp", bmp({16, 5, 4, 2, 40}, run_length_rows(16, 5, true))},
      {"sprite_core_1bit.bmp", bmp({13, 5, 1, 0, 12}, rows(13, 5, 1))},
      {"sprite_core_4bit.bmp", bmp({13, 5, 4, 0, 12}, rows(13, 5, 4))},
      {"sprite_core_8bit.bmp", bmp({13, 5, 8, 0, 12}, rows(13, 5, 8))},
      {"sprite_core_24bit.bmp", bmp({13, 5, 24, 0, 12}, rows(13, 5, 24))},
      {"window_rle8.bmp", bmp({window_width, window_height, 8, 1, 40}, full_window_run_length())},
      {"window_1bit.bmp", bmp({window_width, window_height, 1, 0, 40}, rows(window_width, window_height, 1))},
      // Crafted: the library's loader reads none of these safely or at all.
      {"crafted_wide_24bit.bmp", bmp({65536, 1, 24, 0, 40}, bytes(6, '\x7F'))},
      {"crafted_window_cut_short.bmp", bmp({window_width, window_height, 24, 0, 40}, bytes(6, '\x7F'))},
      {"crafted_top_down.bmp", bmp({13, -5, 24, 0, 40}, rows(13, 5, 24))},
      {"crafted_v5_header.bmp", bmp({13, 5, 24, 0, 124}, rows(13, 5, 24))},
      // Run-length streams that jump far below the last row before a run: the library's
      // decoder wrote there.
      {"regression_rle8_jump_below_rows.bmp",
       bmp({8, 8, 8, 1, 40}, bytes("\0\2\0\xC8\5\7\0\1", 8))},
      {"regression_rle4_jump_below_rows.bmp",
       bmp({8, 8, 4, 2, 40}, bytes("\0\2\0\xC8\5\x12\0\1", 8))},
      // Lengths the library allocated before reading: 2 GB for a track, all of memory for a
      // track past the end of the file or a chunk length cut short (it reads the missing length
      // as -1) and for sound data.
      {"regression_midi_track_claims_2gb.mid", midi_claiming_track(0x80000010)},
      {"regression_midi_track_past_end.mid",
       [] {
          bytes file = tunes::tune(0, 96, {tunes::events(0)});
          file[11] = 6;
          return file;
       }()},
      {"regression_wav_data_claims_4gb.wav", wav_claiming_data(0xFFFFFFF0)},
      {"regression_wav_data_length_cut_short.wav", wav(1, 8, 0, false).substr(0, 43)},
      // A second chunk of sound data: the library dropped the sample made for the first.
      {"regression_wav_two_data_chunks.wav",
       [] {
          bytes file = wav(1, 8, 4, false);
          file += file.substr(36);
          file.replace(4, 4, std::string(4, '\0'));
          for (int i = 0; i < 4; ++i)
             file[4 + i] = static_cast<char>((file.size() - 8) >> (8 * i) & 0xFF);
          return file;
       }()},
      {"mono_8bit.wav", wav(1, 8, 40, false)},
      {"stereo_16bit.wav", wav(2, 16, 20, true)},
   };
   for (const std::vector<seed> &more : {tunes::well_formed(), tunes::broken()})
      seeds.insert(seeds.end(), more.begin(), more.end());
   for (const seed &s : seeds) {
      const std::string path = std::string(argv[1]) + "/" + s.name;
      std::ofstream out(path, std::ios::binary);
      out << s.content;
      if (!out) {
         std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
         return 1;
      }
   }
   return 0;
}
