// Writing the game's pictures where layout.h places them, each drawn by its part.
#include <filesystem>
#include <functional>
#include <iterator>
#include <system_error>

#include "game_pictures.h"
#include "layout.h"

namespace art {

// Pairs every picture's file with a function that draws it, then draws and saves them one by one.
// The lit buttons are cut from the same menu and help images that are saved, which the table's
// functions capture by reference, so the table must not outlive this call. Levels left out on
// request are not counted as unwritten.
std::vector<std::string> write_game_pictures(const std::string &game_dir, bool with_levels)
{
   // The menu and the help screen are drawn once, each under its buttons' lit sprites.
   const image menu = draw_menu();
   const image help = draw_help();
   struct drawing {
      const char *file;
      bool level;
      std::function<image()> draw;
   };
   const drawing drawings[] = {
      {menu_picture, false, [&] { return menu; }},
      {menu_buttons[0].lit_file, false, [&] { return draw_menu_highlight(menu, 0); }},
      {menu_buttons[1].lit_file, false, [&] { return draw_menu_highlight(menu, 1); }},
      {menu_buttons[2].lit_file, false, [&] { return draw_menu_highlight(menu, 2); }},
      {help_picture, false, [&] { return help; }},
      {back_button.lit_file, false, [&] { return draw_help_back_highlight(help); }},
      {pointer_picture, false, draw_cursor},
      {levels[0].image_file, true, [] { return draw_level(1); }},
      {levels[1].image_file, true, [] { return draw_level(2); }},
      {levels[2].image_file, true, [] { return draw_level(3); }},
      {levels[3].image_file, true, [] { return draw_level(4); }},
      {scary_picture, false, draw_scary},
   };
   // This compares only the counts; a drawing paired with the wrong file still compiles.
   static_assert(std::size(drawings) == std::size(pictures), "a drawing for each picture");
   std::vector<std::string> unwritten;
   for (const drawing &picture : drawings) {
      if (picture.level && !with_levels)
         continue;
      const std::string path = game_dir + "/" + picture.file;
      std::error_code error;
      // The error is not examined here: without its folder the save below fails, and the path is
      // reported then.
      std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
      if (!save_picture(picture.draw(), path))
         unwritten.push_back(path);
   }
   return unwritten;
}

}  // namespace art
