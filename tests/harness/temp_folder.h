// A temporary folder that goes with the object that made it.
#pragma once

#include <string>

namespace harness {

// A fresh /tmp/<prefix>XXXXXX, removed with everything in it when the object goes.
class TempFolder {
  public:
   explicit TempFolder(const std::string &prefix);
   ~TempFolder();
   TempFolder(const TempFolder &) = delete;
   TempFolder &operator=(const TempFolder &) = delete;
   const std::string &path() const { return path_; }

  private:
   std::string path_;
};

}  // namespace harness
