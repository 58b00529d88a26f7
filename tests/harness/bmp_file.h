// BMP files built byte by byte, for fixtures the library must read and seeds it must refuse.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace harness {

// Appends the `count` low bytes of `value`, least significant first, as BMP headers hold them.
void put_le(std::string &bytes, uint32_t value, int count);

struct bmp_shape {
   int width;
   int height;
   int depth = 24;
   int compression = 0;   // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
   int header_size = 40;  // 12 (the OS/2 core header), 40, 108 or 124
};

// A BMP file: the file header, an info header of `shape`, then `palette` (with the bit-field
// masks, when there are any) and `pixels` exactly as given.
std::string bmp_file(const bmp_shape &shape, const std::string &palette, const std::string &pixels);

// A 24-bit bottom-up BMP with the plain 40-byte header, as the game's pictures are; `colour`
// gives each pixel as 0xRRGGBB.
std::string bmp_24bit(int width, int height, const std::function<uint32_t(int, int)> &colour);

}  // namespace harness
