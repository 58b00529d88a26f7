// Picture files: which exist, whether their headers describe a picture the game can use, and
// loading them; sound files, loaded only when their chunks fit in the file.
#include "assets.h"

#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

const char *const picture_files[] = {
   "BITMAP/menu.bmp",      "BITMAP/menu_start.bmp", "BITMAP/menu_help.bmp",
   "BITMAP/menu_exit.bmp", "BITMAP/help.bmp",       "BITMAP/menu_back.bmp",
   "BITMAP/cursor.bmp",    "BITMAP/a.bmp",          "BITMAP/b.bmp",
   "BITMAP/c.bmp",         "BITMAP/d.bmp",          "BITMAP/scary.bmp",
};

const char working_directory_hint[] =
   "start the game from the folder that holds its BITMAP and SOUND folders";

const int window_width = 800;
const int window_height = 600;

// Header sizes, depths and compressions that the library's BMP loader reads safely. Its
// run-length decoder (compressions 1 and 2) writes wherever the stream's runs and jumps lead,
// past the picture's rows, so run-length pictures are refused.
const uint32_t core_header_size = 12;
const uint32_t info_header_size = 40;
const uint32_t uncompressed = 0;
const uint32_t bit_fields = 3;

uint32_t little_endian(const unsigned char *bytes, int count)
{
   uint32_t value = 0;
   for (int i = count - 1; i >= 0; --i)
      value = value << 8 | bytes[i];
   return value;
}

bool depth_and_compression_supported(uint32_t depth, uint32_t compression)
{
   switch (compression) {
   case uncompressed:
      return depth == 1 || depth == 4 || depth == 8 || depth == 24 || depth == 32;
   case bit_fields:
      return depth == 16 || depth == 32;
   default:
      return false;
   }
}

}  // namespace

std::string picture_file_fault(const char *path, picture_size size)
{
   std::FILE *file = std::fopen(path, "rb");
   if (!file)
      return "cannot be opened";
   unsigned char header[54] = {};
   const size_t header_read = std::fread(header, 1, sizeof header, file);
   std::fseek(file, 0, SEEK_END);
   const long file_size = std::ftell(file);
   std::fclose(file);

   if (header_read < 14 + core_header_size || header[0] != 'B' || header[1] != 'M')
      return "is not a BMP picture";
   const uint32_t pixel_offset = little_endian(header + 10, 4);
   const uint32_t dib_size = little_endian(header + 14, 4);
   int64_t width = 0;
   int64_t height = 0;
   uint32_t depth = 0;
   uint32_t compression = uncompressed;
   uint32_t colours_used = 0;
   if (dib_size == core_header_size) {
      width = little_endian(header + 18, 2);
      height = little_endian(header + 20, 2);
      depth = little_endian(header + 24, 2);
   } else if (dib_size == info_header_size && header_read >= 14 + info_header_size) {
      width = static_cast<int32_t>(little_endian(header + 18, 4));
      height = static_cast<int32_t>(little_endian(header + 22, 4));
      depth = little_endian(header + 28, 2);
      compression = little_endian(header + 30, 4);
      colours_used = little_endian(header + 46, 4);
   } else {
      return "has a BMP header of a kind the game cannot read";
   }

   const bool full = size == picture_size::full_window;
   if (full && (width != window_width || height != window_height))
      return "is " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, not 800 x 600";
   if (width < 1 || height < 1 || width > window_width || height > window_height)
      return "is " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, not a sprite that fits the 800 x 600 window";
   if (!depth_and_compression_supported(depth, compression))
      return "has " + std::to_string(depth) + " bits per pixel with compression " +
             std::to_string(compression) + ", which the game cannot read";
   if (depth <= 8 && colours_used > (1u << depth))
      return "claims more palette colours than its depth allows";

   const int64_t row_bytes = (width * depth + 31) / 32 * 4;
   const int64_t pixel_bytes = row_bytes * height;
   if (pixel_offset < 14 + dib_size || pixel_offset + pixel_bytes > file_size)
      return "is cut short: its pixels do not fit in the file";
   return "";
}

