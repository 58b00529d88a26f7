// The catalogue of picture files the game reads from its working directory, and their loading.
#pragma once

struct BITMAP;

// Checks that every picture file can be opened; names the first that cannot on standard error.
bool pictures_present();

// Loads a picture converted to the screen's depth. A picture that cannot be loaded is named on
// standard error and ends the program with status 1: no screen of the game can go on without it.
BITMAP *load_picture(const char *path);
