// Every file of the source is the project's own: licensecheck, run over the tree as a Debian
// sponsor runs it, finds no copyright holder but those named in debian/copyright. A planted
// notice of someone else's shows the check would see one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path source_dir = fs::path(TEST_SOURCE_DIR).parent_path();

std::string read_text(const fs::path &path)
{
   std::ifstream in(path, std::ios::binary);
   std::ostringstream text;
   text << in.rdbuf();
   return text.str();
}

// The holders the Debian package's notice names (years and addresses left out), which hold the
// instrument bank's SoundFont beside the project.
std::vector<std::string> named_holders()
{
   std::vector<std::string> names;
   std::istringstream notice(read_text(source_dir / "debian" / "copyright"));
   bool in_field = false;
   for (std::string line; std::getline(notice, line);) {
      if (line.rfind("Copyright:", 0) == 0) {
         in_field = true;
         line = line.substr(10);
      } else if (!in_field || line.empty() || line[0] != ' ') {
         in_field = false;
         continue;
      }
      const std::string name =
         std::regex_replace(line, std::regex(R"(^\s*[0-9, -]*|<[^>]*>|\s+$)"), "");
      if (!name.empty())
         names.push_back(name);
   }
   return names;
}

// What is left of a holder licensecheck found once the named holders, years and joining words
// are taken out: empty for a holder named in debian/copyright.
std::string unnamed_part(std::string holder, const std::vector<std::string> &names)
{
   for (const std::string &name : names) {
      for (std::size_t at; (at = holder.find(name)) != std::string::npos;)
         holder.erase(at, name.size());
   }
   return std::regex_replace(holder, std::regex(R"([0-9]|\band\b|[\s.,;()/-])"), "");
}

// By file, the holders licensecheck finds under `folder` that are not named in debian/copyright.
// Build folders, version control and the binary pictures (whose bytes it reads as words) are
// not looked at.
std::map<std::string, std::set<std::string>> foreign_holders(const fs::path &folder)
{
   std::string ignore = R"(^\./(\.git|build|build-[^/]*|obj-[^/]*|debian/(\.debhelper|tmp|)"
                        R"(steadyhand[^/]*))/|\.png$)";
   const std::string build = fs::relative(fs::path(GAME_DIR).parent_path(), folder).string();
   // A build folder inside the tree under a name of its own, taken literally.
   if (build.rfind("..", 0) != 0)
      ignore += "|^\\./" + std::regex_replace(build, std::regex("[^A-Za-z0-9_/-]"), "\\$&") + "/";
   harness::spawn_options options;
   options.argv = {"licensecheck", "-r", "--machine", "--copyright", "-i", ignore, "."};
   options.working_dir = folder.string();
   const harness::run_result result = harness::run_program(options, 300.0);
   EXPECT_TRUE(result.status.ok()) << "licensecheck: " << result.status.describe();

   const std::vector<std::string> names = named_holders();
   std::map<std::string, std::set<std::string>> foreign;
   std::istringstream lines(result.out);
   for (std::string line; std::getline(lines, line);) {
      const std::size_t first_tab = line.find('\t');
      const std::size_t second_tab = line.find('\t', first_tab + 1);
      if (second_tab == std::string::npos)
         continue;
      const std::string file = line.substr(0, first_tab);
      std::string holders = line.substr(second_tab + 1) + " / ";
      for (std::size_t at; (at = holders.find(" / ")) != std::string::npos;) {
         const std::string holder = holders.substr(0, at);
         holders.erase(0, at + 3);
         if (holder != "*No copyright*" && !unnamed_part(holder, names).empty())
            foreign[file].insert(holder);
      }
   }
   return foreign;
}

struct tree_case {
   const char *name;
   // Files planted in a folder of their own; none: the project's source tree itself.
   std::vector<std::pair<std::string, std::string>> planted;
   std::map<std::string, std::set<std::string>> expected;
};

TEST(CopyrightHolders, OnlyTheProjectAndWhatDebianCopyrightNames)
{
   harness::spawn_options look_up;
   look_up.argv = {"/bin/sh", "-c", "command -v licensecheck"};
   if (!harness::run_program(look_up).status.ok())
      GTEST_SKIP() << "licensecheck is not installed (Debian package licensecheck)";
   ASSERT_FALSE(named_holders().empty()) << "no holder named in debian/copyright";

   const std::vector<tree_case> cases = {
      {"the source tree", {}, {}},
      {"a planted notice",
       // Split, or licensecheck would read the notices as this very file's.
       {{"ours.cpp", "// Copy"
                     "right 2026 The Steady Hand developers\nint ours;\n"},
        {"theirs.h", "// Copy"
                     "right 2019 Someone Else\nint theirs;\n"}},
       {{"./theirs.h", {"2019 Someone Else"}}}},
   };
   for (const tree_case &c : cases) {
      fs::path folder = source_dir;
      if (!c.planted.empty()) {
         folder = harness::make_temp_dir("steadyhand-holders-");
         for (const auto &[file, text] : c.planted)
            std::ofstream(folder / file) << text;
      }
      const auto actual = foreign_holders(folder);
      EXPECT_EQ(actual, c.expected) << c.name;
      if (!c.planted.empty())
         fs::remove_all(folder);
   }
}

}  // namespace
