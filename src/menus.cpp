// The main menu and the help screen: pictures whose buttons light up under the pointer.
#include "menus.h"

#include <allegro.h>

#include <cstddef>
#include <optional>

#include "assets.h"
#include "feedback.h"

namespace {

struct screen_area {
   int left, top, right, bottom;  // inclusive
};

enum class hotspot_click { play, open_help, quit };

struct menu_hotspot {
   screen_area area;
   const char *highlight_file;
   int highlight_x;
   int highlight_y;
   hotspot_click click;
};

const menu_hotspot menu_hotspots[] = {
   {{234, 217, 576, 293}, "BITMAP/menu_start.bmp", 228, 211, hotspot_click::play},
   {{263, 331, 543, 405}, "BITMAP/menu_help.bmp", 257, 325, hotspot_click::open_help},
   {{279, 444, 526, 517}, "BITMAP/menu_exit.bmp", 273, 438, hotspot_click::quit},
};
const std::size_t menu_hotspot_count = sizeof menu_hotspots / sizeof menu_hotspots[0];

// The back button runs to the window's bottom-right corner.
const screen_area back_hotspot = {569, 525, 799, 599};
const int back_highlight_x = 564;
const int back_highlight_y = 520;

bool pointer_inside(const screen_area &area)
{
   // Read in one go, so the column and the row come from the same moment.
   const int position = mouse_pos;
   const int x = position >> 16;
   const int y = position & 0xffff;
   return x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
}

bool left_button_down()
{
   return mouse_b & 1;
}

// Composes the lit frame off screen, so the screen never shows the background without it.
void show_highlight(BITMAP *work, BITMAP *background, BITMAP *highlight, int x, int y)
{
   blit(background, work, 0, 0, 0, 0, 800, 600);
   draw_sprite(work, highlight, x, y);
   blit(work, screen, 0, 0, 0, 0, 800, 600);
}

}  // namespace

menu_choice main_menu(MIDI **level_music)
{
   BITMAP *background = load_picture("BITMAP/menu.bmp", picture_size::full_window);
   BITMAP *highlights[menu_hotspot_count];
   for (std::size_t i = 0; i < menu_hotspot_count; ++i)
      highlights[i] = load_picture(menu_hotspots[i].highlight_file, picture_size::sprite);
   BITMAP *work = create_bitmap(800, 600);
   blit(background, screen, 0, 0, 0, 0, 800, 600);
   start_sound(level_music);

   // A click is the button being down while a hotspot holding the pointer is tested, wherever
   // it was pressed; the pointer and the button are read afresh at each test.
   std::optional<menu_choice> choice;
   while (!choice) {
      if (key[KEY_ESC]) {
         choice = menu_choice::play;
         break;
      }
      for (std::size_t i = 0; i < menu_hotspot_count && !choice; ++i) {
         const menu_hotspot &hotspot = menu_hotspots[i];
         if (!pointer_inside(hotspot.area))
            continue;
         const bool clicked = left_button_down();
         if (clicked && hotspot.click == hotspot_click::play) {
            choice = menu_choice::play;
         } else if (clicked && hotspot.click == hotspot_click::quit) {
            choice = menu_choice::quit;
         } else {
            if (clicked)
               help();
            show_highlight(work, background, highlights[i], hotspot.highlight_x,
                           hotspot.highlight_y);
         }
      }
   }

   destroy_bitmap(work);
   for (BITMAP *highlight : highlights)
      destroy_bitmap(highlight);
   destroy_bitmap(background);
   return *choice;
}

void help()
{
   BITMAP *picture = load_picture("BITMAP/help.bmp", picture_size::full_window);
   BITMAP *back_highlight = load_picture("BITMAP/menu_back.bmp", picture_size::sprite);
   BITMAP *work = create_bitmap(800, 600);
   blit(picture, screen, 0, 0, 0, 0, 800, 600);

   for (;;) {
      if (key[KEY_ESC]) {
         // Escape also lands in the keyboard buffer; take one key so it is not left for later.
         readkey();
         break;
      }
      if (pointer_inside(back_hotspot)) {
         if (left_button_down())
            break;
         show_highlight(work, picture, back_highlight, back_highlight_x, back_highlight_y);
      } else {
         blit(picture, screen, 0, 0, 0, 0, 800, 600);
      }
   }

   destroy_bitmap(work);
   destroy_bitmap(back_highlight);
   destroy_bitmap(picture);
}
