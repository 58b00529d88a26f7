// Picture files: which exist, whether their headers describe a picture the game can use, and
// loading them.
#include "assets.h"

#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Header sizes, depths and compressions that the library's BMP loader reads.
const uint32_t core_header_size = 12;
const uint32_t info_header_size = 40;
const uint32_t uncompressed = 0;
const uint32_t run_length_8 = 1;
const uint32_t run_length_4 = 2;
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
   case run_length_8:
      return depth == 8;
   case run_length_4:
      return depth == 4;
   case bit_fields:
      return depth == 16 || depth == 32;
   default:
      return false;
   }
}

// Empty when the header describes a picture of the wanted size that the loader can read whole
// from this file; otherwise what is wrong with it.
std::string header_fault(const char *path, picture_size size)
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
      return "not a BMP picture";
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
      return "a BMP header of a kind the game cannot read";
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
   const bool run_length = compression == run_length_8 || compression == run_length_4;
   const int64_t pixel_bytes = run_length ? 1 : row_bytes * height;
   if (pixel_offset < 14 + dib_size || pixel_offset + pixel_bytes > file_size)
      return "is cut short: its pixels do not fit in the file";
   return "";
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
   const std::string fault = header_fault(path, size);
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
