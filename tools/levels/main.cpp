// steadyhand-levels: writes a pack of four new levels into a folder, each pack drawn from a seed
// and proven by the level checker before it is written.
#include <allegro.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "layout.h"
#include "level_pack.h"
#include "level_pictures.h"

namespace {

const char usage[] = "usage: steadyhand-levels [--seed N] [--difficulty easy|normal|hard] FOLDER\n";

const char help[] =
   "Writes four new levels, FOLDER/BITMAP/a.bmp to d.bmp, drawn from the seed N (0 to\n"
   "4294967295; picked and printed when not given): the same seed and difficulty give the\n"
   "same pictures. Within a pack the levels get narrower, longer and twistier in order; the\n"
   "difficulty (normal when not given) moves all four. A pack is written only once the level\n"
   "checker (steadyhand-check) passes it with no warning: each level's path edge in contrast\n"
   "with the wall beside it to every eye. FOLDER is made when missing, and pictures already\n"
   "in FOLDER/BITMAP other than a.bmp to d.bmp are left as they are.\n"
   "\n"
   "Play the pack with: steadyhand FOLDER\n"
   "\n"
   "Each fault is one line on standard error; the seed, each level's figures and the verdict\n"
   "go to standard output. Exit status: 0 when the pack is written, 1 when it is not, 2 for\n"
   "bad usage.\n";

int bad_usage(const std::string &fault)
{
   std::fprintf(stderr, "steadyhand-levels: %s\n%s", fault.c_str(), usage);
   return 2;
}

int fault(const std::string &what)
{
   std::fprintf(stderr, "steadyhand-levels: %s\n", what.c_str());
   return 1;
}

bool parse_seed(const std::string &text, std::uint32_t &seed)
{
   if (text.empty() || text.size() > 10 ||
       text.find_first_not_of("0123456789") != std::string::npos)
      return false;
   const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
   if (value > 0xffffffffull)
      return false;
   seed = static_cast<std::uint32_t>(value);
   return true;
}

// The working folder's files and folders, deepest first, for a signal handler to remove: a run
// stopped midway leaves nothing behind. Only unlink and rmdir are called there, which are safe
// in a handler.
struct working_files {
   char paths[16][PATH_MAX];
   int count;
};
working_files working = {};

void remove_working_files(int signal_number)
{
   for (int i = 0; i < working.count; ++i)
      if (unlink(working.paths[i]) != 0)
         rmdir(working.paths[i]);
   ::signal(signal_number, SIG_DFL);
   raise(signal_number);
}

void remove_on_signals(const std::string &staging)
{
   std::vector<std::string> paths;
   for (const picture_entry &picture : pictures)
      paths.push_back(staging + "/" + picture.file);
   paths.push_back(staging + "/BITMAP");
   paths.push_back(staging);
   for (const std::string &path : paths)
      if (path.size() < PATH_MAX)
         std::strcpy(working.paths[working.count++], path.c_str());
   struct sigaction action = {};
   action.sa_handler = remove_working_files;
   sigemptyset(&action.sa_mask);
   for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
      sigaction(signal_number, &action, nullptr);
}

// The player's folder, opened once: what is in it is looked at without following links, so
// the pack lands in FOLDER/BITMAP and nowhere a link there points to.
struct target_folder {
   std::string path;
   int fd = -1;
   bool has_bitmap = false;
};

// Empty when the pack may go into the folder: its BITMAP, if any, a real folder, and each of
// a.bmp .. d.bmp in it, if any, a regular file.
std::string refusal(target_folder &folder)
{
   struct stat status;
   if (fstatat(folder.fd, "BITMAP", &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT)
         return "cannot look at " + folder.path + "/BITMAP: " + std::strerror(errno);
      folder.has_bitmap = false;
      return "";
   }
   if (!S_ISDIR(status.st_mode))
      return folder.path + "/BITMAP is not a folder (a link or another kind of file); "
                           "nothing written";
   folder.has_bitmap = true;
   for (const char *name : generator::level_files) {
      const std::string inside = std::string("BITMAP/") + name;
      if (fstatat(folder.fd, inside.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
         if (errno != ENOENT)
            return "cannot look at " + folder.path + "/" + inside + ": " + std::strerror(errno);
      } else if (!S_ISREG(status.st_mode)) {
         return folder.path + "/" + inside +
                " is not a regular file (a link, a folder or a device); nothing written";
      }
   }
   return "";
}

// Moves the checked pictures from the staging folder into the player's folder: the whole
// BITMAP folder in one rename when the player's has none, else picture by picture, each
// rename replacing the old picture in one step.
std::string publish(const std::string &staging, target_folder &folder)
{
   const std::string refused = refusal(folder);
   if (!refused.empty())
      return refused;
   if (!folder.has_bitmap) {
      std::error_code error;
      for (const auto &entry : std::filesystem::directory_iterator(staging + "/BITMAP", error)) {
         const std::string name = entry.path().filename().string();
         bool level = false;
         for (const char *file : generator::level_files)
            level = level || name == file;
         if (!level)
            std::filesystem::remove(entry.path(), error);
      }
      if (renameat(AT_FDCWD, (staging + "/BITMAP").c_str(), folder.fd, "BITMAP") != 0)
         return "cannot move the pack into " + folder.path + "/BITMAP: " + std::strerror(errno);
      return "";
   }
   for (const char *name : generator::level_files) {
      const std::string to = std::string("BITMAP/") + name;
      if (renameat(AT_FDCWD, (staging + "/BITMAP/" + name).c_str(), folder.fd, to.c_str()) != 0)
         return "cannot move " + std::string(name) + " into " + folder.path +
                "/BITMAP: " + std::strerror(errno);
   }
   return "";
}

int make(std::uint32_t seed, generator::difficulty d, target_folder &folder)
{
   const std::string refused = refusal(folder);
   if (!refused.empty())
      return fault(refused);
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      return fault(std::string("cannot start Allegro: ") + allegro_error);
   // The game loads its pictures at this depth, and the checker compares colours at it.
   set_color_depth(32);

   // The pack is drawn and checked in a hidden folder beside where it goes, so that a failed
   // run leaves nothing half-written and the last move is a rename within one file system.
   std::string staging = folder.path + "/.steadyhand-levels-XXXXXX";
   if (!mkdtemp(staging.data()))
      return fault("cannot make a working folder in " + folder.path + ": " + std::strerror(errno));
   remove_on_signals(staging);
   const auto fail = [&staging](const std::string &what) {
      std::error_code error;
      std::filesystem::remove_all(staging, error);
      return fault(what);
   };
   if (mkdir((staging + "/BITMAP").c_str(), 0755) != 0)
      return fail("cannot make " + staging + "/BITMAP: " + std::strerror(errno));
   std::string problem;
   if (!generator::write_other_pictures(staging, problem))
      return fail(problem);

   const generator::pack_outcome pack = generator::make_pack(seed, d, staging);
   if (!pack.made)
      return fail("no pack written: after " + std::to_string(pack.attempts) + " attempt(s), " +
                  pack.fault);
   const std::string moved = publish(staging, folder);
   if (!moved.empty())
      return fail(moved);
   std::error_code error;
   std::filesystem::remove_all(staging, error);

   for (int level = 1; level <= 4; ++level) {
      const generator::level_figures &f = pack.levels[level - 1];
      std::printf("level %d (BITMAP/%s, %s): narrowest width %d px, route %d px, %d turns\n", level,
                  generator::level_files[level - 1], generator::theme_name(level), f.width,
                  f.length, f.turns);
   }
   std::printf("pack %s written to %s/BITMAP; it passed the level checker at attempt %d\n",
               generator::pack_tag(seed, d).c_str(), folder.path.c_str(), pack.attempts);
   return 0;
}

}  // namespace

int main(int argc, char **argv)
{
   bool seed_given = false;
   std::uint32_t seed = 0;
   generator::difficulty d = generator::difficulty::normal;
   std::string folder_path;
   for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      if (argument == "--help" || argument == "-h") {
         std::printf("%s\n%s", usage, help);
         return 0;
      }
      if (argument == "--seed" || argument == "--difficulty") {
         if (i + 1 >= argc)
            return bad_usage(argument + " needs a value");
         const std::string value = argv[++i];
         if (argument == "--seed") {
            if (!parse_seed(value, seed))
               return bad_usage("the seed must be a whole number from 0 to 4294967295, not " +
                                value);
            seed_given = true;
         } else if (!generator::difficulty_from_name(value, d)) {
            return bad_usage("the difficulty must be easy, normal or hard, not " + value);
         }
         continue;
      }
      if (argument.size() > 1 && argument[0] == '-')
         return bad_usage("unknown option " + argument);
      if (!folder_path.empty())
         return bad_usage("one FOLDER only");
      folder_path = argument;
   }
   if (folder_path.empty())
      return bad_usage("no FOLDER given");

   if (!seed_given) {
      seed = static_cast<std::uint32_t>(std::random_device()());
      std::printf("seed %u (picked; --seed %u makes this pack again)\n", seed, seed);
   }

   std::error_code error;
   struct stat status;
   if (lstat(folder_path.c_str(), &status) != 0) {
      if (errno != ENOENT)
         return fault("cannot look at " + folder_path + ": " + std::strerror(errno));
      std::filesystem::create_directories(folder_path, error);
      if (error)
         return fault("cannot make the folder " + folder_path + ": " + error.message());
   }
   target_folder folder;
   folder.path = folder_path;
   folder.fd = open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
   if (folder.fd < 0)
      return fault(folder_path + " is not a folder that can be opened: " + std::strerror(errno));
   const int status_code = make(seed, d, folder);
   close(folder.fd);
   return status_code;
}
