// The catalogue of picture files the game reads from its working directory, and the reading and
// loading of its pictures and sounds.
#pragma once

#include <string>

#include "layout.h"

struct BITMAP;
struct MIDI;
struct SAMPLE;

// No picture or sound of the game comes near this; a file beyond it is refused unread.
const long asset_size_limit_mib = 16;
const long asset_size_limit = asset_size_limit_mib * 1024 * 1024;

enum class asset_state { read, missing, refused };

// An asset file's bytes, or why there are none, worded to follow "the file", as "is missing".
struct asset_file {
   asset_state state;
   std::string fault;
   std::string bytes;
};

// Reads a whole file without ever blocking: only a regular file of at most asset_size_limit
// bytes is read; a named pipe, a device or a folder in its place is refused at once.
asset_file read_asset_file(const char *path);

// Checks that every picture file is there and can be opened; names the first that cannot on
// standard error.
bool pictures_present();

// Empty when the bytes' header describes a picture of that size which the library's loader
// reads safely and whole from them; otherwise what is wrong with it, as "is cut short".
std::string picture_fault(const std::string &bytes, picture_size size);

// The picture the library decodes from bytes that picture_fault accepted, converted to the
// current colour depth; null when the library refuses them.
BITMAP *picture_from_bytes(const std::string &bytes);

// Loads a picture converted to the screen's depth, or names what is wrong with the file on
// standard error and answers null. The file's header is checked before the library reads it:
// the library's loader trusts the header, and a picture may come from anywhere.
BITMAP *read_picture(const char *path, picture_size size);

// As read_picture, but a picture that cannot be read ends the program with status 1: no screen
// of the game can go on without its pictures.
BITMAP *load_picture(const char *path, picture_size size);

// A sound (WAV) or tune (MIDI) as the library loads it, or null when the file is missing, is no
// regular file, is too large, or its chunks claim more bytes than it holds, which the library
// would allocate before finding out. The game plays on in silence without it, so nothing is said.
SAMPLE *read_sound(const char *path);
// The screen's colour for a layout colour, 0xRRGGBB.
int screen_colour(unsigned rgb);
MIDI *read_music(const char *path);
