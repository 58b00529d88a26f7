// Level packs through the installed launcher, `steadyhand FOLDER`: a folder of four level
// pictures is played to the end with the installed menu, sounds and last screen; a folder that
// does not fit is refused with the checker's lines; bad arguments are refused; hostile folder
// names are taken as they are; and the private folder the game runs in is gone afterwards,
// however the game ends.
#include <allegro.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::no);

namespace {

namespace fs = std::filesystem;

using harness::run_merged;

std::set<std::string> entries(const fs::path &folder)
{
   std::set<std::string> names;
   for (const auto &entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
   return names;
}

// The pack's levels: a straight corridor of the path colour up the middle of the window, in
// colours of each level's own, so that the screen tells a pack level from an installed one.
struct pack_level {
   uint32_t wall;
   uint32_t path;
};
const pack_level pack_levels[] = {
   {0x203040, 0xE0D020}, {0x402030, 0x20E0D0}, {0x304020, 0xD020E0}, {0x101010, 0xF0F0F0}};
// The corridor runs into the finish band at the top and stops short of the bottom edge, as
// the checker asks of a level.
const int corridor_left = start_point.x - 40;
const int corridor_right = start_point.x + 40;
const int corridor_bottom = window_height - 1 - wall_margin;

harness::picture pack_picture(int level)
{
   const pack_level &colours = pack_levels[level - 1];
   harness::picture image(window_width, window_height, colours.wall);
   for (int y = 0; y <= corridor_bottom; ++y)
      for (int x = corridor_left; x <= corridor_right; ++x)
         image.set(x, y, colours.path);
   return image;
}

// Writes pictures as BMP files through the library, as a player's paint program would.
void save_pictures(const std::map<fs::path, harness::picture> &pictures)
{
   ASSERT_TRUE(harness::start_allegro()) << allegro_error;
   for (const auto &[path, image] : pictures) {
      BITMAP *bitmap = create_bitmap_ex(32, image.width(), image.height());
      for (int y = 0; y < image.height(); ++y)
         for (int x = 0; x < image.width(); ++x) {
            const uint32_t rgb = image.at(x, y);
            putpixel(bitmap, x, y, makecol32(rgb >> 16, (rgb >> 8) & 255, rgb & 255));
         }
      fs::create_directories(path.parent_path());
      EXPECT_EQ(save_bitmap(path.c_str(), bitmap, nullptr), 0) << path;
      destroy_bitmap(bitmap);
   }
}

void make_pack(const fs::path &folder)
{
   std::map<fs::path, harness::picture> pictures;
   for (int level = 1; level <= level_count; ++level)
      pictures[folder / numbered_level(level).image_file] = pack_picture(level);
   save_pictures(pictures);
}

// The game's child of the launcher, once the launcher has started it.
pid_t game_of(pid_t launcher, const std::string &executable)
{
   pid_t found = 0;
   harness::wait_until(
      [&] {
         std::ifstream children("/proc/" + std::to_string(launcher) + "/task/" +
                                std::to_string(launcher) + "/children");
         for (pid_t child; children >> child;) {
            std::error_code error;
            if (fs::read_symlink("/proc/" + std::to_string(child) + "/exe", error) == executable) {
               found = child;
               return true;
            }
         }
         return false;
      },
      10.0, 0.02);
   return found;
}

class LevelPack : public ::testing::Test {
  protected:
   // One install for every test, under a prefix whose name the launcher must quote.
   static void SetUpTestSuite()
   {
      stage_ = new std::string(harness::make_temp_dir("steadyhand-pack-"));
      install_ = new harness::run_result(harness::install_build(prefix()));
   }

   static void TearDownTestSuite()
   {
      fs::remove_all(*stage_);
      delete install_;
      delete stage_;
   }

   void SetUp() override
   {
      ASSERT_TRUE(install_->status.ok()) << "cmake --install:\n" << install_->out;
      // The launcher's private folders go under a TMPDIR of the test's own, so that what it
      // leaves behind can be seen.
      tmp_ = fs::path(*stage_) / ("tmp-" + harness::current_test_name());
      fs::create_directories(tmp_);
   }

   static std::string prefix() { return *stage_ + "/it's \"installed\" $HOME `here`"; }
   static std::string launcher() { return prefix() + "/games/steadyhand"; }
   static std::string executable() { return prefix() + "/lib/games/steadyhand/steadyhand"; }
   static fs::path data() { return fs::path(prefix()) / "share/games/steadyhand"; }

   harness::game_process::game_options options_for(const std::vector<std::string> &args) const
   {
      harness::game_process::game_options options;
      options.executable = launcher();
      options.args = args;
      options.working_dir = *stage_;
      options.env["TMPDIR"] = tmp_.string();
      return options;
   }

   static std::string *stage_;
   static harness::run_result *install_;
   fs::path tmp_;
};

std::string *LevelPack::stage_ = nullptr;
harness::run_result *LevelPack::install_ = nullptr;

// A pack named with a leading dash, a space and a newline, given after "--" and relative to the
// working directory, is played through its four levels to the installed last screen.
TEST_F(LevelPack, PlaysAPackOfFourPicturesToTheEnd)
{
   const std::string name = "-my levels\n(four)";
   const fs::path pack = fs::path(*stage_) / name;
   make_pack(pack);
   harness::game_driver game(options_for({"--", name}), {{pack.string(), data().string()}});
   ASSERT_TRUE(game.x().wait_for_window(10)) << game.process().stderr_text();

   // The game runs in a private folder of links: the pack's levels, the installed rest.
   const pid_t child = game_of(game.process().pid(), executable());
   ASSERT_NE(child, 0) << "the launcher started no game";
   const std::set<std::string> folders = entries(tmp_);
   ASSERT_EQ(folders.size(), 1u);
   const fs::path work = tmp_ / *folders.begin();
   std::error_code error;
   EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(child) + "/cwd", error), work);
   EXPECT_EQ(fs::read_symlink(work / levels[0].image_file, error), pack / levels[0].image_file);
   EXPECT_EQ(fs::read_symlink(work / menu_picture, error), data() / menu_picture);
   EXPECT_EQ(fs::read_symlink(work / level_music_file, error), data() / level_music_file);

