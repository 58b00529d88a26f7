// The files the build generates (pictures, sounds, instrument bank, desktop icons, window icon
// header), made again the way the build makes them under another time zone, locale and umask:
// every byte the same, and the bank dated by SOURCE_DATE_EPOCH in UTC, never by the clock.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "layout.h"
#include "process.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct build_env {
   const char *name;
   const char *time_zone;
   const char *locale;
   const char *umask;
   const char *source_date_epoch;  // nullptr: unset
   const char *bank_date;          // the "# Date:" line the bank must carry
};

// Pairs of builds that must agree byte for byte; time zones far east and west of UTC, so a
// date taken in local time would show, and locales with other day names where installed.
const build_env builds[] = {
   {"plain", "UTC0", "C", "022", nullptr, "Thu Jan  1 00:00:00 1970"},
   {"far east", "<+14>-14", "et_EE.UTF-8", "077", nullptr, "Thu Jan  1 00:00:00 1970"},
   {"dated", "<-12>+12", "fr_CH.UTF-8", "002", "1700000000", "Tue Nov 14 22:13:20 2023"},
   {"dated far east", "<+14>-14", "C.UTF-8", "027", "1700000000", "Tue Nov 14 22:13:20 2023"},
};

const fs::path build_dir = fs::path(GAME_DIR).parent_path();

// The desktop icons' sizes, as the build draws them.
std::vector<std::string> icon_sizes()
{
   std::vector<std::string> sizes;
   for (const auto &entry : fs::directory_iterator(build_dir / "icons" / "hicolor")) {
      const std::string name = entry.path().filename().string();
      sizes.push_back(name.substr(0, name.find('x')));
   }
   return sizes;
}

// The files the build itself generated, named as a run of this test lays them out.
std::set<std::string> generated_by_build()
{
   std::set<std::string> names = {"game/patches.dat", "window_icon.h"};
   for (const char *folder : {"BITMAP", "SOUND"}) {
      for (const auto &entry : fs::directory_iterator(fs::path(GAME_DIR) / folder))
         names.insert(std::string("game/") + folder + "/" + entry.path().filename().string());
   }
   for (const auto &entry : fs::recursive_directory_iterator(build_dir / "icons")) {
      if (entry.is_regular_file())
         names.insert("icons/" + fs::relative(entry.path(), build_dir / "icons").string());
   }
   return names;
}

// Runs a step of the build under the environment, with its umask; empty when it succeeded.
std::string run_step(const build_env &env, const std::vector<std::string> &argv)
{
   harness::spawn_options options;
   options.argv = {"/bin/sh", "-c", std::string("umask ") + env.umask + " && exec \"$@\" 2>&1",
                   "sh"};
   options.argv.insert(options.argv.end(), argv.begin(), argv.end());
   options.env = {{"TZ", env.time_zone}, {"LC_ALL", env.locale}, {"LANG", env.locale}};
   if (env.source_date_epoch)
      options.env["SOURCE_DATE_EPOCH"] = env.source_date_epoch;
   else
      options.unset_env = {"SOURCE_DATE_EPOCH"};
   const harness::run_result result = harness::run_program(options, 120.0);
   return result.status.ok() ? "" : argv[0] + ": " + result.status.describe() + "\n" + result.out;
}

// Every file under `folder`, by its path relative to it, with its bytes.
std::map<std::string, std::string> files_under(const fs::path &folder)
{
   std::map<std::string, std::string> files;
   for (const auto &entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file())
         files[fs::relative(entry.path(), folder).string()] = harness::read_file(entry.path());
   }
   return files;
}

// Where two files' bytes part, for the failure message.
std::string first_difference(const std::string &a, const std::string &b)
{
   std::size_t at = 0;
   while (at < a.size() && at < b.size() && a[at] == b[at])
      ++at;
   return "first difference at byte " + std::to_string(at) + " of " + std::to_string(a.size()) +
          " against " + std::to_string(b.size());
}

// The build takes the tool's outputs from its list: the list must be what it makes.
TEST(ReproducibleAssets, ListNamesExactlyTheFilesTheToolMakes)
{
   harness::spawn_options list;
   list.argv = {ASSETS_TOOL, "--list"};
   const harness::run_result listed = harness::run_program(list, 30.0);
   ASSERT_TRUE(listed.status.ok()) << listed.status.describe();
   const std::vector<std::string> lines = harness::lines_of(listed.out);
   const std::set<std::string> names(lines.begin(), lines.end());

   const harness::temp_folder game("steadyhand-list-");
   harness::spawn_options make;
   make.argv = {ASSETS_TOOL, game.path()};
   ASSERT_TRUE(harness::run_program(make, 120.0).status.ok());
   std::set<std::string> made;
   for (const auto &file : files_under(game.path()))
      made.insert(file.first);
   EXPECT_EQ(names, made);
}

TEST(ReproducibleAssets, SameBytesUnderAnyZoneLocaleUmaskAndClock)
{
   const fs::path work = harness::make_temp_dir("steadyhand-reproducible-");
   std::map<std::string, std::map<std::string, std::string>> made;
   for (const build_env &env : builds) {
      const fs::path out = work / env.name;
      const std::string game = (out / "game").string();
      std::vector<std::string> icons = {ASSETS_TOOL, "--icons", (out / "icons").string()};
      for (const std::string &size : icon_sizes())
         icons.push_back(size);
      for (const std::vector<std::string> &step :
           {std::vector<std::string>{ASSETS_TOOL, game},
            std::vector<std::string>{MAKE_BANK, game + "/patches.dat", SOUNDFONT,
                                     game + "/" + level_music_file,
                                     game + "/" + game_over_music_file},
            icons,
            std::vector<std::string>{ASSETS_TOOL, "--window-icon",
                                     (out / "window_icon.h").string()}}) {
         const std::string fault = run_step(env, step);
         ASSERT_EQ(fault, "") << env.name;
      }
      made[env.name] = files_under(out);
      std::set<std::string> names;
      for (const auto &file : made[env.name])
         names.insert(file.first);
      EXPECT_EQ(names, generated_by_build()) << env.name;

      const std::string &bank = made[env.name]["game/patches.dat"];
      const std::size_t line = bank.find("\n# Date: ");
      ASSERT_NE(line, std::string::npos) << env.name << ": the bank has no # Date: line";
      EXPECT_EQ(bank.substr(line + 9, 24), env.bank_date) << env.name;
   }

   for (std::size_t i = 1; i < std::size(builds); i += 2) {
      const auto &expected = made[builds[i - 1].name];
      const auto &actual = made[builds[i].name];
      for (const auto &[path, bytes] : expected) {
         const auto other = actual.find(path);
         ASSERT_NE(other, actual.end()) << builds[i].name << " made no " << path;
         EXPECT_TRUE(other->second == bytes)
            << path << ": " << builds[i].name << " against " << builds[i - 1].name << ", "
            << first_difference(bytes, other->second);
      }
   }
   fs::remove_all(work);
}

}  // namespace
