// Temporary folders, made by mkdtemp and removed whole.
#include "temp_folder.h"

#include <filesystem>
#include <system_error>

#include "process.h"

namespace harness {

TempFolder::TempFolder(const std::string &prefix) : path_(make_temp_dir(prefix)) {}

TempFolder::~TempFolder()
{
   std::error_code ignored;
   std::filesystem::remove_all(path_, ignored);
}

}  // namespace harness
