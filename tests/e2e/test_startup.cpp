// Starting the real game: the window and the menu it opens to, the pointer over it, and the
// ways start-up fails (a missing or unreadable picture, no display) with their messages.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

// After gtest: Xlib #defines names (None, Bool, ...) that gtest's headers use.
#include <X11/Xlib.h>

STEADYHAND_TEST_SERVERS(harness::WithSound::yes);

namespace {

namespace fs = std::filesystem;

// "800x600" for each viewable window at the top of the X server's window tree.
std::vector<std::string> viewable_windows(harness::XClient &x)
{
   std::vector<std::string> sizes;
   Window root = DefaultRootWindow(x.display());
   Window root_return, parent_return;
   Window *children = nullptr;
   unsigned int count = 0;
   if (!XQueryTree(x.display(), root, &root_return, &parent_return, &children, &count))
      return sizes;
   for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(x.display(), children[i], &attributes) &&
          attributes.map_state == IsViewable)
         sizes.push_back(std::to_string(attributes.width) + "x" +
                         std::to_string(attributes.height));
   }
   if (children)
      XFree(children);
   return sizes;
}

std::vector<std::string> lines_of(const std::string &text)
{
   std::vector<std::string> lines;
   std::istringstream in(text);
   for (std::string line; std::getline(in, line);)
      lines.push_back(line);
   return lines;
}

