// The main menu and the help screen: pictures whose buttons light up under the pointer.
#include "menus.h"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <optional>

#include "assets.h"
#include "input_queue.h"
#include "sound.h"
#include "x11_port.h"

namespace {

// Long enough for the X server to take the first frame and show it, short enough that the music
// seems to start with the menu.
const std::chrono::milliseconds sound_delay(100);

// The rest that ends no later than `due`, and no longer than a screen's rest.
int rest_before(std::chrono::steady_clock::time_point due)
{
   const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
   return static_cast<int>(std::clamp<long long>(left.count() + 1, 1, input_rest_ms));
}

bool inside(const screen_box &area, int position)
{
   return box_holds(area, report_x(position), report_y(position));
}

// Shows `look` each pointer report since the last look, oldest first, then the pointer as it
// stands now, until it answers true: a press or a pass over a button between two looks is seen,
// and so is a pointer that has stood still since the screen began. A report carries the column,
// the row and the buttons of one moment.
template <typename looker>
void look_at_pointer(looker look)
{
   pointer_report report;
   while (take_report(report)) {
      if (look(report))
         return;
   }
   look(pointer_report{mouse_pos, mouse_b});
}

// The work picture is the screen's next frame, composed off screen so that the screen never
// shows the background without the highlight. It holds the background with at most one
// highlight on it, `drawn`; putting the background back only under that one leaves it as a fresh
// copy of the whole background would, at a fraction of the copying.
struct work_picture {
   BITMAP *picture;
   BITMAP *drawn;
   screen_point corner;
};

work_picture make_work_picture(BITMAP *background)
{
   BITMAP *picture = create_bitmap(window_width, window_height);
   blit(background, picture, 0, 0, 0, 0, window_width, window_height);
   return {picture, nullptr, {0, 0}};
}

void show_highlight(work_picture &work, BITMAP *background, BITMAP *highlight, screen_point corner)
{
   if (work.drawn)
      blit(background, work.picture, work.corner.x, work.corner.y, work.corner.x, work.corner.y,
           work.drawn->w, work.drawn->h);
   draw_sprite(work.picture, highlight, corner.x, corner.y);
   work.drawn = highlight;
   work.corner = corner;
   blit(work.picture, screen, 0, 0, 0, 0, window_width, window_height);
   send_frame_now();
}

// The menu button at `position`, if any.
std::optional<std::size_t> button_at(int position)
{
   for (std::size_t i = 0; i < std::size(menu_buttons); ++i) {
      if (inside(menu_buttons[i].area, position))
         return i;
   }
   return std::nullopt;
}

// What the pointer did on the menu since the last look: the last button it was over (`lit`
// where it was over none, for a lit button stays lit when the pointer leaves it), and the first
// button it clicked, which ends the look. A click is the button being down in a report of the
// pointer inside a button, wherever it was pressed.
struct pointer_on_menu {
   std::optional<std::size_t> over;
   std::optional<std::size_t> clicked;
};

pointer_on_menu look_at_menu(std::optional<std::size_t> lit)
{
   pointer_on_menu seen{lit, std::nullopt};
   look_at_pointer([&](const pointer_report &report) {
      const std::optional<std::size_t> button = button_at(report.position);
      if (!button)
         return false;
      seen.over = button;
      if (report.buttons & 1)
         seen.clicked = button;
      return seen.clicked.has_value();
   });
   return seen;
}

// Finds the sound device and starts the level music, once.
void start_menu_sound(bool &started, MIDI **level_music)
{
   if (started)
      return;
   install_game_sound();
   start_sound(level_music);
   started = true;
}

}  // namespace

