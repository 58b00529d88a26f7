// The Debian packages as a packager makes them: built with dpkg-buildpackage from a copy of the
// source, checked by lintian, tested by their own autopkgtest, installed with apt, started
// through the installed launcher from another folder and with a level pack, left through Exit,
// and purged with nothing of them left.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::no);

namespace {

namespace fs = std::filesystem;

const fs::path source_dir = fs::path(TEST_SOURCE_DIR).parent_path();
const char *const package_lock = "/var/lib/dpkg";

// Runs a program to its end; standard error comes back with standard output.
harness::run_result run(const std::vector<std::string> &argv, double timeout_s = 120.0,
                        const std::string &working_dir = "")
{
   harness::spawn_options options;
   options.argv = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"};
   options.argv.insert(options.argv.end(), argv.begin(), argv.end());
   options.working_dir = working_dir;
   options.env["DEBIAN_FRONTEND"] = "noninteractive";
   return harness::run_program(options, timeout_s);
}

// apt waits for the dpkg lock when another apt or dpkg holds it, rather than failing at once.
harness::run_result apt_get(std::vector<std::string> args)
{
   args.insert(args.begin(), {"apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300"});
   return run(args, 600.0);
}

std::string trimmed(std::string text)
{
   while (!text.empty() && text.back() == '\n')
      text.pop_back();
   return text;
}

std::string package_field(const fs::path &deb, const std::string &name)
{
   return trimmed(run({"dpkg-deb", "--field", deb.string(), name}).out);
}

// The package that holds the Allegro library the built game loads, as `dpkg -S` names it.
std::string allegro_package()
{
   for (const std::string &line : harness::lines_of(run({"ldd", GAME_DIR "/steadyhand"}).out)) {
      const std::size_t arrow = line.find(" => ");
      if (line.find("liballeg.so") == std::string::npos || arrow == std::string::npos)
         continue;
      const std::string path = line.substr(arrow + 4, line.find(" (") - arrow - 4);
      const std::string owner = run({"dpkg", "-S", fs::canonical(path).string()}).out;
      return owner.substr(0, owner.find_first_of(":"));
   }
   return "";
}

std::string link_target(const std::string &path)
{
   std::error_code error;
   return fs::read_symlink(path, error).string();
}

const char *const packages[] = {"steadyhand", "steadyhand-data"};

// What the packages installed: every file and link dpkg lists for them.
std::vector<std::string> installed_files()
{
   std::vector<std::string> files;
   for (const char *package : packages) {
      for (const std::string &path : harness::lines_of(run({"dpkg-query", "-L", package}).out)) {
         std::error_code error;
         if (fs::is_symlink(path, error) || fs::is_regular_file(path, error))
            files.push_back(path);
      }
   }
   return files;
}

class DebianPackage : public ::testing::Test {
  protected:
   void SetUp() override
   {
      if (geteuid() != 0)
         GTEST_SKIP() << "installing the packages with apt-get needs root; run the tests as root "
                         "to test the packages";
      // One test run at a time owns the machine's steadyhand packages; the lock goes with the
      // process, so a crashed run does not hold it. It is taken on the package database's
      // folder, which every run on the machine sees and none has to make (dpkg's own locks are
      // fcntl locks on files inside it, which this does not touch).
      lock_ = open(package_lock, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(lock_, 0) << "cannot open " << package_lock;
      ASSERT_EQ(flock(lock_, LOCK_EX), 0);
      work_ = harness::make_temp_dir("steadyhand-package-");
      // apt reads a local package as its unprivileged user.
      chmod(work_.c_str(), 0755);
   }

   // The packages leave the machine as the test found it, whether the test passed or not. The
   // package names are this project's: packages left by a crashed run are replaced.
   void TearDown() override
   {
      if (installed_) {
         const harness::run_result removal = apt_get({"purge", "steadyhand", "steadyhand-data"});
         EXPECT_TRUE(removal.status.ok()) << "apt-get purge:\n" << removal.out;
         EXPECT_FALSE(fs::exists("/usr/games/steadyhand"));
      }
      if (!work_.empty())
         fs::remove_all(work_);
      if (lock_ >= 0)
         close(lock_);
   }

   // The source as a fresh clone of it holds it: the files git tracks, and new ones not ignored,
   // so that no build folder comes along.
   ::testing::AssertionResult copy_source(const fs::path &to)
   {
      const harness::run_result listed = run({"git", "-C", source_dir.string(), "ls-files",
                                              "--cached", "--others", "--exclude-standard"});
      if (!listed.status.ok())
         return ::testing::AssertionFailure() << "git ls-files:\n" << listed.out;
      for (const std::string &name : harness::lines_of(listed.out)) {
         std::error_code error;
         const fs::path from = source_dir / name;
         if (!fs::exists(fs::symlink_status(from)))
            continue;  // deleted in the working tree
         fs::create_directories((to / name).parent_path());
         fs::copy(from, to / name, fs::copy_options::copy_symlinks, error);
         if (error)
            return ::testing::AssertionFailure()
                   << "cannot copy " << from << ": " << error.message();
      }
      return ::testing::AssertionSuccess();
   }

   int lock_ = -1;
   std::string work_;
   bool installed_ = false;
};

TEST_F(DebianPackage, BuildsPassesLintianAndAutopkgtestInstallsPlaysAndPurges)
{
   const fs::path tree = fs::path(work_) / "steadyhand";
   ASSERT_TRUE(copy_source(tree));
   // As the developer guide has a packager do it: the build dependencies that debian/control
   // declares.
   const harness::run_result build_dep = apt_get({"build-dep", "--no-remove", tree.string() + "/"});
   ASSERT_TRUE(build_dep.status.ok()) << "apt-get build-dep:\n" << build_dep.out;
   const harness::run_result deps = run({"dpkg-checkbuilddeps"}, 60.0, tree.string());
   ASSERT_TRUE(deps.status.ok()) << "debian/control's Build-Depends are not all installed:\n"
                                 << deps.out;
   const harness::run_result built =
      run({"dpkg-buildpackage", "-us", "-uc", "-b", "-j2"}, 1500.0, tree.string());
   ASSERT_TRUE(built.status.ok() && !built.timed_out)
      << "dpkg-buildpackage: " << built.status.describe() << "\n"
      << built.out;

   const std::string version =
      trimmed(run({"dpkg-parsechangelog", "-S", "Version"}, 60.0, tree.string()).out);
   const std::string architecture = trimmed(run({"dpkg", "--print-architecture"}).out);
   const fs::path game_deb =
      fs::path(work_) / ("steadyhand_" + version + "_" + architecture + ".deb");
   const fs::path data_deb = fs::path(work_) / ("steadyhand-data_" + version + "_all.deb");
   const fs::path symbols_deb =
      fs::path(work_) / ("steadyhand-dbgsym_" + version + "_" + architecture + ".deb");
   const fs::path changes =
      fs::path(work_) / ("steadyhand_" + version + "_" + architecture + ".changes");
   for (const fs::path &file : {game_deb, data_deb, symbols_deb, changes})
      ASSERT_TRUE(fs::is_regular_file(file)) << file << " was not built:\n" << built.out;

   EXPECT_EQ(package_field(game_deb, "Architecture"), architecture);
   EXPECT_EQ(package_field(game_deb, "Section"), "games");
   const std::string depends = package_field(game_deb, "Depends");
   // The Allegro library's package is named by the release (liballegro4.4 on Debian 12,
   // liballegro4.4t64 on 13): it is whichever installed package holds the library the game
   // was linked with.
   const std::string allegro = allegro_package();
   ASSERT_FALSE(allegro.empty()) << "no installed package holds the game's Allegro library";
   EXPECT_NE((", " + depends).find(", " + allegro + " ("), std::string::npos)
      << "Depends does not name " << allegro << ": " << depends;
   EXPECT_NE(depends.find("steadyhand-data (= " + version + ")"), std::string::npos) << depends;
   // steadyhand-levels reads the DejaVu fonts at run time, which no library dependency brings.
   EXPECT_NE(depends.find("fonts-dejavu-core"), std::string::npos) << depends;
   EXPECT_EQ(package_field(data_deb, "Architecture"), "all");
   EXPECT_EQ(package_field(data_deb, "Multi-Arch"), "foreign");
   const std::string soundfont =
      trimmed(run({"dpkg-query", "-f", "${Version}", "-W", "timgm6mb-soundfont"}).out);
   EXPECT_EQ(package_field(data_deb, "Built-Using"), "timgm6mb-soundfont (= " + soundfont + ")");
   // The data, not the game, carries the pictures, sounds and instruments.
   const std::string game_contents = run({"dpkg-deb", "--contents", game_deb.string()}).out;
   const std::string data_contents = run({"dpkg-deb", "--contents", data_deb.string()}).out;
   EXPECT_EQ(game_contents.find("/usr/share/games/"), std::string::npos) << game_contents;
   EXPECT_NE(game_contents.find("./usr/lib/games/steadyhand/patches.dat -> "
                                "../../../share/games/steadyhand/patches.dat"),
             std::string::npos)
      << game_contents;
   for (const char *file : {"patches.dat", levels[0].image_file, level_music_file}) {
      const std::string installed = "./usr/share/games/steadyhand/" + std::string(file) + "\n";
      EXPECT_NE(data_contents.find(installed), std::string::npos) << file;
   }
   std::cout << "package sizes: " << game_deb.filename().string() << " " << fs::file_size(game_deb)
             << " bytes, " << data_deb.filename().string() << " " << fs::file_size(data_deb)
             << " bytes\n";

   // No error and no warning; what remains are informational and pedantic notes.
   const harness::run_result lintian = run(
      {"lintian", "--pedantic", "-E", "-I", "--fail-on", "error,warning", changes.string()}, 600.0);
   EXPECT_TRUE(lintian.status.ok()) << "lintian: " << lintian.status.describe() << "\n"
                                    << lintian.out;
   for (const std::string &line : harness::lines_of(lintian.out))
      EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;

   // The packages' own tests, run by autopkgtest on this machine; it installs the packages.
   // Its set-up gives up when another dpkg is at work on the machine at that moment; that is
   // the machine's failure, not the package's, and is tried again.
   installed_ = true;
   harness::run_result autopkgtest;
   for (int attempt = 0; attempt < 3; ++attempt) {
      autopkgtest = run({"autopkgtest", "--no-built-binaries", game_deb.string(), data_deb.string(),
                         tree.string() + "/", "--", "null"},
                        900.0);
      if (autopkgtest.out.find("/var/lib/dpkg/updates contains some files") == std::string::npos)
         break;
      harness::sleep_for(30.0);
   }
   EXPECT_TRUE(autopkgtest.status.ok()) << "autopkgtest: " << autopkgtest.status.describe() << "\n"
                                        << autopkgtest.out;
   for (const char *test : {"menu-exit            PASS", "check-data           PASS"})
      EXPECT_NE(autopkgtest.out.find(test), std::string::npos) << test << "\n" << autopkgtest.out;
   // Installed again with apt, whatever autopkgtest left.
   const harness::run_result install =
      apt_get({"install", "--no-install-recommends", "--no-remove", "--reinstall",
               game_deb.string(), data_deb.string()});
   ASSERT_TRUE(install.status.ok()) << "apt-get install:\n" << install.out;

   // Started from a folder that holds no game files, the launcher runs the game in its own.
   {
      harness::game_process::game_options options;
      options.executable = "/usr/games/steadyhand";
      options.working_dir = work_;
      harness::game_driver game(options, {{"/usr/share/games/steadyhand"}});
      ASSERT_TRUE(game.x().wait_for_window(10)) << game.process().stderr_text();
      const std::string proc = "/proc/" + std::to_string(game.process().pid());
      EXPECT_EQ(link_target(proc + "/exe"), "/usr/lib/games/steadyhand/steadyhand");
      EXPECT_EQ(link_target(proc + "/cwd"), "/usr/share/games/steadyhand");

      // The installed menu, and out through Exit.
      ASSERT_TRUE(game.wait_for_menu());
      ASSERT_TRUE(game.click(button_action::quit));
      ASSERT_TRUE(game.wait_for_clean_exit());
   }

   // Purged, the packages leave nothing of theirs behind.
   const std::vector<std::string> files = installed_files();
   EXPECT_GT(files.size(), 30u);
   installed_ = false;
   const harness::run_result purge = apt_get({"purge", "steadyhand", "steadyhand-data"});
   ASSERT_TRUE(purge.status.ok()) << "apt-get purge:\n" << purge.out;
   for (const std::string &file : files)
      EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file << " is left after the purge";
   for (const char *folder : {"/usr/lib/games/steadyhand", "/usr/share/games/steadyhand",
                              "/usr/share/doc/steadyhand", "/usr/share/doc/steadyhand-data"})
      EXPECT_FALSE(fs::exists(folder)) << folder << " is left after the purge";
}

}  // namespace
