// The game's feedback, cue by cue, in this process's own game window: the level music, the
// level-complete jingle, the COMPLETED banner, the game-over screen and the scary screen, as
// seen on the X server and heard on the sound server; and the same cues with no sound files.
#include <allegro.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "feedback.h"
#include "sound.h"
#include "harness.h"

// Plays each cue for real and judges it from outside, by pictures taken from the X server and by a
// recording of the sound server. The fixture opens the window and installs the sound once for the
// suite, then resets focus, folder and key buffer before every test. Cues that block until a key
// go through run_with_hand, where one function calls the cue while another looks at its screen and
// presses keys. Clock times taken around the calls are turned into positions in the recording, so
// sound and picture can be compared. The helpers before the fixture reduce sound to notes and
// pitch, which lets tunes be compared without matching samples.
STEADYHAND_TEST_SERVERS(harness::with_sound::yes);

namespace {

namespace fs = std::filesystem;
using harness::steady_clock;

const double quiet = 0.003;  // RMS of what counts as silence; the null sink is exactly 0

// Tests subtract this from a target time to sleep until a fixed moment after `start`, however long
// the steps in between took.
double seconds_since(steady_clock::time_point start)
{
   return harness::seconds_between(start, steady_clock::now());
}

// What notes sound over `seconds` from sample `first`, whatever their exact timing: the
// loudness of each semitone from C2 to C8 in the harness's spectrum, summed over frames of 2048
// samples every 1024. Gaps of silence scale it without changing its shape.
std::vector<double> notes_heard(const std::vector<float> &samples, size_t first, double seconds,
                                int rate)
{
   const size_t length = 2048;
   // Both ends count: C2 is MIDI note 36 and C8 is 108, which makes 73 semitones.
   std::vector<double> bands(73, 0.0);
   const size_t end = first + static_cast<size_t>(seconds * rate);
   // Frames overlap by half, and one that would run past the end is left out. At 44100 Hz, 0.4 s
   // is 17640 samples and gives 16 frames; a stretch shorter than 2048 samples gives all zeros.
   for (size_t frame = first; frame + length <= end; frame += length / 2) {
      const harness::spectrum heard(samples, rate, static_cast<double>(frame) / rate,
                                    static_cast<double>(frame + length) / rate);
      // Band 33 is note 69, the A at 440 Hz, and band 0 comes to 440 * 2^(-33/12), about 65.4 Hz.
      // The 36.0 must stay a double: in whole numbers the unsigned `band` would make 36 + band -
      // 69 wrap round for the bands below 33.
      for (size_t band = 0; band < bands.size(); ++band)
         bands[band] += heard.at(440.0 * std::pow(2.0, (36.0 + band - 69) / 12));
   }
   return bands;
}

// How alike `reference` is to the notes heard over as many seconds from somewhere between
// `from` and `to` (seconds into the sound), at best: the cosine of the two, 1 for the same
// notes in the same balance.
double best_likeness(const std::vector<double> &reference, const harness::recorded_sound &sound,
                     double from, double to, double seconds)
{
   double best = 0;
   // The exact start of the notes is not known, so the window slides by a quarter of a frame,
   // about 12 ms at 44100 Hz, and the best match counts. An empty range gives 0.
   for (size_t first = static_cast<size_t>(from * sound.rate);
        first < static_cast<size_t>(to * sound.rate); first += 512) {
      const std::vector<double> heard = notes_heard(sound.samples, first, seconds, sound.rate);
      double dot = 0, a = 0, b = 0;
      for (size_t band = 0; band < heard.size(); ++band) {
         dot += reference[band] * heard[band];
         a += reference[band] * reference[band];
         b += heard[band] * heard[band];
      }
      // Silence has no direction to compare and would divide by zero, so a silent window is passed
      // over.
      if (a > 0 && b > 0)
         best = std::max(best, dot / std::sqrt(a * b));
   }
   return best;
}

// The jingle's pitch as recorded in its file, read through the library's own loader.
double file_pitch(const char *path)
{
   // The pointer frees the sample on every way out, and does nothing if loading failed.
   std::unique_ptr<SAMPLE, void (*)(SAMPLE *)> sample(load_wav(path), destroy_sample);
   if (!sample)
      return 0;
   // `len` counts moments in time, not stored values: a stereo sample holds two values for each,
   // left and right in turn, so 2 * i below picks the left channel alone.
   std::vector<float> samples(sample->len);
   for (size_t i = 0; i < samples.size(); ++i) {
      const size_t at = sample->stereo ? 2 * i : i;
      // Allegro keeps samples unsigned with silence at the middle of the range. In 16 bits, 0
      // becomes -1.0, 32768 becomes 0 and 65535 just under 1.0; 8 bits work the same way around
      // 128.
      samples[i] = sample->bits == 16
                      ? (static_cast<const uint16_t *>(sample->data)[at] - 32768) / 32768.0f
                      : (static_cast<const uint8_t *>(sample->data)[at] - 128) / 128.0f;
   }
   return harness::dominant_frequency(samples, sample->freq);
}

// The game window, opened once for every test as the game opens it.
class Feedback : public ::testing::Test {
  protected:
   // The order matters: the sound drivers need the window's library set-up behind them, and the
   // patches path has to be in the configuration before the MIDI driver is installed and looks for
   // its instruments.
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(harness::open_game_window());
      // The instruments sit beside the game, not beside this test.
      set_config_string("sound", "patches", GAME_DIR "/patches.dat");
      // As the game's start-up does, before any cue.
      install_game_sound();
      // With another driver the cues could play where the recording does not hear them. DIGMID
      // mixes its notes into the digital output, so music and samples both arrive through ALSA.
      ASSERT_EQ(digi_driver->id, DIGI_ALSA) << "digital driver " << digi_driver->name;
      ASSERT_EQ(midi_driver->id, MIDI_DIGMID) << "MIDI driver " << midi_driver->name;
   }