button_action main_menu(MIDI **level_music)
{
   // The menu is seen first; what it needs only later, the lit buttons and the sound device,
   // is made ready while it shows. Finding the device keeps a core busy for a tenth of a second
   // or more, which would hold the frame back on its way to the screen: the hunt waits until
   // the frame has been up a moment, or until Help or play is chosen if that comes sooner.
   BITMAP *background = load_picture(menu_picture, picture_size::full_window);
   blit(background, screen, 0, 0, 0, 0, window_width, window_height);
   send_frame_now();
   const auto sound_due = std::chrono::steady_clock::now() + sound_delay;
   BITMAP *highlights[std::size(menu_buttons)];
   for (std::size_t i = 0; i < std::size(menu_buttons); ++i)
      highlights[i] = load_picture(menu_buttons[i].lit_file, picture_size::sprite);
   work_picture work = make_work_picture(background);
   bool sound_started = false;

   // The screen is drawn again only when the lit button changes. Escape leaves the menu as
   // Start does; play, finding it still held, ends at once.
   std::optional<button_action> choice;
   std::optional<std::size_t> lit;
   while (!choice) {
      if (stop_requested()) {
         choice = button_action::quit;
         break;
      }
      if (key[KEY_ESC]) {
         choice = button_action::play;
         break;
      }
      if (std::chrono::steady_clock::now() >= sound_due)
         start_menu_sound(sound_started, level_music);
      const pointer_on_menu seen = look_at_menu(lit);
      if (seen.clicked) {
         const std::size_t clicked = *seen.clicked;
         if (menu_buttons[clicked].action == button_action::open_help) {
            // The music starts with the help screen as it would have with the menu.
            start_menu_sound(sound_started, level_music);
            help();
            // The help screen covered the menu; its button comes back lit at once.
            show_highlight(work, background, highlights[clicked],
                           menu_buttons[clicked].sprite_corner);
            lit = clicked;
            continue;
         }
         // Every other menu button ends the menu: play or quit.
         choice = menu_buttons[clicked].action;
         continue;
      }
      if (seen.over != lit) {
         show_highlight(work, background, highlights[*seen.over],
                        menu_buttons[*seen.over].sprite_corner);
         lit = seen.over;
      }
      wait_for_report(sound_started ? input_rest_ms : rest_before(sound_due));
   }

   // Play needs the sound found, however soon it was chosen; quitting does not.
   if (*choice == button_action::play)
      start_menu_sound(sound_started, level_music);
   destroy_bitmap(work.picture);
   for (BITMAP *highlight : highlights)
      destroy_bitmap(highlight);
   destroy_bitmap(background);
   return *choice;
}

void help()
{
   // The screen first; the lit frame, the only other one this screen shows, is composed once
   // while it is up.
   BITMAP *picture = load_picture(help_picture, picture_size::full_window);
   blit(picture, screen, 0, 0, 0, 0, window_width, window_height);
   send_frame_now();
   BITMAP *back_highlight = load_picture(back_button.lit_file, picture_size::sprite);
   BITMAP *lit_frame = create_bitmap(window_width, window_height);
   blit(picture, lit_frame, 0, 0, 0, 0, window_width, window_height);
   draw_sprite(lit_frame, back_highlight, back_button.sprite_corner.x, back_button.sprite_corner.y);
   destroy_bitmap(back_highlight);

   // The back button is lit exactly while the pointer is on it; the screen is drawn again only
   // when that changes.
   bool lit = false;
   for (;;) {
      if (stop_requested())
         break;
      if (key[KEY_ESC]) {
         // Escape also lands in the keyboard buffer; take one key so it is not left for later.
         readkey();
         break;
      }
      bool clicked = false;
      bool to_light = lit;
      look_at_pointer([&](const pointer_report &report) {
         to_light = inside(back_button.area, report.position);
         clicked = to_light && (report.buttons & 1);
         return clicked;
      });
      if (clicked)
         break;
      if (to_light != lit) {
         blit(to_light ? lit_frame : picture, screen, 0, 0, 0, 0, window_width, window_height);
         send_frame_now();
      }
      lit = to_light;
      wait_for_report(input_rest_ms);
   }

   destroy_bitmap(lit_frame);
   destroy_bitmap(picture);
}