   // The installed menu; Start lit, then held until the first level shows.
   ASSERT_TRUE(game.wait_for_menu());
   ASSERT_TRUE(game.click(button_action::play));
   for (int level = 1; level <= level_count; ++level) {
      ASSERT_TRUE(game.wait_for_level(level));
      // Straight up the pack's column, a pixel a move.
      for (int y = start_point.y; y >= finish_row; --y)
         game.hand().move({start_point.x, y});
   }

   // The installed last screen; once its contact line shows, a key ends the game.
   ASSERT_TRUE(game.wait_for_screen(harness::scary_screen(false, game.files()), "scary"));
   ASSERT_TRUE(
      game.wait_for_screen(harness::scary_screen(true, game.files()), "scary_contact", 10.0));
   game.go_on();
   ASSERT_TRUE(game.wait_for_clean_exit());
   EXPECT_EQ(entries(tmp_), std::set<std::string>()) << "the private folder was left behind";
}

// A pack that does not fit is refused before any window opens, with the checker's lines naming
// its pictures, and leaves nothing behind.
TEST_F(LevelPack, RefusesAPackThatDoesNotFitWithTheCheckersLines)
{
   struct refusal_case {
      const char *what;
      std::map<std::string, harness::picture> pictures;
      std::string line;
   };
   harness::picture walled = pack_picture(1);
   for (int y = 566; y <= 573; ++y)
      for (int x = 396; x <= 401; ++x)
         walled.set(x, y, 0x000000);
   const refusal_case cases[] = {
      {"a level of the wrong size",
       {{"b.bmp", harness::picture(640, 480, 0xFFFFFF)}},
       "BITMAP/b.bmp: 640 x 480 pixels, must be exactly 800 x 600"},
      {"a start point off the path", {{"a.bmp", walled}}, "BITMAP/a.bmp: the start point"},
   };
   for (const refusal_case &c : cases) {
      const fs::path pack = fs::path(*stage_) / ("it's a pack: " + std::string(c.what));
      std::map<fs::path, harness::picture> files;
      for (const auto &[name, image] : c.pictures)
         files[pack / "BITMAP" / name] = image;
      save_pictures(files);
      const harness::run_result refused =
         run_merged({launcher(), pack.string()}, {{"TMPDIR", tmp_.string()}});
      EXPECT_TRUE(refused.status.exited && refused.status.code == 1)
         << c.what << ": " << refused.status.describe() << "\n"
         << refused.out;
      EXPECT_NE(refused.out.find(c.line), std::string::npos) << c.what << ":\n" << refused.out;
      EXPECT_NE(refused.out.find("steadyhand: " + pack.string() + " does not fit the game\n"),
                std::string::npos)
         << c.what << ":\n"
         << refused.out;
      EXPECT_EQ(entries(tmp_), std::set<std::string>()) << c.what;
   }
}

