// The Debian package: built with CPack, installed with apt, started through the installed
// launcher from another folder, left through Exit, and removed again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::WithSound::no);

namespace {

namespace fs = std::filesystem;

const fs::path build_dir = fs::path(GAME_DIR).parent_path();

// A value from the build's CMakeCache.txt, such as the cpack that belongs to its cmake.
std::string cache_value(const std::string &name)
{
   std::ifstream cache(build_dir / "CMakeCache.txt");
   for (std::string line; std::getline(cache, line);) {
      if (line.rfind(name + ":", 0) == 0)
         return line.substr(line.find('=') + 1);
   }
   return {};
}

// Runs a program to its end; standard error comes back with standard output.
harness::RunResult run(const std::vector<std::string> &argv, double timeout_s = 120.0,
                       const std::string &working_dir = "")
{
   harness::SpawnOptions options;
   options.argv = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"};
   options.argv.insert(options.argv.end(), argv.begin(), argv.end());
   options.working_dir = working_dir;
   options.env["DEBIAN_FRONTEND"] = "noninteractive";
   return harness::run_program(options, timeout_s);
}

// apt waits for the dpkg lock when another apt or dpkg holds it, rather than failing at once.
harness::RunResult apt_get(std::vector<std::string> args)
{
   args.insert(args.begin(), {"apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=120"});
   return run(args, 300.0);
}

std::string package_field(const fs::path &deb, const std::string &name)
{
   std::string value = run({"dpkg-deb", "--field", deb.string(), name}).out;
   while (!value.empty() && value.back() == '\n')
      value.pop_back();
   return value;
}

std::string link_target(const std::string &path)
{
   std::error_code error;
   return fs::read_symlink(path, error).string();
}

class DebianPackage : public ::testing::Test {
 protected:
   void SetUp() override
   {
      if (geteuid() != 0)
         GTEST_SKIP() << "installing the package with apt-get needs root; run the tests as root "
                         "to test the package";
      // One test run at a time owns the machine's steadyhand package; the lock goes with the
      // process, so a crashed run does not hold it.
      lock_ = open("/tmp/steadyhand-package-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(lock_, 0) << "cannot open /tmp/steadyhand-package-test.lock";
      ASSERT_EQ(flock(lock_, LOCK_EX), 0);
      work_ = harness::make_owned_temp_dir("steadyhand-package-");
      // apt reads a local package as its unprivileged user.
      chmod(work_.c_str(), 0755);
   }

   // The package leaves the machine as the test found it, whether the test passed or not. The
   // package name is this project's: a steadyhand package left by a crashed run is replaced.
   void TearDown() override
   {
      if (installed_) {
         const harness::RunResult removal = apt_get({"remove", "steadyhand"});
         EXPECT_TRUE(removal.status.ok()) << "apt-get remove steadyhand:\n" << removal.out;
         EXPECT_FALSE(fs::exists("/usr/games/steadyhand"));
      }
      if (!work_.empty())
         fs::remove_all(work_);
      if (lock_ >= 0)
         close(lock_);
   }

   int lock_ = -1;
   std::string work_;
   bool installed_ = false;
};

TEST_F(DebianPackage, InstallsStartsFromAnywhereExitsAndRemoves)
{
   const std::string cpack = cache_value("CMAKE_CPACK_COMMAND");
   ASSERT_FALSE(cpack.empty()) << "no CMAKE_CPACK_COMMAND in " << build_dir / "CMakeCache.txt";
   const harness::RunResult built =
       run({cpack, "--config", (build_dir / "CPackConfig.cmake").string(), "-B", work_}, 600.0,
           build_dir.string());
   ASSERT_TRUE(built.status.ok()) << "cpack: " << built.status.describe() << "\n" << built.out;

   const std::string dpkg_arch = run({"dpkg", "--print-architecture"}).out;
   const std::string architecture = dpkg_arch.substr(0, dpkg_arch.find('\n'));
   std::vector<fs::path> debs;
   for (const auto &entry : fs::directory_iterator(work_)) {
      if (entry.path().extension() == ".deb")
         debs.push_back(entry.path());
   }
   ASSERT_EQ(debs.size(), 1u) << built.out;
   const fs::path deb = debs.front();
   const std::string version = package_field(deb, "Version");
   EXPECT_EQ(deb.filename().string(), "steadyhand_" + version + "_" + architecture + ".deb");
   EXPECT_EQ(package_field(deb, "Package"), "steadyhand");
   EXPECT_EQ(package_field(deb, "Section"), "games");
   EXPECT_EQ(package_field(deb, "Architecture"), architecture);
   EXPECT_NE(package_field(deb, "Depends").find("liballegro4.4 "), std::string::npos)
       << package_field(deb, "Depends");

   installed_ = true;
   const harness::RunResult install = apt_get({"install", "--no-install-recommends", deb.string()});
   ASSERT_TRUE(install.status.ok()) << "apt-get install:\n" << install.out;

   // Started from a folder that holds no game files, the launcher runs the game in its own.
   harness::GameProcess::Options options;
   options.executable = "/usr/games/steadyhand";
   options.working_dir = work_;
   harness::GameProcess game(options);
   harness::XClient x;
   ASSERT_TRUE(x.wait_for_window(10)) << game.stderr_text();
   const std::string proc = "/proc/" + std::to_string(game.pid());
   EXPECT_EQ(link_target(proc + "/exe"), "/usr/lib/games/steadyhand/steadyhand");
   EXPECT_EQ(link_target(proc + "/cwd"), "/usr/share/games/steadyhand");

   const harness::Picture menu =
       harness::Picture::load("/usr/share/games/steadyhand/BITMAP/menu.bmp");
   harness::Picture shown;
   x.wait_for_picture(menu, 10.0, &shown);
   EXPECT_SAME_PICTURE(shown, menu);

   x.wait_for_pointer_still();
   x.click_at(400, 480);
   const std::optional<harness::ExitStatus> status = game.wait(10.0);
   ASSERT_TRUE(status.has_value()) << "the game is still running after Exit was clicked";
   EXPECT_TRUE(status->ok()) << status->describe() << "\n" << game.stderr_text();
}

}  // namespace
