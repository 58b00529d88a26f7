// The built game under valgrind's memcheck through one scripted session (the menu, help, a
// failed level, the game-over screen, a finished level with its banner, Escape), with no
// memory definitely lost by the game's own code. Library and X11 findings that are not the
// game's are suppressed by tests/valgrind/steadyhand.supp, where each says why.

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

const char *const game_sources[] = {"main.cpp", "levels.cpp", "menus.cpp", "feedback.cpp",
                                    "assets.cpp"};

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
   {
      harness::game_driver game(harness::under_valgrind(log_path), {}, harness::valgrind_pace);
      ASSERT_TRUE(game.wait_for_menu());
      ASSERT_TRUE(game.click(button_action::open_help));
      ASSERT_TRUE(game.wait_for_screen(harness::help_screen(false), "help"));
      ASSERT_TRUE(game.click_back());
      ASSERT_TRUE(game.click(button_action::play));

      ASSERT_TRUE(game.wait_for_level(1));
      ASSERT_TRUE(game.lose_and_go_on(1));
      ASSERT_TRUE(game.wait_for_level(1));
      ASSERT_TRUE(game.play_level(1));
      ASSERT_TRUE(game.wait_for_screen(harness::banner_screen(1), "banner1"));
      ASSERT_TRUE(game.wait_for_level(2));

      // Escape held ends the run; the game-over screen takes the same Escape, and play ends.
      ASSERT_TRUE(game.escape_to_exit()) << "(" << harness::valgrind_error_status
                                         << ": memcheck found errors; see " << log_path << ")";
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
