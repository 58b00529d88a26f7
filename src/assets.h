// The catalogue of picture files the game reads from its working directory, and the loading of
// its pictures and sounds.
#pragma once

#include <string>

struct BITMAP;
struct MIDI;
struct SAMPLE;

enum class picture_size { full_window, sprite };

// Checks that every picture file can be opened; names the first that cannot on standard error.
bool pictures_present();

// Empty when the file's header describes a picture of that size which the library's loader
// reads safely and whole from the file; otherwise what is wrong with it, as "is cut short".
std::string picture_file_fault(const char *path, picture_size size);

// Loads a picture converted to the screen's depth, or names what is wrong with the file on
// standard error and answers null. The file's header is checked before the library reads it:
// the library's loader trusts the header, and a picture may come from anywhere.
BITMAP *read_picture(const char *path, picture_size size);

// As read_picture, but a picture that cannot be read ends the program with status 1: no screen
// of the game can go on without its pictures.
BITMAP *load_picture(const char *path, picture_size size);

// A sound (WAV) or tune (MIDI) as the library loads it, or null when the file is missing, is no
// such file, or its chunks claim more bytes than it holds, which the library would allocate
// before finding out. The game plays on in silence without it, so nothing is said.
SAMPLE *read_sound(const char *path);
MIDI *read_music(const char *path);
