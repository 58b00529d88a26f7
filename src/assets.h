// The catalogue of picture files the game reads from its working directory, and their loading.
#pragma once

struct BITMAP;

enum class picture_size { full_window, sprite };

// Checks that every picture file can be opened; names the first that cannot on standard error.
bool pictures_present();

// Loads a picture converted to the screen's depth, or names what is wrong with the file on
// standard error and answers null. The file's header is checked before the library reads it:
// the library's loader trusts the header, and a picture may come from anywhere.
BITMAP *read_picture(const char *path, picture_size size);

// As read_picture, but a picture that cannot be read ends the program with status 1: no screen
// of the game can go on without its pictures.
BITMAP *load_picture(const char *path, picture_size size);