   // Keys reach the game only while its window has the focus. The folder is set because the cues
   // find their files relative to it, and the buffer is emptied because a leftover key would end
   // the game-over screen at once.
   void SetUp() override
   {
      ASSERT_TRUE(x.wait_for_window());
      x.wait_for_pointer_still();
      x.focus();
      ASSERT_EQ(chdir(GAME_DIR), 0);
      clear_keybuf();
   }

   // The working folder belongs to the whole process, so it is moved out of the scratch folder
   // before that is deleted.
   void TearDown() override
   {
      ASSERT_EQ(chdir(GAME_DIR), 0);
      if (!scratch.empty())
         fs::remove_all(scratch);
   }

   harness::x_client x;
   // Folder for TearDown to delete; stays empty in tests that make none. Googletest builds a new
   // fixture for each test, so nothing carries over.
   std::string scratch;
   // A cue that waits for a key, with the hand that acts on its screen.
   harness::hand_run run;
};

TEST_F(Feedback, LevelMusicPlaysFromItsFirstNoteOnEveryStartUntilStopped)
{
   harness::recording rec(harness::servers().sound());
   MIDI *music = nullptr;
   const steady_clock::time_point first = steady_clock::now();
   start_sound(&music);
   ASSERT_NE(music, nullptr) << "the level music did not load";
   // Kept to show that the second start reuses the loaded music instead of loading it again.
   MIDI *const loaded = music;
   double onset = 0;
   ASSERT_TRUE(rec.wait_for_sound(0.02, 2.0, 0.005, rec.seconds_at(first), &onset))
      << "no music within 2 s of start_sound";
   const double delay = onset - rec.seconds_at(first);

   // Puts the second start 3.6 s after the first call. Even with the longest onset delay accepted
   // below, 1 s, the tune is then past its second bar's start, so music that merely played on is
   // not at its opening.
   harness::sleep_for(3.6 - seconds_since(first));
   const steady_clock::time_point again = steady_clock::now();
   start_sound(&music);
   EXPECT_EQ(music, loaded) << "the level music was loaded again";
   harness::sleep_for(2.0);
   const steady_clock::time_point stop = steady_clock::now();
   stop_sound();
   // A full second of silence must fit within 2.5 s of the stop, so the last note has to be gone
   // after 1.5 s.
   EXPECT_TRUE(rec.wait_for_silence(1.0, quiet, 2.5, rec.seconds_at(stop)))
      << "music still playing 1.5 s after stop_sound";
   const harness::recorded_sound sound = rec.stop();
   destroy_midi(music);

   // The notes of the tune's first 0.4 s, a D major chord with the first note of the tune, come
   // again right after the second start. Its second bar, 1.667 s in, plays the same rhythm
   // over a G major chord: what a start part-way in would sound like at best.
   // Measured: the second start 0.97 to 1.0, the second bar 0.72 to 0.78.
   const std::vector<double> opening =
      notes_heard(sound.samples, static_cast<size_t>(onset * sound.rate), 0.4, sound.rate);
   const double at_again = sound.seconds_at(again);
   // The search reaches 1.2 s past the call because the second start may lag as the first did, by
   // up to a second.
   const double restart = best_likeness(opening, sound, at_again, at_again + 1.2, 0.4);
   // Looks 0.2 s either side of the second bar, 1.667 s after the onset.
   const double second_bar = best_likeness(opening, sound, onset + 1.467, onset + 1.867, 0.4);
   EXPECT_GT(delay, 0.05);
   EXPECT_LT(delay, 1.0);
   EXPECT_GT(restart, 0.95) << "the second start does not open as the first did";
   // Shows that the measure can tell the two apart; without this gap, a high likeness for the
   // restart would prove little.
   EXPECT_GT(restart, second_bar + 0.1) << "the second bar sounds nearly as much like the opening";
   if (HasFailure())
      sound.save_wav(harness::output_path(harness::current_test_name() + ".wav"));
}

