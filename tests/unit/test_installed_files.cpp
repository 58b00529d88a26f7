// The installed game as `cmake --install` lays it out, staged with DESTDIR: the Debian games
// layout, the launcher's folders, and the desktop entry, metainfo, manual pages, icons and
// `copyright` file as Debian's own validators and the SoundFont's `copyright` file see them;
// and the placeholder addresses, which appear only where the developer guide's list says.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "install.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path &path)
{
   std::ifstream in(path, std::ios::binary);
   std::ostringstream text;
   text << in.rdbuf();
   return text.str();
}

using harness::cache_value;
using harness::run_merged;

std::set<std::string> files_under(const fs::path &folder)
{
   std::set<std::string> files;
   for (const auto &entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_directory())
         files.insert(entry.path().lexically_relative(folder).string());
   }
   return files;
}

bool executable(const fs::path &path)
{
   struct stat info;
   return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) == 0111;
}

// The value of one field in a paragraph of a Debian licence file, continuation lines included.
std::string field(const std::string &paragraph, const std::string &name)
{
   std::istringstream lines(paragraph);
   std::string value;
   bool inside = false;
   for (std::string line; std::getline(lines, line);) {
      if (inside && !line.empty() && (line[0] == ' ' || line[0] == '\t'))
         value += "\n" + line.substr(line.find_first_not_of(" \t"));
      else
         inside = false;
      if (line.rfind(name + ":", 0) == 0) {
         inside = true;
         const std::size_t start = line.find_first_not_of(" \t", name.size() + 1);
         value = start == std::string::npos ? "" : line.substr(start);
      }
   }
   return value;
}

std::string first_line(const std::string &text)
{
   return text.substr(0, text.find('\n'));
}

// The paragraph of a Debian copyright file whose Files field is `files`.
std::string paragraph_for(const std::string &copyright, const std::string &files)
{
   const std::string start = "Files: " + files + "\n";
   const std::size_t begin = copyright.find(start);
   if (begin == std::string::npos)
      return {};
   const std::size_t end = copyright.find("\n\n", begin);
   return copyright.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

class InstalledFiles : public ::testing::Test {
  protected:
   static void SetUpTestSuite()
   {
      stage_ = new std::string(harness::make_temp_dir("steadyhand-install-"));
      install_ = new harness::run_result(harness::install_build("/usr", *stage_ + "/root"));
   }

   static void TearDownTestSuite()
   {
      fs::remove_all(*stage_);
      delete install_;
      delete stage_;
   }

   void SetUp() override
   {
      ASSERT_TRUE(install_->status.ok() && !install_->timed_out)
         << "cmake --install: " << install_->status.describe() << "\n"
         << install_->out;
   }

   static fs::path usr() { return fs::path(*stage_) / "root/usr"; }

   static std::string *stage_;
   static harness::run_result *install_;
};

std::string *InstalledFiles::stage_ = nullptr;
harness::run_result *InstalledFiles::install_ = nullptr;

TEST_F(InstalledFiles, LayOutTheGameAsDebianGamesAre)
{
   EXPECT_TRUE(executable(usr() / "games/steadyhand"));
   EXPECT_TRUE(executable(usr() / "games/steadyhand-check"));
   EXPECT_TRUE(executable(usr() / "games/steadyhand-levels"));
   EXPECT_TRUE(executable(usr() / "lib/games/steadyhand/steadyhand"));
   // The instruments are data, the same on every architecture, but the software synth reads
   // them from beside the executable only: a relative link there, which a moved tree keeps.
   const fs::path bank = usr() / "share/games/steadyhand/patches.dat";
   EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bank)));
   EXPECT_EQ(fs::file_size(bank), fs::file_size(fs::path(GAME_DIR) / "patches.dat"));
   const fs::path link = usr() / "lib/games/steadyhand/patches.dat";
   EXPECT_TRUE(fs::is_symlink(link));
   std::error_code error;
   EXPECT_EQ(fs::read_symlink(link, error), "../../../share/games/steadyhand/patches.dat");
   EXPECT_TRUE(fs::equivalent(link, bank, error)) << error.message();
   EXPECT_EQ(std::set<std::string>({"patches.dat", "steadyhand"}),
             files_under(usr() / "lib/games/steadyhand"));

   // The data folder holds the game folder's pictures, sounds and instruments and nothing else:
   // the desktop's files belong under share/, not under share/games/.
   std::set<std::string> game_data = files_under(fs::path(GAME_DIR) / "BITMAP");
   std::set<std::string> sounds = files_under(fs::path(GAME_DIR) / "SOUND");
   std::set<std::string> expected;
   for (const std::string &name : game_data)
      expected.insert("steadyhand/BITMAP/" + name);
   for (const std::string &name : sounds)
      expected.insert("steadyhand/SOUND/" + name);
   expected.insert("steadyhand/patches.dat");
   EXPECT_EQ(game_data.size(), 12u);
   EXPECT_EQ(sounds.size(), 4u);
   EXPECT_EQ(files_under(usr() / "share/games"), expected);

   EXPECT_TRUE(fs::is_regular_file(usr() / "share/applications/steadyhand.desktop"));
   EXPECT_TRUE(fs::is_regular_file(usr() / "share/metainfo/org.example.steadyhand.metainfo.xml"));
   EXPECT_TRUE(fs::is_regular_file(usr() / "share/man/man6/steadyhand.6.gz"));
   // A manual page for each program among the games.
   for (const std::string &program : files_under(usr() / "games"))
      EXPECT_TRUE(fs::is_regular_file(usr() / "share/man/man6" / (program + ".6.gz"))) << program;
   EXPECT_TRUE(fs::is_regular_file(usr() / "share/doc/steadyhand/copyright"));
}

