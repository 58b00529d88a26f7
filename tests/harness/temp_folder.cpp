// Temporary folders, made by mkdtemp under TMPDIR (each test's own) and removed whole.
#include "temp_folder.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace harness {

namespace {

// Makes temporary folders named for the process that made them, so that a later run can tell a
// dead process's folder from a live one's. Making one first sweeps the root for ended processes'
// folders of the same prefix, then has mkdtemp pick a fresh name. temp_folder ties removal to an
// object's lifetime.
std::string temp_root()
{
   const char *tmp = std::getenv("TMPDIR");
   return tmp && *tmp ? tmp : "/tmp";
}

// Removes <prefix><pid>-XXXXXX folders whose process no longer runs, such as a crashed program
// outside the suite's worlds leaves.
void remove_left_behind(const std::string &prefix)
{
   std::error_code ec;
   for (const auto &entry : std::filesystem::directory_iterator(temp_root(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0)
         continue;
      const std::string rest = name.substr(prefix.size());
      const std::size_t dash = rest.find('-');
      // Digits, one dash and six characters must remain: 4711-a1B2c3 has its dash at 4 and size 11
      // = 4 + 7.
      if (dash == 0 || dash == std::string::npos || rest.size() != dash + 7 ||
          rest.find_first_not_of("0123456789") != dash)
         continue;
      const pid_t pid = static_cast<pid_t>(std::atol(rest.substr(0, dash).c_str()));
      // Signal 0 only probes. EPERM would mean a live process of another user, so only ESRCH
      // counts as ended.
      if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) {
         std::error_code ignored;
         std::filesystem::remove_all(entry.path(), ignored);
      }
   }
}

}  // namespace

std::string make_temp_dir(const std::string &prefix)
{
   remove_left_behind(prefix);
   const std::string pattern = temp_root() + "/" + prefix + std::to_string(getpid()) + "-XXXXXX";
   std::vector<char> buffer(pattern.begin(), pattern.end());
   buffer.push_back('\0');
   if (!mkdtemp(buffer.data()))
      throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
   return buffer.data();
}

temp_folder::temp_folder(const std::string &prefix) : path_(make_temp_dir(prefix)) {}

temp_folder::~temp_folder()
{
   std::error_code ignored;
   std::filesystem::remove_all(path_, ignored);
}

}  // namespace harness