TEST_F(Feedback, JinglePlaysAnOctaveUpForItsSecond)
{
   const double recorded_pitch = file_pitch(jingle_file);
   ASSERT_GT(recorded_pitch, 0) << "cannot read SOUND/complete.wav";
   harness::recording rec(harness::servers().sound());
   const steady_clock::time_point call = steady_clock::now();
   completed_sound();
   const double call_seconds = seconds_since(call);
   // The result is not needed: the wait only lets the jingle's tail get into the recording, and
   // its end is judged below.
   rec.wait_for_silence(0.5, quiet, 3.0, rec.seconds_at(call));
   const harness::recorded_sound sound = rec.stop();

   // The cue holds its caller for the jingle's second, so the time is taken as soon as it returns.
   EXPECT_GT(call_seconds, 0.98);
   EXPECT_LT(call_seconds, 1.5);
   // Samples from before the call are cut off so that nothing earlier is taken for the jingle. The
   // onset found is therefore counted from the call, and the call's position is added back below.
   const size_t at_call = static_cast<size_t>(sound.seconds_at(call) * sound.rate);
   const std::vector<float> after_call(sound.samples.begin() + at_call, sound.samples.end());
   const auto onset = harness::first_loud_time(after_call, sound.rate, quiet);
   ASSERT_TRUE(onset) << "no jingle";
   const double start = sound.seconds_at(call) + *onset;
   // Its main note holds from 0.12 s to its end, 0.75 s, at double speed.
   const double pitch = sound.dominant_frequency(start + 0.15, start + 0.65);
   // Double speed doubles the pitch: a note recorded at 400 Hz must be heard between 784 and 816
   // Hz.
   EXPECT_NEAR(pitch / recorded_pitch, 2.0, 0.04)
      << "jingle at " << pitch << " Hz, recorded at " << recorded_pitch << " Hz";
   EXPECT_LT(sound.last_loud_time(quiet).value_or(0) - start, 1.1)
      << "seconds from the jingle's start to silence";
   if (HasFailure())
      sound.save_wav(harness::output_path(harness::current_test_name() + ".wav"));
}

TEST_F(Feedback, JingleStopsTheLevelMusic)
{
   harness::recording rec(harness::servers().sound());
   MIDI *music = nullptr;
   const steady_clock::time_point music_start = steady_clock::now();
   start_sound(&music);
   // The music has to be heard first, or the silence afterwards would say nothing about the jingle
   // stopping it.
   ASSERT_TRUE(rec.wait_for_sound(0.02, 2.0, 0.005, rec.seconds_at(music_start)))
      << "no music to stop";
   harness::sleep_for(0.5);
   completed_sound();
   // Taken after the cue returns, so the jingle's own second does not use up the time allowed for
   // silence.
   const steady_clock::time_point after = steady_clock::now();
   EXPECT_TRUE(rec.wait_for_silence(1.0, quiet, 3.0, rec.seconds_at(after)))
      << "sound goes on after the jingle's second";
   destroy_midi(music);
}

