// Each of the game's sixteen picture and sound files, missing and then broken, in a copy of the
// game's folder: a picture the game cannot use is named and ends the game with status 1 (the
// scary picture excepted: its screen goes on in black), a sound it cannot use leaves play going
// on in silence; never a crash or a hang.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

using harness::game_driver;
using harness::game_folder;
using harness::picture;
using harness::steady_clock;

enum class harm { missing, garbage, cut_short, empty };

// Where play must go before the game reads the file, apart from the start-up check that every
// picture is there.
enum class reach {
   start_up,
   help_button,
   start_button,
   level_2,
   level_3,
   level_4,
   scary_screen,
   menu_music,
   game_over_music,
   jingle,
   scream,
};

struct asset_file {
   const char *path;  // in the game's folder
   harm broken_as;    // garbage or cut short, so both kinds of damage meet pictures and sounds
   reach read_at;
};

// Where play must go before the game reads a picture, and how it is broken besides missing:
// every picture of the catalogue, so a button or level added to the layout is tested too.
asset_file picture_file(const picture_entry &picture)
{
   const harm by_turns = picture.index % 2 ? harm::garbage : harm::cut_short;
   switch (picture.role) {
   case picture_role::menu:
      return {picture.file, harm::garbage, reach::start_up};
   case picture_role::menu_button:
      return {picture.file, by_turns, reach::start_up};
   case picture_role::help:
      return {picture.file, harm::cut_short, reach::help_button};
   case picture_role::back_button:
      return {picture.file, harm::garbage, reach::help_button};
   case picture_role::pointer:
      return {picture.file, harm::garbage, reach::start_button};
   case picture_role::level: {
      constexpr reach level_reached[] = {reach::start_button, reach::level_2, reach::level_3,
                                         reach::level_4};
      static_assert(std::size(level_reached) == level_count, "a reach for each level");
      return {picture.file, by_turns, level_reached[picture.index]};
   }
   case picture_role::last_screen:
      break;
   }
   return {picture.file, harm::cut_short, reach::scary_screen};
}

const asset_file sound_files_read[] = {
   {level_music_file, harm::cut_short, reach::menu_music},
   {game_over_music_file, harm::garbage, reach::game_over_music},
   {jingle_file, harm::cut_short, reach::jingle},
   {scream_file, harm::garbage, reach::scream},
};

// Every picture, then every sound.
std::vector<asset_file> every_file()
{
   std::vector<asset_file> files;
   for (const picture_entry &picture : pictures)
      files.push_back(picture_file(picture));
   files.insert(files.end(), std::begin(sound_files_read), std::end(sound_files_read));
   return files;
}

const std::vector<asset_file> asset_files = every_file();

struct asset_case {
   asset_file file;
   harm damage;
};

std::vector<asset_case> every_case()
{
   std::vector<asset_case> cases;
   for (const asset_file &file : asset_files) {
      cases.push_back({file, harm::missing});
      cases.push_back({file, file.broken_as});
   }
   // An empty file, as a copy that failed leaves one, for the picture read first.
   cases.push_back({asset_files[0], harm::empty});
   return cases;
}

const char *harm_name(harm damage)
{
   switch (damage) {
   case harm::missing:
      return "missing";
   case harm::garbage:
      return "garbage";
   case harm::cut_short:
      return "cut_short";
   case harm::empty:
      return "empty";
   }
   return "?";
}

std::string case_name(const ::testing::TestParamInfo<asset_case> &info)
{
   std::string name = info.param.file.path;
   name = name.substr(name.find('/') + 1);
   for (char &c : name)
      if (c == '.')
         c = '_';
   return name + "_" + harm_name(info.param.damage);
}

void PrintTo(const asset_case &c, std::ostream *out)
{
   *out << c.file.path << " " << harm_name(c.damage);
}

bool is_picture(const asset_file &file)
{
   return std::any_of(std::begin(pictures), std::end(pictures), [&](const picture_entry &entry) {
      return std::string(entry.file) == file.path;
   });
}

// --- the copy of the game's folder ---

// Level images the test can finish and fail at once: one colour, which the pointer finishes by
// moving straight up from the start point, beside a wall strip on the left. Each level has its
// own colour, so each level's screen tells which level it is.
const uint32_t fixture_colours[] = {0x2878C8, 0x3CA05A, 0x965AAA, 0xC89632};
const int wall_strip_width = 16;

