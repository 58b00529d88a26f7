// A private copy of the game's folder, made of hard links until a file is replaced.
#include "game_folder.h"

#include <fstream>

#include "process.h"
#include "temp_folder.h"

namespace harness {

namespace fs = std::filesystem;

// Rebuilds the game's folder tree under path_. The walk reaches a directory before its contents,
// so the parent exists when a file is linked, or copied where linking fails.
game_folder::game_folder() : path_(make_temp_dir("steadyhand-assets"))
{
   for (const fs::directory_entry &entry : fs::recursive_directory_iterator(GAME_DIR)) {
      const fs::path copy = path_ / fs::relative(entry.path(), GAME_DIR);
      std::error_code not_linked;
      if (entry.is_directory())
         fs::create_directory(copy);
      else if (fs::create_hard_link(entry.path(), copy, not_linked); not_linked)
         fs::copy_file(entry.path(), copy);
   }
}

game_folder::~game_folder()
{
   // With an error code remove_all reports instead of throwing, which a destructor must not do.
   std::error_code ignored;
   fs::remove_all(path_, ignored);
}

std::string game_folder::original(const std::string &file) const
{
   return read_file(GAME_DIR "/" + file);
}

void game_folder::remove(const std::string &file) const
{
   fs::remove(path_ / file);
}

void game_folder::replace(const std::string &file, const std::string &bytes) const
{
   // The name is unlinked first: opening the linked file for writing would empty the original too.
   remove(file);
   std::ofstream(path_ / file, std::ios::binary) << bytes;
}

}  // namespace harness
