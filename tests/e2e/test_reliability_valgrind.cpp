// The built game under valgrind's memcheck through one scripted session (the menu, help, a
// failed level, the game-over screen, a finished level with its banner, Escape), with no
// memory definitely lost by the game's own code. Library and X11 findings that are not the
// game's are suppressed by tests/valgrind/steadyhand.supp, where each says why.
#include <X11/keysym.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game_driver.h"
#include "harness.h"
#include "level_route.h"

STEADYHAND_TEST_SERVERS(harness::WithSound::yes);

namespace {

// memcheck runs the game some 20 to 50 times slower, more on a busy machine.
const double screen_timeout_s = 240.0;
const int valgrind_error_status = 99;
const char *const game_sources[] = {"main.cpp", "levels.cpp", "menus.cpp", "feedback.cpp",
                                    "assets.cpp"};

// The game under memcheck, driven as GameDriver drives it, with waits long enough for it.
class GameUnderValgrind {
  public:
   explicit GameUnderValgrind(const std::string &log_path) : game_(options(log_path)) {}

   harness::XClient &x() { return x_; }
   harness::GameProcess &process() { return game_; }

   ::testing::AssertionResult shows(const harness::Picture &expected, const std::string &what)
   {
      harness::Picture last;
      if (x_.wait_for_picture(expected, screen_timeout_s, &last))
         return ::testing::AssertionSuccess();
      return harness::same_picture(last, expected, harness::current_test_name() + "." + what)
             << "\n(" << what << ")";
   }

   // Through the left margin, where no button lies, one axis at a time.
   void steer_to(int x, int y)
   {
      x_.move(100, x_.pointer().y);
      harness::sleep_for(0.1);
      x_.move(100, y);
      harness::sleep_for(0.1);
      x_.move(x, y);
   }

   // Lights a button by steering onto it, then holds the left button until the screen changes.
   ::testing::AssertionResult click(int x, int y, const harness::Picture &lit,
                                    const std::string &what)
   {
      steer_to(x, y);
      if (::testing::AssertionResult shown = shows(lit, what); !shown)
         return shown;
      x_.button_down();
      harness::wait_until([&] { return !game_.running() || x_.grab() != lit; }, screen_timeout_s,
                          0.1);
      x_.button_up();
      return ::testing::AssertionSuccess();
   }

   ::testing::AssertionResult level(int number)
   {
      if (::testing::AssertionResult shown =
             shows(harness::level_screen(number), "level" + std::to_string(number));
          !shown)
         return shown;
      if (!x_.wait_for_pointer(start_point.x, start_point.y, screen_timeout_s))
         return ::testing::AssertionFailure() << "pointer left at " << x_.pointer();
      x_.wait_for_pointer_still(0.5, screen_timeout_s);
      return ::testing::AssertionSuccess();
   }

   ::testing::AssertionResult fail_level_one()
   {
      const harness::Picture image = harness::game_picture(levels[0].image_file);
      const uint32_t path = image.at(start_point.x, start_point.y);
      for (int x = start_point.x - 1; x >= 0; --x) {
         x_.move(x, start_point.y);
         if (image.at(x, start_point.y) != path)
            return ::testing::AssertionSuccess();
      }
      return ::testing::AssertionFailure() << "no wall left of level 1's start";
   }

   ::testing::AssertionResult play_level_one()
   {
      const std::vector<screen_point> route =
         level_file_route(std::string(GAME_DIR "/") + levels[0].image_file);
      if (route.empty())
         return ::testing::AssertionFailure() << "no route through level 1";
      walk_route(x_, route);
      return ::testing::AssertionSuccess();
   }

  private:
   static harness::GameProcess::Options options(const std::string &log_path)
   {
      harness::GameProcess::Options o;
      o.executable = "valgrind";
      o.args = {"--error-exitcode=" + std::to_string(valgrind_error_status),
                "--leak-check=full",
                "--num-callers=40",
                "--suppressions=" TEST_SOURCE_DIR "/valgrind/steadyhand.supp",
                "--log-file=" + log_path,
                GAME_DIR "/steadyhand"};
      return o;
   }