TEST_F(Feedback, CompletedBannerChangesOnlyItsBox)
{
   BITMAP *background = load_bitmap(levels[0].image_file, nullptr);
   ASSERT_NE(background, nullptr);
   const harness::picture before = harness::picture::from_bitmap(background);
   // The first two levels' banners, one red each.
   for (const int level : {1, 2}) {
      SCOPED_TRACE("after level " + std::to_string(level));
      // Redrawing the whole background removes the previous level's banner, and the wait below
      // makes sure the X server shows it before the next one is drawn.
      blit(background, screen, 0, 0, 0, 0, window_width, window_height);
      ASSERT_TRUE(x.wait_for_picture(before, 2.0));
      completed(numbered_level(level).banner_red);
      const harness::picture expected = harness::under_banner(before, level);
      harness::picture shown;
      // The outcome of the wait is left to the comparison below, which covers the whole window, so
      // a pixel changed outside the box fails as well.
      x.wait_for_picture(expected, 2.0, &shown);
      EXPECT_TRUE(harness::same_picture(
         shown, expected, harness::current_test_name() + "." + std::to_string(level)));
   }
   destroy_bitmap(background);
}

TEST_F(Feedback, GameOverShowsItsNoticeWithItsMusicUntilAKey)
{
   const harness::picture expected = harness::game_over_screen();

   harness::recording rec(harness::servers().sound());
   // The hand only fills in these variables; they are checked once the cue has returned. The
   // results start as failures, so a step that was not reached cannot pass.
   harness::picture shown;
   ::testing::AssertionResult shown_in_time = ::testing::AssertionFailure();
   bool waiting_at_key = false;
   steady_clock::time_point key;
   harness::run_with_hand(
      run, [] { gameover(); },
      [&](harness::x_client &hand) {
         shown_in_time = hand.wait_for_picture(expected, 2.5, &shown);
         harness::sleep_for(1.5 - seconds_since(run.called_at));
         // Read before the key is sent, as afterwards a return would no longer show that the
         // screen had been waiting.
         waiting_at_key = !run.returned;
         key = steady_clock::now();
         hand.tap_key(XK_space);
      });
   // Its notes take about 0.4 s to fade once stopped; the tune itself would go on to 4.8 s.
   const ::testing::AssertionResult silent_soon =
      rec.wait_for_silence(1.0, quiet, 2.5, rec.seconds_at(key));
   const harness::recorded_sound sound = rec.stop();

   EXPECT_TRUE(shown_in_time);
   EXPECT_TRUE(harness::same_picture(shown, expected));
   EXPECT_TRUE(waiting_at_key) << "gameover returned before any key";
   EXPECT_FALSE(run.escape_needed) << "the key did not end gameover";
   EXPECT_LT(harness::seconds_between(key, run.returned_at), 1.5)
      << "seconds from the key to the return";

   const double at_call = sound.seconds_at(run.called_at);
   const double at_key = sound.seconds_at(key);
   // The first 0.3 s are left out to give the music time to begin.
   EXPECT_GT(sound.rms(at_call + 0.3, at_key), 0.01) << "no game-over music before the key";
   EXPECT_TRUE(silent_soon) << "music still playing 1.5 s after the key";
   if (HasFailure())
      sound.save_wav(harness::output_path(harness::current_test_name() + ".wav"));
}

TEST_F(Feedback, GameOverEndsAtOnceOnAKeyAlreadyWaiting)
{
   x.tap_key(XK_Return);
   // The key travels through the X server, so the test waits until Allegro has it in its buffer;
   // otherwise the cue might start before the key arrives.
   ASSERT_TRUE(harness::wait_until([] { return keypressed() != 0; }, 2.0));
   harness::run_with_hand(
      run, [] { gameover(); }, [](harness::x_client &) {});
   EXPECT_FALSE(run.escape_needed) << "the waiting key did not end gameover";
   EXPECT_LT(harness::seconds_between(run.called_at, run.returned_at), 1.0);
   // The cue must take the key out, or the next screen that waits for one would end at once.
   EXPECT_FALSE(keypressed()) << "the waiting key was left in the buffer";
}