TEST_F(InstalledFiles, LauncherNamesTheFinalFoldersNotTheStagingRoot)
{
   const std::string launcher = read_text(usr() / "games/steadyhand");
   for (const char *line : {"\ndatadir='/usr/share/games/steadyhand'\n",
                            "\nexecutable='/usr/lib/games/steadyhand/steadyhand'\n",
                            "\nchecker='/usr/games/steadyhand-check'\n"})
      EXPECT_NE(launcher.find(line), std::string::npos) << line << " not in:\n" << launcher;
   EXPECT_EQ(launcher.find(*stage_), std::string::npos) << launcher;
   const harness::run_result syntax =
      run_merged({"sh", "-n", (usr() / "games/steadyhand").string()});
   EXPECT_TRUE(syntax.status.ok()) << syntax.out;
}

TEST_F(InstalledFiles, DesktopEntryPassesDesktopFileValidate)
{
   const fs::path entry = usr() / "share/applications/steadyhand.desktop";
   const harness::run_result result = run_merged({"desktop-file-validate", entry.string()});
   EXPECT_TRUE(result.status.ok()) << result.status.describe();
   EXPECT_EQ(result.out, "");
   const std::string text = read_text(entry);
   EXPECT_NE(text.find("\nExec=/usr/games/steadyhand\n"), std::string::npos) << text;
   EXPECT_NE(text.find("\nIcon=steadyhand\n"), std::string::npos) << text;
}

TEST_F(InstalledFiles, MetainfoPassesAppstreamValidate)
{
   const fs::path metainfo = usr() / "share/metainfo/org.example.steadyhand.metainfo.xml";
   // No one file passes --strict under both AppStream 0.16 (Debian 12), which calls
   // <developer> unknown, and 1.0 (Debian 13), which calls <developer_name> deprecated; both
   // say so in an info line only, so any error or warning line is a fault on either.
   const harness::run_result result =
      run_merged({"appstreamcli", "validate", "--no-net", metainfo.string()});
   EXPECT_TRUE(result.status.ok()) << result.status.describe() << "\n" << result.out;
   std::istringstream said(result.out);
   for (std::string line; std::getline(said, line);)
      EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
   // Its launchable is the installed desktop entry; its developer and homepage are what
   // AppStream 1.0 asks for.
   const std::string text = read_text(metainfo);
   for (const char *element :
        {"<developer id=\"org.example\">\n    <name>The Steady Hand developers</name>",
         "<url type=\"homepage\">https://steadyhand.example.org/</url>"})
      EXPECT_NE(text.find(element), std::string::npos) << element;
   EXPECT_NE(text.find("<launchable type=\"desktop-id\">steadyhand.desktop</launchable>"),
             std::string::npos);
   // What a software centre shows and searches: a release, an honest rating of the last
   // screen's face and blood, and the words a player would look for.
   EXPECT_NE(text.find("<release version=\"" + cache_value("CMAKE_PROJECT_VERSION") + "\""),
             std::string::npos);
   EXPECT_NE(text.find("<content_rating type=\"oars-1.1\">"), std::string::npos);
   EXPECT_NE(text.find("<content_attribute id=\"violence-bloodshed\">mild</content_attribute>"),
             std::string::npos);
   for (const char *word : {"mouse", "maze", "dexterity", "scary"})
      EXPECT_NE(text.find(std::string("<keyword>") + word + "</keyword>"), std::string::npos)
         << word;
   EXPECT_NE(text.find("sudden loud sound"), std::string::npos);
}

