// The game's pictures, each drawn by its part with the drawing kit: the menu and help screens
// with their lit buttons, the pointer, the four built-in levels and the last screen.
#pragma once

#include <string>
#include <vector>

#include "drawing_kit.h"

namespace art {

// The game's pointer arrow, its tip at (x, y), `scale` times its 18 x 25 size: a dark outline
// `line_width` wide and a fill fading from white at row fill_top to warm at row fill_bottom.
void pointer_arrow(cairo_t *cr, double x, double y, double scale, double line_width,
                   double fill_top, double fill_bottom);

// The pictures, each drawn by its part.
image draw_level(int number);  // 1 .. 4
image draw_menu();
// A lit button cut from the menu or help picture drawn once, not drawn again for each button.
image draw_menu_highlight(const image &menu, int button);  // 0 Start, 1 Help, 2 Exit
image draw_help();
image draw_help_back_highlight(const image &help);
image draw_cursor();
image draw_scary();

// Draws the game's pictures, or all but its levels, and writes each under game_dir where
// layout.h places it; the fonts must be open. Gives the paths it could not write.
std::vector<std::string> write_game_pictures(const std::string &game_dir, bool with_levels);

}  // namespace art
