// Writing the game's pictures where layout.h places them, each drawn by its part.
#include <filesystem>
#include <system_error>

#include "game_pictures.h"
#include "layout.h"

namespace art {

std::vector<std::string> write_game_pictures(const std::string &game_dir, bool with_levels)
{
   // The menu and the help screen are drawn once, each under its buttons' lit sprites.
   const image menu = draw_menu();
   const image help = draw_help();
   const auto draw = [&](const picture_entry &picture) {
      switch (picture.role) {
      case picture_role::menu:
         return menu;
      case picture_role::menu_button:
         return draw_menu_highlight(menu, picture.index);
      case picture_role::help:
         return help;
      case picture_role::back_button:
         return draw_help_back_highlight(help);
      case picture_role::pointer:
         return draw_cursor();
      case picture_role::level:
         return draw_level(picture.index + 1);
      case picture_role::last_screen:
         break;
      }
      return draw_scary();
   };
   std::vector<std::string> unwritten;
   for (const picture_entry &picture : pictures) {
      if (picture.role == picture_role::level && !with_levels)
         continue;
      const std::string path = game_dir + "/" + picture.file;
      std::error_code error;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
      if (!save_picture(draw(picture), path))
         unwritten.push_back(path);
   }
   return unwritten;
}

}  // namespace art
