// Temporary folders: made fresh under TMPDIR (the test's own world gives each test one), named
// for the process that made them, and removed whole, by the object that owns one, by the world
// when its test ends, or by the next process of the same prefix after a crash.
#pragma once

#include <string>

namespace harness {

// Makes a fresh $TMPDIR/<prefix><pid>-XXXXXX (/tmp without TMPDIR) and returns its path. First
// removes the folders of the same prefix whose process has ended: a test binary killed mid-run
// leaves its folders behind.
std::string make_temp_dir(const std::string &prefix);

// A fresh temporary folder, removed with everything in it when the object goes.
class temp_folder {
  public:
   explicit temp_folder(const std::string &prefix);
   ~temp_folder();
   temp_folder(const temp_folder &) = delete;
   temp_folder &operator=(const temp_folder &) = delete;
   const std::string &path() const { return path_; }

  private:
   std::string path_;
};

}  // namespace harness
