// Which tunes the game plays: the broken ones that loaded cleanly and then stopped the game
// once the library played them are refused in silence, while the game's own tunes and standard
// files of every common shape are accepted and load.
#include <allegro.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzz/tunes.h"
#include "assets.h"
#include "music_check.h"
#include "process.h"
#include "temp_folder.h"
#include "tool_allegro.h"

namespace {

using harness::read_file;

// The tune written to a file of its own name in `folder`.
std::string write_tune(const harness::temp_folder &folder, const tunes::named_tune &tune)
{
   const std::string file = folder.path() + "/" + tune.name;
   std::ofstream(file, std::ios::binary) << tune.content;
   return file;
}

TEST(MusicCheck, BrokenTunesAreRefusedInSilence)
{
   ASSERT_TRUE(harness::start_allegro()) << allegro_error;
   const harness::temp_folder folder("steadyhand-tunes-");
   for (const tunes::named_tune &tune : tunes::broken()) {
      SCOPED_TRACE(tune.name);
      EXPECT_FALSE(music_plays_safely(tune.content)) << "the walk accepts it";
      const std::string file = write_tune(folder, tune);
      testing::internal::CaptureStderr();
      MIDI *music = read_music(file.c_str());
      const std::string printed = testing::internal::GetCapturedStderr();
      EXPECT_EQ(nullptr, music) << "read_music loaded it";
      EXPECT_EQ("", printed) << "read_music printed something";
      if (music)
         destroy_midi(music);
   }
}

TEST(MusicCheck, GameTunesAndStandardFilesAreAcceptedAndLoad)
{
   ASSERT_TRUE(harness::start_allegro()) << allegro_error;
   const harness::temp_folder folder("steadyhand-tunes-");
   std::vector<std::string> files;
   for (const char *own : {level_music_file, game_over_music_file})
      files.push_back(std::string(GAME_DIR) + "/" + own);
   for (const tunes::named_tune &tune : tunes::well_formed())
      files.push_back(write_tune(folder, tune));
   for (const std::string &file : files) {
      SCOPED_TRACE(file);
      EXPECT_TRUE(music_plays_safely(read_file(file))) << "the walk refuses it";
      MIDI *music = read_music(file.c_str());
      EXPECT_NE(nullptr, music) << "read_music did not load it";
      if (music)
         destroy_midi(music);
   }
}

// The header's fields one at a time on a tune otherwise accepted, then tracks that differ from
// an accepted one only where a rule of the walk looks.
TEST(MusicCheck, EachRuleRefusesOnlyWhatItMust)
{
   using tunes::bytes;
   const bytes good = tunes::tune(1, 96, {tunes::events(0), tunes::events(1)});
   ASSERT_TRUE(music_plays_safely(good));
   const size_t first_events = 14 + 8;
   struct change {
      const char *what;
      size_t at;
      bytes with;
      bool accepted;
   };
   const change changes[] = {
      {"format 0", 9, bytes(1, '\0'), true},
      {"format 2", 9, "\x02", false},
      {"no tracks", 10, bytes("\0\0", 2), false},
      {"division 1", 12, bytes("\0\x01", 2), true},
      {"division 32767", 12, "\x7F\xFF", true},
      {"division 0", 12, bytes("\0\0", 2), false},
      {"division in frames a second", 12, "\xE7\x28", false},
      {"track id", 14, "MTrx", false},
      {"meta type above 127", first_events + 2, "\x81", false},
      {"program above 127", first_events + 9, "\x80", false},
      {"end of track as another meta event", first_events + 37, "\x2E", false},
   };
   for (const change &c : changes) {
      SCOPED_TRACE(c.what);
      bytes tune = good;
      tune.replace(c.at, c.with.size(), c.with);
      EXPECT_EQ(c.accepted, music_plays_safely(tune));
   }

   const bytes song = tunes::note(0, 60, 64);
   const bytes end = tunes::end_of_track.substr(1);  // the event without its time
   struct track_case {
      const char *what;
      std::vector<bytes> tracks;
      bool accepted;
   };
   const track_case cases[] = {
      {"32 tracks", std::vector<bytes>(32, song + tunes::end_of_track), true},
      {"33 tracks", std::vector<bytes>(33, song + tunes::end_of_track), false},
      {"end of track cut short", {song + tunes::end_of_track.substr(0, 3)}, false},
      {"a time of four bytes", {song + bytes("\x80\x80\x80\0", 4) + end}, true},
      {"a time of five bytes", {song + bytes("\x80\x80\x80\x80\0", 5) + end}, false},
      // One tick a beat: the note's 96 and a pause that brings the track to 86,400 beats.
      {"a track of 86,400 beats", {song + bytes("\x85\xA2\x20", 3) + end}, true},
      {"a track of 86,400 beats and a tick", {song + bytes("\x85\xA2\x21", 3) + end}, false},
      {"text filling the track", {song + bytes("\0\xFF\x01\x02hi", 6) + tunes::end_of_track}, true},
      {"text one byte past the track",
       {song + bytes("\0\xFF\x01\x07hi", 6) + tunes::end_of_track},
       false},
      // After the end of the track only the instrument scan reads on, taking the byte after
      // the end-of-track event as a time.
      {"a note after the end", {song + tunes::end_of_track + bytes("\0\x90\x3C", 3)}, true},
      {"a program change cut short after the end",
       {song + tunes::end_of_track + bytes("\0\xC0", 2)},
       false},
      {"a drum above 127 after the end",
       {song + tunes::end_of_track + bytes("\0\x99\xC8\x40", 4)},
       false},
   };
   for (const track_case &c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(c.accepted, music_plays_safely(tunes::tune(1, 1, c.tracks)));
   }
}

}  // namespace
