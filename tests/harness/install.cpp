// Installing the build with the cmake that configured it.
#include "install.h"

#include <filesystem>
#include <sstream>

namespace harness {

namespace {

// Reads the cmake to run from the build's CMakeCache.txt and starts it through a shell that joins
// its two output streams.
const std::filesystem::path build_dir = std::filesystem::path(GAME_DIR).parent_path();

}  // namespace

std::string cache_value(const std::string &name)
{
   std::istringstream cache(read_file((build_dir / "CMakeCache.txt").string()));
   for (std::string line; std::getline(cache, line);) {
      // Entries read NAME:TYPE=VALUE; the colon keeps a longer name with the same beginning from
      // matching.
      if (line.rfind(name + ":", 0) == 0)
         return line.substr(line.find('=') + 1);
   }
   return {};
}

run_result run_merged(const std::vector<std::string> &argv,
                      const std::map<std::string, std::string> &env, const std::string &working_dir,
                      const std::vector<std::string> &unset_env, double timeout_s)
{
   spawn_options options;
   // The last "sh" becomes $0, so "$@" passes argv on unsplit, and exec puts the program in the
   // shell's place, under the PID that was started.
   options.argv = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"};
   options.argv.insert(options.argv.end(), argv.begin(), argv.end());
   options.env = env;
   options.working_dir = working_dir;
   options.unset_env = unset_env;
   return run_program(options, timeout_s);
}

run_result install_build(const std::string &prefix, const std::string &destdir)
{
   std::map<std::string, std::string> env;
   if (!destdir.empty())
      env["DESTDIR"] = destdir;
   return run_merged(
      {cache_value("CMAKE_COMMAND"), "--install", build_dir.string(), "--prefix", prefix}, env);
}

}  // namespace harness
