// The main menu and the help screen: pictures whose buttons light up under the pointer.
#include "menus.h"

#include <allegro.h>

#include <cstddef>
#include <iterator>
#include <optional>

#include "assets.h"
#include "feedback.h"
#include "frame_out.h"

namespace {

bool pointer_inside(const screen_box &area)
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
void show_highlight(BITMAP *work, BITMAP *background, BITMAP *highlight, screen_point corner)
{
   blit(background, work, 0, 0, 0, 0, window_width, window_height);
   draw_sprite(work, highlight, corner.x, corner.y);
   blit(work, screen, 0, 0, 0, 0, window_width, window_height);
}

}  // namespace

menu_choice main_menu(MIDI **level_music)
{
   BITMAP *background = load_picture(menu_picture, picture_size::full_window);
   BITMAP *highlights[std::size(menu_buttons)];
   for (std::size_t i = 0; i < std::size(menu_buttons); ++i)
      highlights[i] = load_picture(menu_buttons[i].lit_file, picture_size::sprite);
   BITMAP *work = create_bitmap(window_width, window_height);
   blit(background, screen, 0, 0, 0, 0, window_width, window_height);
   send_frame_now();
   start_sound(level_music);

   // A click is the button being down while a hotspot holding the pointer is tested, wherever
   // it was pressed; the pointer and the button are read afresh at each test.
   std::optional<menu_choice> choice;
   while (!choice) {
      if (key[KEY_ESC]) {
         choice = menu_choice::play;
         break;
      }
      for (std::size_t i = 0; i < std::size(menu_buttons) && !choice; ++i) {
         const menu_button &button = menu_buttons[i];
         if (!pointer_inside(button.area))
            continue;
         const bool clicked = left_button_down();
         if (clicked && button.action == button_action::play) {
            choice = menu_choice::play;
         } else if (clicked && button.action == button_action::quit) {
            choice = menu_choice::quit;
         } else {
            if (clicked)
               help();
            show_highlight(work, background, highlights[i], button.sprite_corner);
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
   BITMAP *picture = load_picture(help_picture, picture_size::full_window);
   BITMAP *back_highlight = load_picture(back_button.lit_file, picture_size::sprite);
   BITMAP *work = create_bitmap(window_width, window_height);
   blit(picture, screen, 0, 0, 0, 0, window_width, window_height);

   for (;;) {
      if (key[KEY_ESC]) {
         // Escape also lands in the keyboard buffer; take one key so it is not left for later.
         readkey();
         break;
      }
      if (pointer_inside(back_button.area)) {
         if (left_button_down())
            break;
         show_highlight(work, picture, back_highlight, back_button.sprite_corner);
      } else {
         blit(picture, screen, 0, 0, 0, 0, window_width, window_height);
      }
   }

   destroy_bitmap(work);
   destroy_bitmap(back_highlight);
   destroy_bitmap(picture);
}