TEST_F(Feedback, LevelMusicPlaysThroughTheSynthAfterEitherEndOfTheGameOverScreen)
{
   struct ending {
      const char *name;
      bool key_waiting;
   };
   const ending endings[] = {{"a key after 1.5 s", false}, {"a key already waiting", true}};
   for (const ending &e : endings) {
      SCOPED_TRACE(e.name);
      if (e.key_waiting) {
         x.tap_key(XK_Return);
         ASSERT_TRUE(harness::wait_until([] { return keypressed() != 0; }, 2.0));
      }
      harness::run_with_hand(
         run, [] { gameover(); },
         [&](harness::x_client &hand) {
            if (e.key_waiting)
               return;
            harness::sleep_for(1.5 - seconds_since(run.called_at));
            hand.tap_key(XK_space);
         });
      EXPECT_FALSE(run.escape_needed) << "the key did not end gameover";

      harness::recording rec(harness::servers().sound());
      MIDI *music = nullptr;
      const steady_clock::time_point start = steady_clock::now();
      start_sound(&music);
      // Checked only after the music is stopped and freed, so a failure does not leave it playing
      // into the next round.
      const auto onset = rec.wait_for_sound(0.02, 2.0, 0.005, rec.seconds_at(start));
      // Stopped within its first notes, the synth can leave one sounding for good.
      harness::sleep_for(1.0);
      const steady_clock::time_point stop = steady_clock::now();
      stop_sound();
      const ::testing::AssertionResult silent_soon =
         rec.wait_for_silence(1.0, quiet, 2.5, rec.seconds_at(stop));
      destroy_midi(music);
      EXPECT_TRUE(onset) << "no level music within 2 s of start_sound";
      EXPECT_TRUE(silent_soon) << "music still playing 1.5 s after stop_sound";
      // Both endings must leave the installed drivers as they were, since later music depends on
      // them.
      EXPECT_EQ(digi_driver->id, DIGI_ALSA) << "digital driver now " << digi_driver->name;
      EXPECT_EQ(midi_driver->id, MIDI_DIGMID) << "MIDI driver now " << midi_driver->name;
   }
}

TEST_F(Feedback, ScaryScreenShowsItsPictureAndScreamThenTheContactAfterFiveSeconds)
{
   const harness::picture without_contact = harness::scary_screen(false);
   const harness::picture with_contact = harness::scary_screen(true);
   ASSERT_FALSE(with_contact.empty());

   for (const bool key_while_waiting : {true, false}) {
      SCOPED_TRACE(key_while_waiting ? "key pressed during the 5 s" : "key pressed after the line");
      // Wipes the picture left by the first round, which could otherwise be taken for the new one.
      clear_to_color(screen, makecol(0, 0, 0));
      harness::recording rec(harness::servers().sound());
      ::testing::AssertionResult picture_shown = ::testing::AssertionFailure();
      steady_clock::time_point picture_at;
      ::testing::AssertionResult scream = ::testing::AssertionFailure();
      double scream_at = 0;
      harness::picture at_four_and_a_half;
      harness::picture last;
      ::testing::AssertionResult line_shown = ::testing::AssertionFailure();
      steady_clock::time_point line_at;
      bool waiting_after_line = false;
      steady_clock::time_point key;
      harness::run_with_hand(
         run, [] { scary(); },
         [&](harness::x_client &hand) {
            picture_shown = hand.wait_for_picture(without_contact, 4.0);
            picture_at = steady_clock::now();
            // Searched from the call, not from the moment the picture was seen, because the scream
            // may begin slightly before that.
            scream =
               rec.wait_for_sound(0.02, 2.0, 0.005, rec.seconds_at(run.called_at), &scream_at);
            if (key_while_waiting) {
               // A key this early must neither cut the 5 s short nor get lost: the cue is expected
               // to return by itself between 5 and 6 s.
               harness::sleep_for(2.0 - seconds_since(run.called_at));
               key = steady_clock::now();
               hand.tap_key(XK_space);
            }
            harness::sleep_for(4.5 - seconds_since(run.called_at));
            // Half a second before the line is due the contact must still be missing, even when a
            // key was pressed at 2 s.
            at_four_and_a_half = hand.grab();
            line_shown = hand.wait_for_picture(with_contact, 3.0, &last);
            line_at = steady_clock::now();
            if (!key_while_waiting) {
               // Half a second after the line appears, the cue must still be waiting if no key has
               // come.
               harness::sleep_for(0.5);
               waiting_after_line = !run.returned;
               key = steady_clock::now();
               hand.tap_key(XK_space);
            }
         });
      const double returned_after = harness::seconds_between(run.called_at, run.returned_at);
      const harness::recorded_sound sound = rec.stop();

      EXPECT_TRUE(picture_shown) << "no scary picture within 4 s";
      ASSERT_TRUE(scream) << "no scream";
      // The picture is seen up to ~0.15 s late while the X server takes in the whole screen.
      EXPECT_GT(scream_at - sound.seconds_at(picture_at), -0.25) << "scream before the picture";
      EXPECT_LT(scream_at - sound.seconds_at(picture_at), 1.0) << "seconds from picture to scream";
      EXPECT_TRUE(harness::same_picture(at_four_and_a_half, without_contact,
                                        harness::current_test_name() + ".at_4.5s"));
      EXPECT_TRUE(line_shown);
      EXPECT_TRUE(
         harness::same_picture(last, with_contact, harness::current_test_name() + ".contact"));
      EXPECT_GE(harness::seconds_between(run.called_at, line_at), 5.0) << "the line came early";
      EXPECT_FALSE(run.escape_needed) << "the key did not end the scary screen";
      if (key_while_waiting) {
         EXPECT_GE(returned_after, 5.0);
         EXPECT_LT(returned_after, 6.0) << "seconds from the call to its return";
      } else {
         EXPECT_TRUE(waiting_after_line) << "returned without a key";
         EXPECT_LT(harness::seconds_between(key, run.returned_at), 1.5)
            << "seconds from the key to the return";
      }
   }
}