namespace {

// The whole file, or nothing when it cannot be read.
std::optional<std::string> file_bytes(const char *path)
{
   std::ifstream file(path, std::ios::binary);
   if (!file)
      return std::nullopt;
   std::ostringstream bytes;
   bytes << file.rdbuf();
   return bytes.str();
}

uint32_t big_endian(const std::string &bytes, size_t at)
{
   uint32_t value = 0;
   for (size_t i = at; i < at + 4; ++i)
      value = value << 8 | static_cast<unsigned char>(bytes[i]);
   return value;
}

// The library's WAV and MIDI loaders allocate as much as a chunk's length claims before reading
// it, so a few hostile bytes can ask for gigabytes: every chunk must fit in the file. The walks
// follow the loaders' own: chunk after chunk with no padding, and tracks straight after the
// 14-byte MIDI header whatever length it states.
bool sound_chunks_fit(const std::string &bytes)
{
   if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
      return false;
   size_t at = 12;
   while (bytes.size() - at >= 8) {
      const uint32_t length =
         little_endian(reinterpret_cast<const unsigned char *>(bytes.data()) + at + 4, 4);
      if (length > bytes.size() - at - 8)
         return false;
      at += 8 + length;
   }
   // Fewer than four bytes left are skipped; a chunk name without its whole length is read as a
   // length of all ones.
   return bytes.size() - at < 4;
}

bool music_tracks_fit(const std::string &bytes)
{
   // A tune in a RIFF wrapper starts after the wrapper's own 20 bytes.
   const size_t start = bytes.size() >= 20 && bytes.compare(0, 4, "RIFF") == 0 &&
                              bytes.compare(8, 4, "RMID") == 0
                           ? 20
                           : 0;
   if (bytes.size() < start + 14 || bytes.compare(start, 4, "MThd") != 0)
      return false;
   const unsigned tracks = static_cast<unsigned char>(bytes[start + 10]) << 8 |
                           static_cast<unsigned char>(bytes[start + 11]);
   size_t at = start + 14;
   for (unsigned track = 0; track < tracks; ++track) {
      if (bytes.size() - at < 8 || big_endian(bytes, at + 4) > bytes.size() - at - 8)
         return false;
      at += 8 + big_endian(bytes, at + 4);
   }
   return true;
}

}  // namespace

bool pictures_present()
{
   for (const char *path : picture_files) {
      std::FILE *file = std::fopen(path, "rb");
      if (!file) {
         std::fprintf(stderr, "steadyhand: cannot open %s (%s)\n", path, working_directory_hint);
         return false;
      }
      std::fclose(file);
   }
   return true;
}

BITMAP *read_picture(const char *path, picture_size size)
{
   const std::string fault = picture_file_fault(path, size);
   if (!fault.empty()) {
      std::fprintf(stderr, "steadyhand: cannot load %s: the file %s\n", path, fault.c_str());
      return nullptr;
   }
   BITMAP *picture = load_bitmap(path, nullptr);
   if (!picture)
      std::fprintf(stderr, "steadyhand: cannot load %s: not a readable BMP picture\n", path);
   return picture;
}

BITMAP *load_picture(const char *path, picture_size size)
{
   BITMAP *picture = read_picture(path, size);
   if (!picture)
      std::exit(1);
   return picture;
}

SAMPLE *read_sound(const char *path)
{
   const std::optional<std::string> bytes = file_bytes(path);
   return bytes && sound_chunks_fit(*bytes) ? load_wav(path) : nullptr;
}

MIDI *read_music(const char *path)
{
   const std::optional<std::string> bytes = file_bytes(path);
   return bytes && music_tracks_fit(*bytes) ? load_midi(path) : nullptr;
}
