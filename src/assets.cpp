// Asset files: read whole, without blocking, only when they are regular files of a sane size;
// picture headers checked before the library decodes them; sounds loaded only when their
// chunks fit in the file. The library decodes from the bytes read here, never from the path, so
// what was checked is what is loaded.
#include "assets.h"

#include <allegro.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "music_check.h"

namespace {

const char working_directory_hint[] =
   "start the game from the folder that holds its BITMAP and SOUND folders";

// Far more than any picture (an 800 x 600 picture at 32 bits is under 2 MiB) or any sound the
// game plays (the longest plays for five seconds), yet small enough that holding it is harmless.
std::string too_large()
{
   return "is larger than " + std::to_string(asset_size_limit_mib) +
          " MiB, far more than any picture or sound of the game";
}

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

uint32_t little_endian(const std::string &bytes, size_t at, int count)
{
   return little_endian(reinterpret_cast<const unsigned char *>(bytes.data()) + at, count);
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

std::string file_kind(mode_t mode)
{
   if (S_ISDIR(mode))
      return "a folder";
   if (S_ISFIFO(mode))
      return "a named pipe";
   if (S_ISCHR(mode) || S_ISBLK(mode))
      return "a device";
   if (S_ISSOCK(mode))
      return "a socket";
   return "not a regular file";
}

std::string lower_first(const char *text)
{
   std::string lowered = text;
   if (!lowered.empty() && lowered[0] >= 'A' && lowered[0] <= 'Z')
      lowered[0] = static_cast<char>(lowered[0] - 'A' + 'a');
   return lowered;
}

// Opened without blocking, so a named pipe or a device in an asset's place answers at once
// instead of waiting for a writer; only a regular file is then read.
asset_file open_asset_file(const char *path, struct stat &status, int &descriptor)
{
   descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
   if (descriptor < 0) {
      if (errno == ENOENT)
         return {asset_state::missing, "is missing", {}};
      return {asset_state::refused, "cannot be opened: " + lower_first(std::strerror(errno)), {}};
   }
   if (fstat(descriptor, &status) != 0) {
      const std::string reason = lower_first(std::strerror(errno));
      close(descriptor);
      return {asset_state::refused, "cannot be read: " + reason, {}};
   }
   if (!S_ISREG(status.st_mode)) {
      close(descriptor);
      const std::string kind = file_kind(status.st_mode);
      return {asset_state::refused,
              kind == "not a regular file" ? "is " + kind : "is " + kind + ", not a regular file",
              {}};
   }
   return {asset_state::read, {}, {}};
}

}  // namespace

asset_file read_asset_file(const char *path)
{
   struct stat status {};
   int descriptor = -1;
   asset_file file = open_asset_file(path, status, descriptor);
   if (file.state != asset_state::read)
      return file;
   if (status.st_size > asset_size_limit) {
      close(descriptor);
      return {asset_state::refused, too_large(), {}};
   }
   // Read up to one byte past the limit, so a file that grows while it is read is still caught.
   file.bytes.resize(static_cast<size_t>(status.st_size) + 1);
   size_t filled = 0;
   for (;;) {
      if (filled == file.bytes.size()) {
         if (filled > static_cast<size_t>(asset_size_limit))
            break;
         file.bytes.resize(filled + 65536);
      }
      const ssize_t got = read(descriptor, &file.bytes[filled], file.bytes.size() - filled);
      if (got < 0 && errno == EINTR)
         continue;
      if (got < 0) {
         const std::string reason = lower_first(std::strerror(errno));
         close(descriptor);
         return {asset_state::refused, "cannot be read: " + reason, {}};
      }
      if (got == 0)
         break;
      filled += static_cast<size_t>(got);
   }
   close(descriptor);
   if (filled > static_cast<size_t>(asset_size_limit))
      return {asset_state::refused, too_large(), {}};
   file.bytes.resize(filled);
   return file;
}

std::string picture_fault(const std::string &bytes, picture_size size)
{
   if (bytes.size() < 14 + core_header_size || bytes.compare(0, 2, "BM") != 0)
      return "is not a BMP picture";
   const uint32_t pixel_offset = little_endian(bytes, 10, 4);
   const uint32_t dib_size = little_endian(bytes, 14, 4);
   int64_t width = 0;
   int64_t height = 0;
   uint32_t depth = 0;
   uint32_t compression = uncompressed;
   uint32_t colours_used = 0;
   if (dib_size == core_header_size) {
      width = little_endian(bytes, 18, 2);
      height = little_endian(bytes, 20, 2);
      depth = little_endian(bytes, 24, 2);
   } else if (dib_size == info_header_size && bytes.size() >= 14 + info_header_size) {
      width = static_cast<int32_t>(little_endian(bytes, 18, 4));
      height = static_cast<int32_t>(little_endian(bytes, 22, 4));
      depth = little_endian(bytes, 28, 2);
      compression = little_endian(bytes, 30, 4);
      colours_used = little_endian(bytes, 46, 4);
   } else {
      return "has a BMP header of a kind the game cannot read";
   }

   // A negative height is a picture stored top row first, which the library does not load.
   if (height < 0 && width > 0)
      return "is stored top row first, which the game cannot read: save it bottom-up, the "
             "usual order of BMP pictures";
   const bool full = size == picture_size::full_window;
   const std::string is_size = "is " + std::to_string(width) + " x " + std::to_string(height);
   const std::string window_size =
      std::to_string(window_width) + " x " + std::to_string(window_height);
   if (full && (width != window_width || height != window_height))
      return is_size + " pixels, not " + window_size;
   if (width < 1 || height < 1 || width > window_width || height > window_height)
      return is_size + " pixels, not a sprite that fits the " + window_size + " window";
   if (!depth_and_compression_supported(depth, compression))
      return "has " + std::to_string(depth) + " bits per pixel with compression " +
             std::to_string(compression) + ", which the game cannot read";
   if (depth <= 8 && colours_used > (1u << depth))
      return "claims more palette colours than its depth allows";

   const int64_t row_bytes = (width * depth + 31) / 32 * 4;
   const int64_t pixel_bytes = row_bytes * height;
   if (pixel_offset < 14 + dib_size ||
       pixel_offset + pixel_bytes > static_cast<int64_t>(bytes.size()))
      return "is cut short: its pixels do not fit in the file";
   return "";
}

namespace {

// The library's loaders read through a packfile; this one reads the bytes already in memory.
struct memory_reader {
   const std::string *bytes;
   size_t at;
};

int memory_close(void *)
{
   return 0;
}

int memory_getc(void *userdata)
{
   memory_reader &reader = *static_cast<memory_reader *>(userdata);
   if (reader.at >= reader.bytes->size())
      return EOF;
   return static_cast<unsigned char>((*reader.bytes)[reader.at++]);
}

int memory_ungetc(int c, void *userdata)
{
   memory_reader &reader = *static_cast<memory_reader *>(userdata);
   if (reader.at == 0)
      return EOF;
   --reader.at;
   return c;
}

long memory_read(void *destination, long count, void *userdata)
{
   memory_reader &reader = *static_cast<memory_reader *>(userdata);
   const size_t left = reader.bytes->size() - reader.at;
   const size_t taken = count < 0 ? 0 : std::min(left, static_cast<size_t>(count));
   std::memcpy(destination, reader.bytes->data() + reader.at, taken);
   reader.at += taken;
   return static_cast<long>(taken);
}

int memory_putc(int, void *)
{
   return EOF;
}

long memory_write(const void *, long, void *)
{
   return 0;
}

// The library seeks only forwards, from where the reader is.
int memory_seek(void *userdata, int offset)
{
   memory_reader &reader = *static_cast<memory_reader *>(userdata);
   if (offset < 0 || static_cast<size_t>(offset) > reader.bytes->size() - reader.at)
      return -1;
   reader.at += static_cast<size_t>(offset);
   return 0;
}

int memory_at_end(void *userdata)
{
   const memory_reader &reader = *static_cast<memory_reader *>(userdata);
   return reader.at >= reader.bytes->size();
}

int memory_error(void *)
{
   return 0;
}

const PACKFILE_VTABLE memory_packfile = {
   memory_close, memory_getc, memory_ungetc, memory_read,  memory_putc,
   memory_write, memory_seek, memory_at_end, memory_error,
};

template <typename resource>
resource *load_from_bytes(const std::string &bytes, resource *(*loader)(PACKFILE *))
{
   memory_reader reader = {&bytes, 0};
   PACKFILE *packfile = pack_fopen_vtable(&memory_packfile, &reader);
   if (!packfile)
      return nullptr;
   resource *loaded = loader(packfile);
   pack_fclose(packfile);
   return loaded;
}

BITMAP *load_bmp_without_palette(PACKFILE *packfile)
{
   return load_bmp_pf(packfile, nullptr);
}

// The library's WAV loader allocates as much as a chunk's length claims before reading it, so a
// few hostile bytes can ask for gigabytes: every chunk must fit in the file, and there is one
// chunk of sound data. The walk follows the loader's own: chunk after chunk with no padding. Tunes
// get a closer walk of their own, as the library's player reads them.
bool sound_chunks_fit(const std::string &bytes)
{
   if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
      return false;
   size_t at = 12;
   int sound_data_chunks = 0;
   while (bytes.size() - at >= 8) {
      const uint32_t length = little_endian(bytes, at + 4, 4);
      if (length > bytes.size() - at - 8)
         return false;
      // The loader makes a new sample for every data chunk and loses the one before.
      if (bytes.compare(at, 4, "data") == 0 && ++sound_data_chunks > 1)
         return false;
      at += 8 + length;
   }
   // Fewer than four bytes left are skipped; a chunk name without its whole length is read as a
   // length of all ones.
   return bytes.size() - at < 4;
}

}  // namespace

BITMAP *picture_from_bytes(const std::string &bytes)
{
   return load_from_bytes(bytes, load_bmp_without_palette);
}

bool pictures_present()
{
   for (const picture_entry &picture : pictures) {
      const char *path = picture.file;
      struct stat status {};
      int descriptor = -1;
      const asset_file file = open_asset_file(path, status, descriptor);
      if (file.state == asset_state::read) {
         close(descriptor);
         continue;
      }
      if (file.state == asset_state::missing)
         std::fprintf(stderr, "steadyhand: cannot open %s (%s)\n", path, working_directory_hint);
      else
         std::fprintf(stderr, "steadyhand: cannot load %s: the file %s\n", path,
                      file.fault.c_str());
      return false;
   }
   return true;
}

BITMAP *read_picture(const char *path, picture_size size)
{
   const asset_file file = read_asset_file(path);
   const std::string fault =
      file.state == asset_state::read ? picture_fault(file.bytes, size) : file.fault;
   if (!fault.empty()) {
      std::fprintf(stderr, "steadyhand: cannot load %s: the file %s\n", path, fault.c_str());
      return nullptr;
   }
   BITMAP *picture = picture_from_bytes(file.bytes);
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
   const asset_file file = read_asset_file(path);
   if (file.state != asset_state::read || !sound_chunks_fit(file.bytes))
      return nullptr;
   return load_from_bytes(file.bytes, load_wav_pf);
}

MIDI *read_music(const char *path)
{
   const asset_file file = read_asset_file(path);
   if (file.state != asset_state::read || !music_plays_safely(file.bytes))
      return nullptr;
   return load_from_bytes(file.bytes, load_midi_pf);
}

int screen_colour(unsigned rgb)
{
   return makecol(rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255);
}