   harness::GameProcess game_;
   harness::XClient x_;
};

// The loss records memcheck calls definitely lost whose stack passes through the game's code.
std::vector<std::string> lost_by_the_game(const std::string &log)
{
   std::vector<std::string> records;
   std::istringstream in(log);
   std::string record;
   bool in_lost_record = false;
   bool names_game = false;
   for (std::string line; std::getline(in, line);) {
      // Each line starts "==pid== "; one with nothing after that ends a record.
      const size_t prefix = line.find("== ");
      const std::string text = prefix == std::string::npos ? "" : line.substr(prefix + 3);
      const bool record_end = text.find_first_not_of(' ') == std::string::npos;
      if (line.find("definitely lost in loss record") != std::string::npos) {
         in_lost_record = true;
         names_game = false;
         record = text + "\n";
         continue;
      }
      if (!in_lost_record)
         continue;
      if (record_end) {
         if (names_game)
            records.push_back(record);
         in_lost_record = false;
         continue;
      }
      record += text + "\n";
      for (const char *source : game_sources)
         names_game = names_game || text.find(std::string("(") + source + ":") != std::string::npos;
   }
   if (in_lost_record && names_game)
      records.push_back(record);
   return records;
}

std::string summary_line(const std::string &log, const std::string &label)
{
   const std::regex pattern(label + ": [0-9,]+ bytes in [0-9,]+ blocks");
   std::smatch match;
   return std::regex_search(log, match, pattern) ? match.str() : label + ": (not in the log)";
}

TEST(ReliabilityValgrind, ScriptedSessionLosesNoMemory)
{
   const std::string log_path =
      harness::output_path(harness::current_test_name() + ".valgrind.log");
   using harness::MenuButton;
   {
      GameUnderValgrind game(log_path);
      ASSERT_TRUE(game.x().wait_for_window(screen_timeout_s));
      const harness::Point middle = harness::window_middle();
      ASSERT_TRUE(game.x().wait_for_pointer(middle.x, middle.y, screen_timeout_s));
      game.x().wait_for_pointer_still(0.5, screen_timeout_s);
      ASSERT_TRUE(game.shows(harness::menu_screen(MenuButton::none), "menu"));

      const screen_point help = harness::middle_of(harness::button_layout(MenuButton::help).area);
      const screen_point back = harness::middle_of(back_button.area);
      const screen_point start = harness::middle_of(harness::button_layout(MenuButton::start).area);
      ASSERT_TRUE(game.click(help.x, help.y, harness::menu_screen(MenuButton::help), "help_lit"));
      ASSERT_TRUE(game.shows(harness::help_screen(false), "help"));
      ASSERT_TRUE(game.click(back.x, back.y, harness::help_screen(true), "back_lit"));
      ASSERT_TRUE(
         game.click(start.x, start.y, harness::menu_screen(MenuButton::start), "start_lit"));

      ASSERT_TRUE(game.level(1));
      ASSERT_TRUE(game.fail_level_one());
      ASSERT_TRUE(game.shows(harness::game_over_screen(), "game_over"));
      game.x().tap_key(XK_Return);
      ASSERT_TRUE(game.level(1));
      ASSERT_TRUE(game.play_level_one());
      ASSERT_TRUE(game.shows(harness::banner_screen(1), "banner1"));
      ASSERT_TRUE(game.level(2));

      // Escape held ends the run; the game-over screen takes the same Escape, and play ends.
      game.x().key_down(XK_Escape);
      const std::optional<harness::ExitStatus> status = game.process().wait(screen_timeout_s);
      game.x().key_up(XK_Escape);
      ASSERT_TRUE(status.has_value())
         << "the game still ran " << screen_timeout_s << " s after Escape went down";
      EXPECT_EQ(status->describe(), "exit code 0")
         << "(" << valgrind_error_status << ": memcheck found errors; see " << log_path << ")";
   }

   const std::string log = harness::read_file(log_path);
   const std::string definitely = summary_line(log, "definitely lost");
   std::printf("%s\n%s\n%s\n", definitely.c_str(), summary_line(log, "indirectly lost").c_str(),
               summary_line(log, "possibly lost").c_str());
   EXPECT_EQ(lost_by_the_game(log), std::vector<std::string>{});
   EXPECT_TRUE(definitely == "definitely lost: 0 bytes in 0 blocks" ||
               log.find("All heap blocks were freed") != std::string::npos)
      << definitely << "\n(see " << log_path << ")";
}

}  // namespace