// A copy of the game's folder to break for one test; removed with the fixture.
class GameFolderCopy {
  public:
   GameFolderCopy() : path_(harness::make_temp_dir("steadyhand-startup"))
   {
      fs::copy(GAME_DIR, path_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
   }
   ~GameFolderCopy() { fs::remove_all(path_); }
   GameFolderCopy(const GameFolderCopy &) = delete;
   GameFolderCopy &operator=(const GameFolderCopy &) = delete;
   const std::string &path() const { return path_; }

  private:
   std::string path_;
};

// Runs a game that should fail before playing and reports whether a window showed meanwhile.
bool window_seen_until_exit(harness::GameProcess &game, harness::XClient &x, double timeout_s)
{
   bool seen = false;
   harness::wait_until(
      [&] {
         seen = seen || !viewable_windows(x).empty();
         return !game.running();
      },
      timeout_s, 0.005);
   return seen;
}

std::string joined(const std::vector<std::string> &arguments)
{
   std::string text;
   for (const std::string &argument : arguments)
      text += (text.empty() ? "" : " ") + argument;
   return text;
}

const char *const menu_file = GAME_DIR "/BITMAP/menu.bmp";

TEST(Startup, OpensTheMenuInAnExact800By600WindowAndEndsByItsExitButton)
{
   struct start_case {
      const char *name;
      std::vector<std::string> args;
      std::map<std::string, std::string> env;
   };
   const start_case cases[] = {
      {"plain", {}, {}},
      {"with arguments", {"--help", "-x", "foo"}, {}},
      {"no sound device", {}, {{"PULSE_SERVER", "unix:/nonexistent/pulse/native"}}},
   };
   const harness::Picture menu = harness::Picture::load(menu_file);
   for (const start_case &c : cases) {
      SCOPED_TRACE(c.name);
      harness::GameProcess::Options options;
      options.args = c.args;
      options.env = c.env;
      harness::GameDriver game(options);
      harness::XClient &x = game.x();
      ASSERT_TRUE(x.wait_for_window(10))
         << "no 800x600 window; viewable windows: " << joined(viewable_windows(x));
      EXPECT_EQ(joined(viewable_windows(x)), "800x600");
      x.wait_for_pointer_still();
      x.move(20, 20);  // off the buttons, which light up under the pointer
      harness::Picture shown;
      EXPECT_TRUE(x.wait_for_stable_screen(0.3, 5.0, &shown));
      EXPECT_TRUE(harness::same_picture(shown, menu, harness::current_test_name() + "." + c.name));

      ASSERT_TRUE(game.click(harness::MenuButton::exit));
      ASSERT_TRUE(game.wait_for_clean_exit());
      EXPECT_EQ(joined(harness::game_lines(game.process().stderr_text())), "");
   }
}

// The window opens under wherever the pointer rested, and start-up moves the pointer to the
// window's middle. Where the window system told of the pointer before that move, on a button, the
// menu must not light that button, however late the library reads it: every core is kept busy.
TEST(Startup, MenuOpensWithNothingLitWhereverThePointerRested)
{
   const int tries = 4;
   const std::vector<harness::ChildProcess> busy = harness::keep_cores_busy(harness::core_count());
   harness::XClient hand;
   for (const harness::MenuButton button :
        {harness::MenuButton::start, harness::MenuButton::help, harness::MenuButton::exit}) {
      const screen_box &area = harness::button_layout(button).area;
      const harness::Point rest{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
      for (int attempt = 1; attempt <= tries; ++attempt) {
         SCOPED_TRACE(std::string("resting on ") + harness::button_name(button) + ", try " +
                      std::to_string(attempt));
         // No window manager here: the window opens at the screen's top-left corner.
         hand.move_screen(rest.x, rest.y);
         harness::GameDriver game;
         ASSERT_TRUE(game.wait_for_menu());
         ASSERT_EQ(game.x().origin(), (harness::Point{0, 0})) << "the window opened elsewhere";
      }
   }
}

TEST(Startup, PointerOverTheMenuIsTheLibrarysArrow)
{
   // '#' black, 'o' white, '.' transparent.
   const std::vector<std::string> arrow = {
      "##..............", "#o#.............", "#oo#............", "#ooo#...........",
      "#oooo#..........", "#ooooo#.........", "#oooooo#........", "#ooooooo#.......",
      "#oooooooo#......", "#ooooo###.......", "#oo#oo#.........", "#o#.#oo#........",
      ".#..#oo#........", ".....#oo#.......", ".....#oo#.......", "......##........",
   };
   harness::GameProcess game;
   harness::XClient x;
   ASSERT_TRUE(x.wait_for_window(10));
   x.wait_for_pointer_still();
   x.move(20, 20);
   ASSERT_TRUE(x.wait_for_stable_screen(0.3, 5.0));
   const harness::CursorImage pointer = x.cursor();

   std::vector<std::string> shown;
   for (int y = 0; y < pointer.height; ++y) {
      std::string row;
      for (int column = 0; column < pointer.width; ++column) {
         const uint32_t argb = pointer.at(column, y);
         const uint32_t rgb = argb & 0xFFFFFF;
         row += (argb >> 24) == 0 ? '.' : rgb == 0 ? '#' : rgb == 0xFFFFFF ? 'o' : '?';
      }
      shown.push_back(row);
   }
   EXPECT_EQ(::testing::PrintToString(shown), ::testing::PrintToString(arrow));
   EXPECT_EQ((harness::Point{pointer.xhot, pointer.yhot}), (harness::Point{1, 1})) << "hotspot";
   EXPECT_NE(pointer.picture(), harness::Picture::load(GAME_DIR "/BITMAP/cursor.bmp"))
      << "the game's own pointer already shows over the menu";
}

TEST(Startup, MissingPictureEndsAtOnceNamingItAndTheFolder)
{
   harness::XClient x;
   for (const char *file : {"menu.bmp", "cursor.bmp", "d.bmp", "scary.bmp"}) {
      SCOPED_TRACE(file);
      GameFolderCopy folder;
      fs::remove(folder.path() + "/BITMAP/" + file);
      harness::GameProcess::Options options;
      options.working_dir = folder.path();
      harness::GameProcess game(options);
      EXPECT_FALSE(window_seen_until_exit(game, x, 10.0)) << "a window opened";
      const auto status = game.wait(0);
      ASSERT_TRUE(status) << "still running";
      EXPECT_EQ(status->describe(), "exit code 1");
      const std::vector<std::string> lines = harness::game_lines(game.stderr_text());
      ASSERT_EQ(lines.size(), 1u) << game.stderr_text();
      EXPECT_EQ(lines[0].rfind(std::string("steadyhand: cannot open BITMAP/") + file, 0), 0u)
         << lines[0];
      EXPECT_NE(lines[0].find("folder"), std::string::npos)
         << "no hint at the working folder: " << lines[0];
   }
}

TEST(Startup, UnreadablePictureEndsWithStatus1NamingIt)
{
   struct damage_case {
      const char *file;
      const char *name;
      std::string bytes;
   };
   const std::string menu_start = harness::read_file(GAME_DIR "/BITMAP/menu_start.bmp");
   ASSERT_GT(menu_start.size(), 200u);
   const damage_case cases[] = {
      {"menu.bmp", "garbage", "this is no picture at all, only some bytes\n"},
      {"menu.bmp", "empty", ""},
      {"menu_start.bmp", "cut short", menu_start.substr(0, 200)},
   };
   for (const damage_case &c : cases) {
      SCOPED_TRACE(std::string(c.file) + ", " + c.name);
      GameFolderCopy folder;
      std::ofstream(folder.path() + "/BITMAP/" + c.file, std::ios::binary | std::ios::trunc)
         << c.bytes;
      harness::GameProcess::Options options;
      options.working_dir = folder.path();
      harness::GameProcess game(options);
      const harness::ExitStatus status = game.wait_or_kill(10.0);
      EXPECT_EQ(status.describe(), "exit code 1");
      const std::vector<std::string> lines = harness::game_lines(game.stderr_text());
      ASSERT_EQ(lines.size(), 1u) << game.stderr_text();
      EXPECT_EQ(lines[0].rfind(std::string("steadyhand: cannot load BITMAP/") + c.file + ": ", 0),
                0u)
         << lines[0];
   }
}

TEST(Startup, NoDisplayEndsWithStatus1NamingTheStep)
{
   struct display_case {
      const char *name;
      std::map<std::string, std::string> env;
      std::vector<std::string> unset_env;
   };
   const display_case cases[] = {
      {"DISPLAY unset", {}, {"DISPLAY"}},
      {"DISPLAY=:999, no server there", {{"DISPLAY", ":999"}}, {}},
   };
   for (const display_case &c : cases) {
      SCOPED_TRACE(c.name);
      harness::GameProcess::Options options;
      options.env = c.env;
      options.unset_env = c.unset_env;
      harness::GameProcess game(options);
      const harness::ExitStatus status = game.wait_or_kill(10.0);
      EXPECT_EQ(status.describe(), "exit code 1");
      const std::vector<std::string> lines = lines_of(game.stderr_text());
      ASSERT_EQ(lines.size(), 1u) << game.stderr_text();
      EXPECT_EQ(lines[0].rfind("steadyhand: cannot start the Allegro library: ", 0), 0u)
         << lines[0];
   }
}

}  // namespace