TEST_F(Feedback, WithoutSoundFilesTheCuesStaySilentButKeepTheirScreensAndPace)
{
   scratch = harness::make_temp_dir("steadyhand-feedback");
   // Only the pictures are copied, so from this folder the cues find their screens but no sound.
   fs::copy(GAME_DIR "/BITMAP", scratch + "/BITMAP", fs::copy_options::recursive);
   ASSERT_EQ(chdir(scratch.c_str()), 0);

   harness::recording rec(harness::servers().sound());
   const steady_clock::time_point begin = steady_clock::now();
   MIDI *music = nullptr;
   start_sound(&music);
   EXPECT_EQ(music, nullptr);

   const steady_clock::time_point jingle = steady_clock::now();
   completed_sound();
   const double jingle_seconds = seconds_since(jingle);
   EXPECT_GT(jingle_seconds, 0.98);
   EXPECT_LT(jingle_seconds, 1.5);

   const harness::picture game_over = harness::game_over_screen();
   ::testing::AssertionResult game_over_shown = ::testing::AssertionFailure();
   harness::run_with_hand(
      run, [] { gameover(); },
      [&](harness::x_client &hand) {
         game_over_shown = hand.wait_for_picture(game_over, 4.0);
         hand.tap_key(XK_Return);
      });
   EXPECT_TRUE(game_over_shown);
   EXPECT_FALSE(run.escape_needed) << "the key did not end gameover";

   const harness::picture scary_alone = harness::scary_screen(false);
   const harness::picture with_contact = harness::scary_screen(true);
   ::testing::AssertionResult scary_shown = ::testing::AssertionFailure();
   ::testing::AssertionResult contact_shown = ::testing::AssertionFailure();
   harness::run_with_hand(
      run, [] { scary(); },
      [&](harness::x_client &hand) {
         scary_shown = hand.wait_for_picture(scary_alone, 4.0);
         // Sent during the 5 s wait, so the contact must still appear and the cue then return
         // without a second key, inside the 6 s checked below.
         hand.tap_key(XK_Return);
         contact_shown = hand.wait_for_picture(with_contact, 6.0);
      });
   EXPECT_TRUE(scary_shown);
   EXPECT_TRUE(contact_shown);
   EXPECT_FALSE(run.escape_needed) << "the key did not end the scary screen";
   EXPECT_LT(harness::seconds_between(run.called_at, run.returned_at), 6.0);

   const harness::recorded_sound sound = rec.stop();
   // One check covers all the cues, from before the first call to the end. On failure, the first
   // moment to reach 70% of the peak tells which cue made the sound.
   EXPECT_LT(sound.peak(sound.seconds_at(begin)), quiet)
      << "sound with no sound files, loudest at "
      << sound.first_loud_time(sound.peak(sound.seconds_at(begin)) * 0.7, 0.001).value_or(-1)
      << " s of " << sound.duration() << " s recorded";
   if (HasFailure())
      sound.save_wav(harness::output_path(harness::current_test_name() + ".wav"));
}

}  // namespace
