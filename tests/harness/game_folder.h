// A private copy of the game's folder, for tests that change the game's files.
#pragma once

#include <filesystem>
#include <string>

namespace harness {

// A copy of GAME_DIR in a fresh temporary folder, removed with it. The files stay hard links
// to the originals (the game reads them the same way) until replaced; a replaced file is a new
// file, so the original is never touched.
class game_folder {
  public:
   game_folder();
   ~game_folder();
   game_folder(const game_folder &) = delete;
   game_folder &operator=(const game_folder &) = delete;

   std::string path() const { return path_.string(); }
   std::string executable() const { return path() + "/steadyhand"; }
   // The bytes of a file of the game's own folder, e.g. "BITMAP/a.bmp".
   std::string original(const std::string &file) const;
   void remove(const std::string &file) const;
   // Replaces the file by a new regular file holding `bytes`.
   void replace(const std::string &file, const std::string &bytes) const;

  private:
   std::filesystem::path path_;
};

}  // namespace harness
