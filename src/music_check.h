// Whether the library's MIDI player can play a tune's bytes through to the end without reading
// past a track, dividing by zero or indexing its note tables with more than 127.
#pragma once

#include <string>

// The file's whole bytes; false for anything the player would misread.
bool music_plays_safely(const std::string &bytes);
