// The BMP builder: headers as the format lays them out, pixels as the caller gives them.
#include "bmp_file.h"

namespace harness {

// Builds BMP files as byte strings. put_le encodes the header numbers, bmp_file sets the headers
// before the palette and pixels it is given, and bmp_24bit makes such pixels from a colour
// function.
void put_le(std::string &bytes, uint32_t value, int count)
{
   for (int i = 0; i < count; ++i)
      bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string bmp_file(const bmp_shape &shape, const std::string &palette, const std::string &pixels)
{
   const bool core = shape.header_size == 12;
   std::string header;
   put_le(header, shape.header_size, 4);
   put_le(header, shape.width, core ? 2 : 4);
   put_le(header, shape.height, core ? 2 : 4);
   put_le(header, 1, 2);
   put_le(header, shape.depth, 2);
   if (!core) {
      put_le(header, shape.compression, 4);
      put_le(header, pixels.size(), 4);
      put_le(header, 2835, 4);  // 72 dots an inch
      put_le(header, 2835, 4);
      put_le(header, 0, 4);
      put_le(header, 0, 4);
      // The fields so far take 40 bytes; a header of 108 or 124 gets zeros for the rest.
      header.resize(shape.header_size, '\0');
   }
   // The file header takes 14 bytes: BM and three fields of 4. With a 40-byte header and no
   // palette, the pixels start at byte 54.
   const uint32_t offset = 14 + header.size() + palette.size();
   std::string file = "BM";
   put_le(file, offset + pixels.size(), 4);
   put_le(file, 0, 4);
   put_le(file, offset, 4);
   return file + header + palette + pixels;
}

std::string bmp_24bit(int width, int height, const std::function<uint32_t(int, int)> &colour)
{
   // A row is rounded up to a multiple of four bytes: width 3 needs 9 and takes 12, width 4 fills
   // its 12.
   const int row_bytes = (width * 3 + 3) / 4 * 4;
   std::string pixels;
   pixels.reserve(static_cast<size_t>(row_bytes) * height);
   for (int y = height - 1; y >= 0; --y) {
      for (int x = 0; x < width; ++x)
         put_le(pixels, colour(x, y), 3);
      pixels.append(row_bytes - width * 3, '\0');
   }
   return bmp_file({width, height}, "", pixels);
}

}  // namespace harness
