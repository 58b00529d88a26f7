// A bare SDL2 program, the baseline of the answer times: it waits in SDL_WaitEvent and answers
// each act as the game would, in the game's window size. The menu lights the game's buttons
// under the pointer; a click on Help shows a help screen and the next click goes back; a click
// on Start shows a level, which a touch of its wall or the pointer leaving the window ends; a
// key on that screen shows the level again. Escape ends the program.
#include <SDL.h>

#include <cstdio>

#include "bare_sdl.h"

namespace {

struct view {
   bare_sdl::screen shown = bare_sdl::screen::menu;
   int lit = -1;  // the menu button under the pointer, or -1
};

int button_at(int x, int y)
{
   for (int i = 0; i < static_cast<int>(sizeof menu_buttons / sizeof menu_buttons[0]); ++i) {
      if (box_holds(menu_buttons[i].area, x, y))
         return i;
   }
   return -1;
}

void fill(SDL_Surface *surface, const screen_box &box, uint32_t rgb)
{
   SDL_Rect rect = {box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1};
   SDL_FillRect(surface, &rect,
                SDL_MapRGB(surface->format, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF));
}

void draw(SDL_Window *window, const view &v)
{
   SDL_Surface *surface = SDL_GetWindowSurface(window);
   const screen_box &whole = window_area;
   switch (v.shown) {
   case bare_sdl::screen::menu:
      fill(surface, whole, bare_sdl::menu_colour);
      if (v.lit >= 0)
         fill(surface, menu_buttons[v.lit].area, bare_sdl::lit_colour);
      break;
   case bare_sdl::screen::help:
      fill(surface, whole, bare_sdl::help_colour);
      break;
   case bare_sdl::screen::level:
      fill(surface, whole, bare_sdl::level_colour);
      fill(surface, bare_sdl::wall, bare_sdl::wall_colour);
      break;
   case bare_sdl::screen::over:
      fill(surface, whole, bare_sdl::over_colour);
      break;
   }
   SDL_UpdateWindowSurface(window);
}

// The view after `event`, which is redrawn only where it differs.
view answer(view v, const SDL_Event &event)
{
   using bare_sdl::screen;
   switch (event.type) {
   case SDL_MOUSEMOTION:
      if (v.shown == screen::menu)
         v.lit = button_at(event.motion.x, event.motion.y);
      else if (v.shown == screen::level &&
               box_holds(bare_sdl::wall, event.motion.x, event.motion.y))
         v.shown = screen::over;
      break;
   case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT)
         break;
      if (v.shown == screen::help)
         v.shown = screen::menu;
      else if (v.shown == screen::menu && v.lit >= 0 &&
               menu_buttons[v.lit].action == button_action::play)
         v.shown = screen::level;
      else if (v.shown == screen::menu && v.lit >= 0 &&
               menu_buttons[v.lit].action == button_action::open_help)
         v.shown = screen::help;
      break;
   case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE && v.shown == screen::level)
         v.shown = screen::over;
      break;
   case SDL_KEYDOWN:
      if (v.shown == screen::over && !event.key.repeat)
         v.shown = screen::level;
      break;
   }
   return v;
}

}  // namespace

int main(int argc, char **argv)
{
   if (argc != 1) {
      std::fprintf(stderr, "usage: %s\n", argv[0]);
      return 2;
   }
   // The window's pixels go to the X server as the game's do, in a shared-memory image, not
   // through a GL texture: that would cost SDL a GL context in software on a bare X server, and
   // a second window in place of the first.
   SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
   if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "bench-bare-sdl: %s\n", SDL_GetError());
      return 1;
   }
   SDL_Window *window = SDL_CreateWindow("bench-bare-sdl", SDL_WINDOWPOS_UNDEFINED,
                                         SDL_WINDOWPOS_UNDEFINED, window_width, window_height, 0);
   if (!window) {
      std::fprintf(stderr, "bench-bare-sdl: %s\n", SDL_GetError());
      SDL_Quit();
      return 1;
   }
   view shown;
   draw(window, shown);
   for (SDL_Event event; SDL_WaitEvent(&event);) {
      if (event.type == SDL_QUIT ||
          (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
         break;
      const view next = answer(shown, event);
      const bool changed = next.shown != shown.shown || next.lit != shown.lit;
      const bool exposed =
         event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED;
      shown = next;
      if (changed || exposed)
         draw(window, shown);
   }
   SDL_DestroyWindow(window);
   SDL_Quit();
   return 0;
}