picture fixture_level(int level)
{
   picture image(window_width, window_height, fixture_colours[level - 1]);
   for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < wall_strip_width; ++x)
         image.set(x, y, 0x000000);
   return image;
}

std::string bmp_bytes(const picture &image)
{
   return harness::bmp_24bit(image.width(), image.height(),
                             [&](int x, int y) { return image.at(x, y); });
}

const char garbage_bytes[] = "no picture and no sound, only a line of text\n";

void damage(const game_folder &folder, const asset_case &c)
{
   switch (c.damage) {
   case harm::missing:
      folder.remove(c.file.path);
      break;
   case harm::garbage:
      folder.replace(c.file.path, garbage_bytes);
      break;
   case harm::cut_short: {
      const std::string whole = folder.original(c.file.path);
      folder.replace(c.file.path, whole.substr(0, whole.size() / 2));
      break;
   }
   case harm::empty:
      folder.replace(c.file.path, "");
      break;
   }
}

// --- what the screens show ---

// The last screen when its picture cannot be used: black, then the contact line.
picture black_scary_screen(bool with_contact)
{
   picture screen(window_width, window_height, 0x000000);
   if (with_contact)
      harness::draw_contact_line(screen);
   return screen;
}

// --- the player ---

// The COMPLETED banner with a margin of the level around it. The banner shows for a second only,
// and a grab of this much is quick enough not to miss it on a loaded machine.
::testing::AssertionResult shows_banner(game_driver &game, int level)
{
   const screen_box around = harness::banner_area();
   const int width = around.right - around.left + 1;
   const int height = around.bottom - around.top + 1;
   const picture part =
      harness::banner_screen(level, game.files()).crop(around.left, around.top, width, height);
   harness::x_client &x = game.x();
   if (harness::wait_until(
          [&] { return x.grab_area(around.left, around.top, width, height) == part; }, 5.0, 0.005))
      return ::testing::AssertionSuccess();
   return harness::same_picture(x.grab_area(around.left, around.top, width, height), part,
                                harness::current_test_name() + ".banner" + std::to_string(level))
          << "\n(banner " << level << ", waited 5 s)";
}

// Finishes levels `first` to `last`, each ending on its banner but the fourth.
::testing::AssertionResult finish_levels(game_driver &game, int first, int last)
{
   for (int level = first; level <= last; ++level) {
      const ::testing::AssertionResult shown = game.wait_for_level(level);
      if (!shown)
         return shown;
      const ::testing::AssertionResult finished = game.finish_by_jump(level);
      if (!finished)
         return finished;
      if (level == level_count)
         break;
      const ::testing::AssertionResult banner = shows_banner(game, level);
      if (!banner)
         return banner;
   }
   return ::testing::AssertionSuccess();
}

// --- what is heard ---

const double loud = 0.02;
const double quiet_peak = 0.01;

::testing::AssertionResult sounds_after(harness::recording &rec, steady_clock::time_point from,
                                        const std::string &what)
{
   if (rec.wait_for_sound(loud, 3.0, 0.005, rec.seconds_at(from)))
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure() << "nothing heard within 3 s: " << what;
}

::testing::AssertionResult silent_between(harness::recording &rec, steady_clock::time_point from,
                                          steady_clock::time_point to, const std::string &what)
{
   const double end = rec.seconds_at(to);
   harness::wait_until([&] { return rec.seconds_recorded() > end + 0.05; }, 5.0);
   const harness::recorded_sound sound = rec.snapshot();
   const double loudest = sound.peak(sound.seconds_at(from), end);
   if (loudest < quiet_peak)
      return ::testing::AssertionSuccess();
   sound.save_wav(harness::output_path(harness::current_test_name() + "." + what + ".wav"));
   return ::testing::AssertionFailure()
          << what << ": expected silence (peak below " << quiet_peak << ") over "
          << harness::seconds_between(from, to) << " s, actual peak " << loudest;
}

steady_clock::time_point after(steady_clock::time_point t, double seconds)
{
   return t + std::chrono::duration_cast<steady_clock::duration>(
                 std::chrono::duration<double>(seconds));
}

