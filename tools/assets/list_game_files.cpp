// Built and run when the build is configured, before the asset tool exists, to learn the files
// that the tool will make.
#include <cstdio>

#include "game_files.h"

int main()
{
   print_game_files(stdout);
   return 0;
}