TEST_F(LevelPack, RefusesBadArguments)
{
   struct usage_case {
      std::vector<std::string> args;
      int status;
      std::string says;
   };
   const usage_case cases[] = {
      {{"--help"}, 0, "usage: steadyhand [FOLDER]\n"},
      {{"a", "b"}, 2, "usage: steadyhand [FOLDER]\n"},
      {{"-x"}, 2, "steadyhand: unknown option -x\n"},
      {{"--", "-x"}, 2, "steadyhand: -x is not a folder\n"},
      {{"no such folder"}, 2, "steadyhand: no such folder is not a folder\n"},
      {{""}, 2, "usage: steadyhand [FOLDER]\n"},
   };
   for (const usage_case &c : cases) {
      std::vector<std::string> argv = {launcher()};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      const harness::run_result result = run_merged(argv, {{"TMPDIR", tmp_.string()}}, *stage_);
      std::string shown;
      for (const std::string &arg : c.args)
         shown += " '" + arg + "'";
      EXPECT_TRUE(result.status.exited && result.status.code == c.status)
         << shown << ": " << result.status.describe() << "\n"
         << result.out;
      EXPECT_NE(result.out.find(c.says), std::string::npos) << shown << ":\n" << result.out;
   }
   EXPECT_EQ(entries(tmp_), std::set<std::string>());
}

// The private folder goes whether the launcher is told to stop, which it passes on to the game,
// or the game itself is killed.
TEST_F(LevelPack, RemovesItsFolderHoweverTheGameEnds)
{
   const fs::path pack = fs::path(*stage_) / "pack";
   make_pack(pack);
   struct ending_case {
      const char *what;
      bool signal_the_launcher;
      int signal;
   };
   const ending_case cases[] = {
      {"SIGTERM to the launcher", true, SIGTERM},
      {"SIGHUP to the launcher", true, SIGHUP},
      {"SIGKILL to the game", false, SIGKILL},
   };
   for (const ending_case &c : cases) {
      harness::game_process game(options_for({pack.string()}));
      harness::x_client x;
      ASSERT_TRUE(x.wait_for_window(10)) << c.what << "\n" << game.stderr_text();
      const pid_t child = game_of(game.pid(), executable());
      ASSERT_NE(child, 0) << c.what;
      EXPECT_EQ(entries(tmp_).size(), 1u) << c.what;
      if (c.signal_the_launcher)
         game.send_signal(c.signal);
      else
         kill(child, c.signal);
      const std::optional<harness::exit_status> status = game.wait(10.0);
      ASSERT_TRUE(status.has_value()) << c.what << ": the launcher still runs";
      EXPECT_TRUE(harness::wait_until([&] { return kill(child, 0) != 0; }, 5.0, 0.05))
         << c.what << ": the game still runs";
      EXPECT_EQ(entries(tmp_), std::set<std::string>()) << c.what;
      x.wait_for_window_gone(5);
   }
}

}  // namespace
