// Checking a folder's pictures against what the game expects of them.
#pragma once

#include <string>

// Counts the faults and the warnings found and prints them, one line each, on standard error;
// what was measured goes to standard output. A warning is for a picture the game can still
// play: a player's own pack stays theirs, while a pack the project makes must have none.
class check_report {
  public:
   void fault(const std::string &file, const std::string &what);
   void warning(const std::string &file, const std::string &what);
   void note(const std::string &line);
   int faults() const { return faults_; }
   int warnings() const { return warnings_; }

  private:
   int faults_ = 0;
   int warnings_ = 0;
};

// Checks every picture under `folder`/BITMAP; Allegro must be installed, at 32-bit colour.
void check_pictures(const std::string &folder, check_report &report);