std::string cannot_load_line(const asset_case &c)
{
   return std::string("steadyhand: cannot load ") + c.file.path + ": the file " +
          (c.damage == harm::cut_short ? "is cut short: its pixels do not fit in the file"
                                       : "is not a BMP picture");
}

// --- the cases ---

class AssetFailure : public ::testing::TestWithParam<asset_case> {};

bool plays_levels(reach r)
{
   return r != reach::start_up && r != reach::help_button && r != reach::start_button;
}

void expect_named_at_start_up(game_driver &game, const asset_case &c)
{
   bool window_seen = false;
   harness::wait_until(
      [&] {
         window_seen = window_seen || game.x().find_window();
         return !game.process().running();
      },
      10.0, 0.005);
   EXPECT_FALSE(window_seen) << "a window opened";
   const std::optional<harness::exit_status> status = game.process().wait(0);
   ASSERT_TRUE(status) << "still running after 10 s";
   EXPECT_EQ(status->describe(), "exit code 1");
   const std::vector<std::string> expected = {
      std::string("steadyhand: cannot open ") + c.file.path +
      " (start the game from the folder that holds its BITMAP and SOUND folders)"};
   EXPECT_EQ(harness::game_lines(game.process().stderr_text()), expected);
}

void expect_named_when_read(game_driver &game, const asset_case &c)
{
   const reach r = c.file.read_at;
   if (r != reach::start_up) {
      ASSERT_TRUE(game.wait_for_menu());
      ASSERT_TRUE(
         game.click(r == reach::help_button ? button_action::open_help : button_action::play));
   }
   if (r == reach::level_2 || r == reach::level_3 || r == reach::level_4) {
      ASSERT_TRUE(finish_levels(game, 1, r == reach::level_2 ? 1 : r == reach::level_3 ? 2 : 3));
   }
   const std::optional<harness::exit_status> status = game.process().wait(10.0);
   ASSERT_TRUE(status) << "still running 10 s after it should have read " << c.file.path;
   EXPECT_EQ(status->describe(), "exit code 1");
   EXPECT_EQ(harness::game_lines(game.process().stderr_text()),
             std::vector<std::string>{cannot_load_line(c)});
}

void expect_black_scary_screen(game_driver &game, const asset_case &c)
{
   ASSERT_TRUE(game.wait_for_menu());
   ASSERT_TRUE(game.click(button_action::play));
   ASSERT_TRUE(finish_levels(game, 1, 4));
   ASSERT_TRUE(game.wait_for_screen(black_scary_screen(false), "scary_black", 3.0));
   ASSERT_TRUE(game.wait_for_screen(black_scary_screen(true), "scary_black_contact", 8.0));
   game.go_on();
   const std::optional<harness::exit_status> status = game.process().wait(5.0);
   ASSERT_TRUE(status) << "Return did not end the game";
   EXPECT_EQ(status->describe(), "exit code 0");
   EXPECT_EQ(harness::game_lines(game.process().stderr_text()),
             std::vector<std::string>{cannot_load_line(c)});
}

// Each sound case hears another cue in the same run, so silence where the damaged sound would
// play is the game's doing, not a deaf recording.

// The menu without its music; Start still plays level 1, whose jingle sounds, and level 2 follows.
void expect_silent_menu(game_driver &game, harness::recording &heard)
{
   ASSERT_TRUE(game.wait_for_menu());
   const steady_clock::time_point menu_seen = steady_clock::now();
   EXPECT_TRUE(silent_between(heard, after(menu_seen, 0.3), after(menu_seen, 1.8), "menu"));
   ASSERT_TRUE(game.click(button_action::play));
   ASSERT_TRUE(finish_levels(game, 1, 1));
   EXPECT_TRUE(sounds_after(heard, steady_clock::now(), "the jingle"));
   ASSERT_TRUE(game.wait_for_level(2));
   EXPECT_TRUE(game.process().running());
}

// The game-over screen without its music; Return still brings back level 1, whose jingle sounds.
void expect_silent_game_over(game_driver &game, harness::recording &heard)
{
   ASSERT_TRUE(game.wait_for_menu());
   ASSERT_TRUE(game.click(button_action::play));
   ASSERT_TRUE(game.wait_for_level(1));
   ASSERT_TRUE(game.lose_level(1));
   const steady_clock::time_point over_seen = steady_clock::now();
   EXPECT_TRUE(silent_between(heard, after(over_seen, 0.3), after(over_seen, 1.8), "game_over"));
   game.go_on();
   ASSERT_TRUE(finish_levels(game, 1, 1));
   EXPECT_TRUE(sounds_after(heard, steady_clock::now(), "the jingle"));
   ASSERT_TRUE(game.wait_for_level(2));
   EXPECT_TRUE(game.process().running());
}