// Each page passes mandoc's lint and gives lexgrog its one-line summary; each names the other,
// and says what a player needs from it.
TEST_F(InstalledFiles, ManualPagesPassMandocLintAndLexgrog)
{
   struct page_case {
      const char *name;
      std::vector<std::string> says;
   };
   const page_case pages[] = {
      {"steadyhand",
       {"sudden loud sound", "/usr/lib/games/steadyhand/patches.dat", "CUSTOM LEVELS",
        "TROUBLESHOOTING", "No sound", "wrong folder", "close button", "seat * fallback true",
        "GAME OVER", "Escape", "any key", "steadyhand\\-check (6)", "steadyhand\\-levels (6)"}},
      {"steadyhand-check",
       {"EXIT STATUS", "all pictures fit the game", "/usr/share/games/steadyhand",
        "steadyhand (6)"}},
      {"steadyhand-levels", {"EXIT STATUS", "\\-\\-seed", "\\-\\-difficulty", "steadyhand (6)"}},
   };
   for (const page_case &page : pages) {
      const fs::path file = usr() / "share/man/man6" / (std::string(page.name) + ".6.gz");
      const harness::run_result lint =
         run_merged({"mandoc", "-T", "lint", "-W", "style", file.string()});
      EXPECT_TRUE(lint.status.ok()) << page.name << ": " << lint.status.describe();
      EXPECT_EQ(lint.out, "") << page.name;

      const harness::run_result whatis = run_merged({"lexgrog", file.string()});
      EXPECT_TRUE(whatis.status.ok()) << whatis.out;
      EXPECT_NE(whatis.out.find("\"" + std::string(page.name) + " - "), std::string::npos)
         << whatis.out;

      const harness::run_result shown = run_merged({"gzip", "-dc", file.string()});
      ASSERT_TRUE(shown.status.ok()) << shown.out;
      for (const std::string &text : page.says)
         EXPECT_NE(shown.out.find(text), std::string::npos)
            << page.name << ".6 lacks \"" << text << "\"";
   }
}

TEST_F(InstalledFiles, IconsArePngsOfTheirThemeSize)
{
   const fs::path theme = usr() / "share/icons/hicolor";
   std::set<int> sizes;
   for (const auto &entry : fs::directory_iterator(theme)) {
      const std::string folder = entry.path().filename().string();
      const int size = std::stoi(folder);
      ASSERT_EQ(folder, std::to_string(size) + "x" + std::to_string(size));
      const fs::path png = entry.path() / "apps/steadyhand.png";
      cairo_surface_t *icon = cairo_image_surface_create_from_png(png.c_str());
      ASSERT_EQ(cairo_surface_status(icon), CAIRO_STATUS_SUCCESS) << png;
      EXPECT_EQ(cairo_image_surface_get_width(icon), size) << png;
      EXPECT_EQ(cairo_image_surface_get_height(icon), size) << png;
      // An opaque tile with rounded, transparent corners.
      cairo_surface_flush(icon);
      const unsigned char *data = cairo_image_surface_get_data(icon);
      const int stride = cairo_image_surface_get_stride(icon);
      auto alpha = [&](int x, int y) {
         return *reinterpret_cast<const std::uint32_t *>(data + y * stride + 4 * x) >> 24;
      };
      EXPECT_EQ(alpha(size / 2, size / 2), 255u) << png;
      EXPECT_EQ(alpha(0, 0), 0u) << png;
      cairo_surface_destroy(icon);
      sizes.insert(size);
   }
   for (int size : {16, 32, 48, 64, 128, 256})
      EXPECT_EQ(sizes.count(size), 1u) << size << "x" << size << " missing";
}

