// What the bare SDL2 program shows on each of its screens, for the program that draws them and
// for the benchmark that reads them back. Its menu buttons are the game's, from layout.h.
#pragma once

#include <cstdint>

#include "layout.h"

namespace bare_sdl {

enum class screen { menu, help, level, over };

inline constexpr uint32_t menu_colour = 0x203040;
inline constexpr uint32_t lit_colour = 0xE0C020;
inline constexpr uint32_t help_colour = 0x305020;
inline constexpr uint32_t level_colour = 0x0AC80A;
inline constexpr uint32_t wall_colour = 0x404040;
inline constexpr uint32_t over_colour = 0x802020;

// The level's one wall, clear of the menu buttons' middles, where the level begins under the
// pointer.
inline constexpr screen_box wall = {600, 420, 700, 500};

}  // namespace bare_sdl