// The banner without its jingle; play goes on to the scary screen, whose scream sounds.
void expect_silent_banner(game_driver &game, harness::recording &heard)
{
   ASSERT_TRUE(game.wait_for_menu());
   ASSERT_TRUE(game.click(button_action::play));
   ASSERT_TRUE(finish_levels(game, 1, 1));
   const steady_clock::time_point banner_seen = steady_clock::now();
   EXPECT_TRUE(silent_between(heard, after(banner_seen, 0.3), after(banner_seen, 0.9), "banner"));
   ASSERT_TRUE(finish_levels(game, 2, 4));
   ASSERT_TRUE(game.wait_for_screen(harness::scary_screen(false, game.files()), "scary", 3.0));
   EXPECT_TRUE(sounds_after(heard, steady_clock::now(), "the scream"));
}

// The jingle sounds after level 1; the scary screen comes without its scream, then its contact
// line, and Return ends the game.
void expect_silent_scary_screen(game_driver &game, harness::recording &heard)
{
   ASSERT_TRUE(game.wait_for_menu());
   ASSERT_TRUE(game.click(button_action::play));
   ASSERT_TRUE(finish_levels(game, 1, 1));
   EXPECT_TRUE(sounds_after(heard, steady_clock::now(), "the jingle"));
   ASSERT_TRUE(finish_levels(game, 2, 4));
   ASSERT_TRUE(game.wait_for_screen(harness::scary_screen(false, game.files()), "scary", 3.0));
   const steady_clock::time_point scary_seen = steady_clock::now();
   EXPECT_TRUE(silent_between(heard, after(scary_seen, 0.3), after(scary_seen, 2.5), "scary"));
   ASSERT_TRUE(
      game.wait_for_screen(harness::scary_screen(true, game.files()), "scary_contact", 8.0));
   game.go_on();
   const std::optional<harness::exit_status> status = game.process().wait(5.0);
   ASSERT_TRUE(status) << "Return did not end the game";
   EXPECT_EQ(status->describe(), "exit code 0");
}

void expect_silent_cue(game_driver &game, const asset_case &c, harness::recording &heard)
{
   switch (c.file.read_at) {
   case reach::menu_music:
      expect_silent_menu(game, heard);
      break;
   case reach::game_over_music:
      expect_silent_game_over(game, heard);
      break;
   case reach::jingle:
      expect_silent_banner(game, heard);
      break;
   case reach::scream:
      expect_silent_scary_screen(game, heard);
      break;
   default:
      FAIL() << c.file.path << " is no sound";
   }
   EXPECT_EQ(harness::game_lines(game.process().stderr_text()), std::vector<std::string>{})
      << "the game said";
}

TEST_P(AssetFailure, GameNamesThePictureOrPlaysOnSilently)
{
   const asset_case &c = GetParam();
   game_folder folder;
   if (plays_levels(c.file.read_at)) {
      for (int level = 1; level <= 4; ++level) {
         const std::string file = numbered_level(level).image_file;
         if (file != c.file.path)
            folder.replace(file, bmp_bytes(fixture_level(level)));
      }
   }
   // The level music is left out where another cue is listened for: it can leave notes
   // sounding after it is stopped, over the silence the test listens for.
   if (!is_picture(c.file) && c.file.read_at != reach::menu_music)
      folder.remove(level_music_file);
   damage(folder, c);

   const bool sound = !is_picture(c.file);
   std::optional<harness::recording> heard;
   if (sound)
      heard.emplace(harness::servers().sound());
   game_driver game(harness::game_in(folder.path()));

   if (sound)
      expect_silent_cue(game, c, *heard);
   else if (c.damage == harm::missing)
      expect_named_at_start_up(game, c);
   else if (c.file.read_at == reach::scary_screen)
      expect_black_scary_screen(game, c);
   else
      expect_named_when_read(game, c);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, AssetFailure, ::testing::ValuesIn(every_case()), case_name);

}  // namespace
