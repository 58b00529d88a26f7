// Asset files that are not what they seem, in a copy of the game's folder: named pipes,
// folders, link loops, devices, huge sparse files and pictures stored top row first. A picture
// is named with the reason and ends the game with status 1, at start-up or when its screen
// needs it; a sound is silence and play goes on. Never a hang.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game_driver.h"
#include "harness.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

using harness::game_driver;
using harness::game_folder;

// The helpers that spoil a file share one signature, folder then file, so that a table row can
// hold any of them. An ASSERT needs a function returning void, and on failure it leaves only the
// helper, not the test that called it.
void make_named_pipe(const game_folder &folder, const std::string &file)
{
   // mkfifo fails when the name already exists, so the real file goes first. With nobody writing
   // to the pipe, a plain blocking open for reading would wait forever, which is the hang these
   // cases look for.
   folder.remove(file);
   ASSERT_EQ(mkfifo((folder.path() + "/" + file).c_str(), 0644), 0) << file;
}

void make_folder(const game_folder &folder, const std::string &file)
{
   folder.remove(file);
   ASSERT_EQ(mkdir((folder.path() + "/" + file).c_str(), 0755), 0) << file;
}

// The target is stored as plain text and, when relative, is resolved from the link's own folder,
// not from the game's.
void make_link(const game_folder &folder, const std::string &file, const std::string &target)
{
   folder.remove(file);
   ASSERT_EQ(symlink(target.c_str(), (folder.path() + "/" + file).c_str()), 0) << file;
}

// The file's own bytes at its start, then a hole up to 2 GiB that takes no disk.
void make_huge(const game_folder &folder, const std::string &file)
{
   // The bytes go in first because truncate only changes the length: the header stays genuine, and
   // just the size is out of the ordinary.
   folder.replace(file, folder.original(file));
   ASSERT_EQ(truncate((folder.path() + "/" + file).c_str(), 2L << 30), 0) << file;
}

// Reads four bytes, lowest first, so at + 3 must lie inside the string. The bytes 36 04 00 00 give
// 0x436, or 1078. The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended
// over the bytes already gathered.
uint32_t little_endian(const std::string &bytes, size_t at)
{
   uint32_t value = 0;
   for (int i = 3; i >= 0; --i)
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
   return value;
}

// The same picture stored the other way up, as BMP allows: a negative height, rows top first.
void make_top_down(const game_folder &folder, const std::string &file)
{
   const std::string bottom_up = folder.original(file);
   const uint32_t offset = little_endian(bottom_up, 10);
   const int32_t width = static_cast<int32_t>(little_endian(bottom_up, 18));
   const int32_t height = static_cast<int32_t>(little_endian(bottom_up, 22));
   // The bit depth is a 16-bit field; the mask drops the two bytes of the next field that were
   // read along with it.
   const uint32_t depth = little_endian(bottom_up, 28) & 0xFFFF;
   // BMP rows are padded to a multiple of four bytes. A row 5 pixels wide at 24 bits has 120 bits:
   // (120 + 31) / 32 is 4 words, so 16 bytes, one of them padding.
   const size_t row_bytes = (static_cast<size_t>(width) * depth + 31) / 32 * 4;
   // Everything before the pixels, a palette included, is kept as it was; only the height is then
   // overwritten.
   std::string top_down = bottom_up.substr(0, offset);
   // The height goes back as two's complement, lowest byte first: 600 becomes -600, 0xFFFFFDA8,
   // written as A8 FD FF FF.
   const uint32_t negative = static_cast<uint32_t>(-height);
   for (int i = 0; i < 4; ++i)
      top_down[22 + i] = static_cast<char>(negative >> (8 * i) & 0xFF);
   // The last row in a bottom-up file is the top of the picture, so copying from the last row to
   // the first puts the top first. This relies on the original having a positive height and
   // uncompressed rows.
   for (int32_t row = height - 1; row >= 0; --row)
      top_down += bottom_up.substr(offset + row * row_bytes, row_bytes);
   folder.replace(file, top_down);
}

// --- pictures: named, status 1 ---

enum class picture_needed { at_start_up, on_help, on_start };

struct picture_case {
   const char *name;
   const char *file;
   std::function<void(const game_folder &, const std::string &)> spoil;
   picture_needed needed;
   const char *reason;  // after "the file"
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const picture_case &c, std::ostream *out)
{
   *out << c.name;
}

const picture_case picture_cases[] = {
   {"level_picture_named_pipe", "BITMAP/a.bmp", make_named_pipe, picture_needed::at_start_up,
    "is a named pipe, not a regular file"},
   {"menu_picture_folder", "BITMAP/menu.bmp", make_folder, picture_needed::at_start_up,
    "is a folder, not a regular file"},
   {"pointer_link_loop", "BITMAP/cursor.bmp",
    [](const game_folder &folder, const std::string &file) {
       // The link sits in BITMAP and names itself, so following it never reaches a file.
       make_link(folder, file, "cursor.bmp");
    },
    picture_needed::at_start_up, "cannot be opened: too many levels of symbolic links"},
   {"pointer_link_to_a_device", "BITMAP/cursor.bmp",
    [](const game_folder &folder, const std::string &file) {
       make_link(folder, file, "/dev/zero");
    },
    picture_needed::at_start_up, "is a device, not a regular file"},
   {"help_picture_named_pipe_after_start_up", "BITMAP/help.bmp", make_named_pipe,
    picture_needed::on_help, "is a named pipe, not a regular file"},
   {"level_picture_top_row_first", "BITMAP/a.bmp", make_top_down, picture_needed::on_start,
    "is stored top row first, which the game cannot read: save it bottom-up, the usual order "
    "of BMP pictures"},
};