TEST_F(InstalledFiles, CopyrightCreditsTheSoundFontUnderItsOwnLicence)
{
   const std::string copyright = read_text(usr() / "share/doc/steadyhand/copyright");
   EXPECT_EQ(copyright.rfind(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
             0u);
   const std::string header = copyright.substr(0, copyright.find("\n\n"));
   EXPECT_NE(field(header, "Source"), "");
   EXPECT_EQ(field(paragraph_for(copyright, "*"), "License"), "Expat");

   // The instrument bank is built, not in the source, so no Files paragraph can name it: the
   // header gives the SoundFont's own copyright and licence for it, as Debian's package of the
   // SoundFont states them, beside the game's.
   const std::string soundfont =
      paragraph_for(read_text("/usr/share/doc/timgm6mb-soundfont/copyright"), "TimGM6mb.sf2");
   ASSERT_NE(soundfont, "")
      << "timgm6mb-soundfont's `copyright` file has no TimGM6mb.sf2 paragraph";
   const std::string licence = first_line(field(soundfont, "License"));
   EXPECT_EQ(field(header, "License"), "Expat and " + licence);
   std::istringstream holders(field(soundfont, "Copyright"));
   for (std::string holder; std::getline(holders, holder);)
      EXPECT_NE(field(header, "Copyright").find(holder), std::string::npos) << holder;
   EXPECT_NE(field(header, "Comment").find("patches.dat"), std::string::npos) << header;
   EXPECT_NE(copyright.find("\nLicense: " + licence + "\n "), std::string::npos)
      << "no stand-alone paragraph with the licence's text";
}

// The project has no public address yet; its placeholders, example.org and the reverse name
// org.example, stand where the developer guide's list says and nowhere else, so a packager who
// sets them there has set them all.
TEST_F(InstalledFiles, PlaceholdersStandOnlyWhereTheGuideListsThem)
{
   const auto holds_placeholder = [](const fs::path &file) {
      const std::string text = read_text(file);
      return text.find("example.org") != std::string::npos ||
             text.find("org.example") != std::string::npos;
   };
   std::set<std::string> installed;
   for (const std::string &file : files_under(usr())) {
      if (file.find("org.example") != std::string::npos || holds_placeholder(usr() / file))
         installed.insert(file);
   }
   EXPECT_EQ(installed, std::set<std::string>(
                           {"lib/games/steadyhand/steadyhand", "share/doc/steadyhand/copyright",
                            "share/metainfo/org.example.steadyhand.metainfo.xml"}));

   // The package's own files, not what a package build leaves in debian/.
   const fs::path source = fs::path(TEST_SOURCE_DIR).parent_path();
   std::set<std::string> in_source;
   for (const char *folder :
        {"", "cmake", "debian", "debian/source", "debian/tests", "packaging"}) {
      for (const auto &entry : fs::directory_iterator(source / folder)) {
         const std::string name = fs::relative(entry.path(), source).string();
         if (entry.is_regular_file() && holds_placeholder(entry.path()))
            in_source.insert(name);
      }
   }
   const std::set<std::string> listed = {
      "CMakeLists.txt", "cmake/install.cmake", "debian/changelog",
      "debian/control", "debian/copyright",    "packaging/org.example.steadyhand.metainfo.xml"};
   EXPECT_EQ(in_source, listed);
   const std::string guide = read_text(source / "docs/DEVELOPING.md");
   const std::size_t section = guide.find("## Placeholders for a packager");
   ASSERT_NE(section, std::string::npos) << "the developer guide has no list of placeholders";
   const std::string list = guide.substr(section, guide.find("\n## ", section + 1) - section);
   for (const std::string &file : listed)
      EXPECT_NE(list.find("`" + file + "`"), std::string::npos)
         << file << " is not in the developer guide's list of placeholders";
}

// Installed under a prefix with a space and a quote in it, the launcher still starts the game
// in its data folder from anywhere: without a display the game gets past its pictures and
// stops at opening the window.
TEST_F(InstalledFiles, LauncherQuotesItsFolders)
{
   const std::string prefix = *stage_ + "/it's a game";
   const harness::run_result install = harness::install_build(prefix);
   ASSERT_TRUE(install.status.ok()) << install.out;

   const harness::run_result game =
      run_merged({prefix + "/games/steadyhand"}, {}, *stage_, {"DISPLAY"});
   EXPECT_TRUE(game.status.exited && game.status.code == 1) << game.status.describe();
   EXPECT_EQ(game.out.find("BITMAP"), std::string::npos) << game.out;
   EXPECT_NE(game.out.find("steadyhand: cannot "), std::string::npos) << game.out;
}

}  // namespace