class UnusablePicture : public ::testing::TestWithParam<picture_case> {};

TEST_P(UnusablePicture, IsNamedWithItsReasonAndEndsTheGame)
{
   const picture_case &c = GetParam();
   game_folder folder;
   // Spoilt after start-up, the help picture passes the start-up check and meets the screen.
   if (c.needed != picture_needed::on_help)
      c.spoil(folder, c.file);
   harness::game_process::game_options options;
   options.executable = folder.executable();
   options.working_dir = folder.path();
   game_driver game(options);

   // The on_start picture is already spoilt here, yet the menu must still appear: it is refused
   // only once play asks for it.
   if (c.needed != picture_needed::at_start_up) {
      ASSERT_TRUE(game.wait_for_menu());
      if (c.needed == picture_needed::on_help) {
         c.spoil(folder, c.file);
         // Without this stop, a failed spoil would leave a good help picture in place, and the
         // test would go on to wait for an exit that has no cause.
         if (::testing::Test::HasFatalFailure())
            return;
      }
      // The click holds until the screen changes or the game ends; which it is, is checked below.
      static_cast<void>(game.click(c.needed == picture_needed::on_help ? button_action::open_help
                                                                       : button_action::play));
   }
   // The limit turns a hang into a failure: an empty status means the game was still running when
   // the time ran out.
   const std::optional<harness::exit_status> status = game.process().wait(10.0);
   ASSERT_TRUE(status) << "still running 10 s after it needed " << c.file;
   EXPECT_EQ(status->describe(), "exit code 1");
   const std::vector<std::string> expected = {std::string("steadyhand: cannot load ") + c.file +
                                              ": the file " + c.reason};
   // The whole list is compared, so a second message from the game fails the test as surely as a
   // wrong one.
   EXPECT_EQ(harness::game_lines(game.process().stderr_text()), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, UnusablePicture, ::testing::ValuesIn(picture_cases),
                         [](const ::testing::TestParamInfo<picture_case> &info) {
                            // GoogleTest allows only letters, digits and underscores in these
                            // names and wants each one unique in its suite, which the name fields
                            // of the table must respect.
                            return std::string(info.param.name);
                         });

// --- sounds: silence, and play goes on ---

enum class sound_heard { on_the_menu, on_game_over, after_level_1 };

struct sound_case {
   const char *name;
   const char *file;
   std::function<void(const game_folder &, const std::string &)> spoil;
   // How far play has to go before the sound is due; the test picks its route from this.
   sound_heard heard;
};

void PrintTo(const sound_case &c, std::ostream *out)
{
   *out << c.name;
}

const sound_case sound_cases[] = {
   {"level_music_named_pipe", level_music_file, make_named_pipe, sound_heard::on_the_menu},
   {"level_music_2_GiB_sparse", level_music_file, make_huge, sound_heard::on_the_menu},
   {"game_over_music_named_pipe", game_over_music_file, make_named_pipe, sound_heard::on_game_over},
   {"jingle_link_to_a_device", jingle_file,
    [](const game_folder &folder, const std::string &file) {
       make_link(folder, file, "/dev/zero");
    },
    sound_heard::after_level_1},
};

class UnusableSound : public ::testing::TestWithParam<sound_case> {};

TEST_P(UnusableSound, IsSilenceAndPlayGoesOn)
{
   const sound_case &c = GetParam();
   game_folder folder;
   // Spoilt before the game starts, so start-up meets the bad file too and must still reach the
   // menu.
   c.spoil(folder, c.file);
   harness::game_process::game_options options;
   options.executable = folder.executable();
   options.working_dir = folder.path();
   game_driver game(options);

   ASSERT_TRUE(game.wait_for_menu());
   switch (c.heard) {
   case sound_heard::on_the_menu:
      // Lighting a button shows that the menu still answers the pointer while its music cannot be
      // played.
      ASSERT_TRUE(game.light(button_action::open_help));
      ASSERT_TRUE(game.click(button_action::quit));
      EXPECT_TRUE(game.wait_for_clean_exit(10.0));
      break;
   case sound_heard::on_game_over:
      ASSERT_TRUE(game.click(button_action::play));
      ASSERT_TRUE(game.wait_for_level(1));
      // Going on to level 1 again shows that the game-over screen let play resume without its
      // music.
      ASSERT_TRUE(game.lose_and_go_on(1));
      ASSERT_TRUE(game.wait_for_level(1));
      EXPECT_TRUE(game.escape_to_exit());
      break;
   case sound_heard::after_level_1:
      ASSERT_TRUE(game.click(button_action::play));
      ASSERT_TRUE(game.wait_for_level(1));
      ASSERT_TRUE(game.play_level(1));
      // The jingle falls between the two levels, so reaching level 2 shows that it did not hold up
      // play.
      ASSERT_TRUE(game.wait_for_level(2));
      EXPECT_TRUE(game.escape_to_exit());
      break;
   }
   // Each route above ends the game first, so its error output is complete by now. Unlike a
   // picture, an unusable sound is passed over without a message.
   EXPECT_EQ(harness::game_lines(game.process().stderr_text()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableSound, ::testing::ValuesIn(sound_cases),
                         [](const ::testing::TestParamInfo<sound_case> &info) {
                            return std::string(info.param.name);
                         });

}  // namespace
