// The sounds composed by steadyhand-assets: each loads with Allegro, sounds from its start and
// lasts as the game needs; the jingle has a clear pitch, the scream is loud without clipping,
// the instrument bank holds every instrument the tunes play, and the sounds come out the same
// on every run.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layout.h"
#include "process.h"
#include "temp_folder.h"
#include "tool_allegro.h"

namespace {

const std::string game_dir = GAME_DIR;
const std::string in_game = game_dir + "/";

// --- MIDI: what Allegro loaded, read event by event -----------------------------------------

struct midi_timing {
   double seconds = 0;         // to the last end-of-track, through the tempo map
   long first_note_tick = -1;  // earliest note-on of any track
};

midi_timing time_midi(const MIDI &midi)
{
   std::map<long, long> tempo = {{0, 500000}};  // tick -> microseconds per quarter note
   long end = 0;
   midi_timing timing;
   for (const auto &track : midi.track) {
      const unsigned char *p = track.data, *stop = track.data + track.len;
      long tick = 0;
      int running = 0;
      auto number = [&] {
         long value = 0;
         while (p < stop) {
            value = (value << 7) | (*p & 0x7F);
            if (!(*p++ & 0x80))
               break;
         }
         return value;
      };
      while (p && p < stop) {
         tick += number();
         const int status = *p & 0x80 ? *p++ : running;
         if (status == 0xFF || status == 0xF0 || status == 0xF7) {
            const int type = status == 0xFF ? *p++ : 0;
            const long length = number();
            if (type == 0x51 && length == 3)
               tempo[tick] = (p[0] << 16) | (p[1] << 8) | p[2];
            p += length;
            continue;
         }
         running = status;
         const int kind = status & 0xF0;
         if (kind == 0x90 && p[1] > 0 &&
             (timing.first_note_tick < 0 || tick < timing.first_note_tick))
            timing.first_note_tick = tick;
         p += kind == 0xC0 || kind == 0xD0 ? 1 : 2;
      }
      end = std::max(end, tick);
   }
   for (auto at = tempo.begin(); at != tempo.end() && at->first < end; ++at) {
      const auto next = std::next(at);
      const long until = next == tempo.end() ? end : std::min(end, next->first);
      timing.seconds += (until - at->first) * (at->second / 1e6) / midi.divisions;
   }
   return timing;
}

// --- WAV: what Allegro loaded, as signed values in [-1, 1] -----------------------------------

struct loaded_wave {
   int rate = 0;
   std::vector<double> samples;  // both channels interleaved if stereo
   double seconds() const { return rate ? static_cast<double>(samples.size()) / rate : 0; }
};

bool load_wave(const std::string &path, loaded_wave *wave)
{
   std::unique_ptr<SAMPLE, void (*)(SAMPLE *)> sample(load_wav(path.c_str()), destroy_sample);
   if (!sample)
      return false;
   const std::size_t count = sample->len * (sample->stereo ? 2 : 1);
   wave->rate = sample->freq * (sample->stereo ? 2 : 1);
   wave->samples.resize(count);
   for (std::size_t i = 0; i < count; ++i)  // Allegro keeps PCM unsigned
      wave->samples[i] =
         sample->bits == 16
            ? (static_cast<const unsigned short *>(sample->data)[i] - 32768) / 32768.0
            : (static_cast<const unsigned char *>(sample->data)[i] - 128) / 128.0;
   return true;
}

double decibels(double level)
{
   return 20 * std::log10(std::max(level, 1e-9));
}

double peak(const std::vector<double> &samples, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
   double top = 0;
   for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
      top = std::max(top, std::fabs(samples[i]));
   return top;
}

// The pitch period (in samples) of a stretch of sound between the given bounds: the first lag
// at which it matches itself nearly as well as at its best (so not a multiple of the period),
// refined between neighbouring lags; and how well it matches there (1 = perfectly).
double pitch_period(const std::vector<double> &x, std::size_t from, std::size_t to, int shortest,
                    int longest, double *match)
{
   std::vector<double> score(longest + 2, 0);
   for (int lag = shortest - 1; lag <= longest + 1; ++lag) {
      double cross = 0, a = 0, b = 0;
      for (std::size_t i = from; i + lag < to; ++i) {
         cross += x[i] * x[i + lag];
         a += x[i] * x[i];
         b += x[i + lag] * x[i + lag];
      }
      score[lag] = cross / std::sqrt(a * b + 1e-12);
   }
   const double best = *std::max_element(score.begin() + shortest, score.begin() + longest + 1);
   int lag = shortest;
   while (lag < longest && !(score[lag] >= 0.9 * best && score[lag] >= score[lag + 1]))
      ++lag;
   *match = score[lag];
   const double l = score[lag - 1], c = score[lag], r = score[lag + 1];
   return lag + 0.5 * (l - r) / (l - 2 * c + r);
}

using harness::read_file;

// --- The tests --------------------------------------------------------------------------------

TEST(AssetSounds, TunesLoadStartAtOnceAndLastAsTheGameNeeds)
{
   ASSERT_TRUE(harness::start_allegro()) << allegro_error;
   struct tune_case {
      const char *file;
      double shortest, longest;  // seconds
   };
   const tune_case cases[] = {
      {level_music_file, 60, 90},      // level music, played once
      {game_over_music_file, 3, 5.5},  // a short sad phrase
   };
   for (const tune_case &c : cases) {
      SCOPED_TRACE(c.file);
      std::unique_ptr<MIDI, void (*)(MIDI *)> midi(load_midi((in_game + c.file).c_str()),
                                                   destroy_midi);
      ASSERT_TRUE(midi) << "load_midi cannot read " << in_game + c.file;
      const midi_timing timing = time_midi(*midi);
      EXPECT_GE(timing.seconds, c.shortest) << "length in seconds";
      EXPECT_LE(timing.seconds, c.longest) << "length in seconds";
      EXPECT_EQ(timing.first_note_tick, 0) << "first note-on, in ticks from the start";
   }
}

TEST(AssetSounds, EffectsLoadSoundAtOnceAndLastAsTheGameNeeds)
{
   ASSERT_TRUE(harness::start_allegro()) << allegro_error;
   struct effect_case {
      const char *file;
      double shortest, longest;  // seconds as recorded
   };
   const effect_case cases[] = {
      {jingle_file, 0.5, 2.0},  // the game plays it at double speed, cut after 1 s
      {scream_file, 2.0, 3.0},
   };
   for (const effect_case &c : cases) {
      SCOPED_TRACE(c.file);
      loaded_wave wave;
      ASSERT_TRUE(load_wave(in_game + c.file, &wave))
         << "load_wav cannot read " << in_game + c.file;
      EXPECT_GE(wave.seconds(), c.shortest) << "length in seconds";
      EXPECT_LE(wave.seconds(), c.longest) << "length in seconds";
      EXPECT_GT(decibels(peak(wave.samples, 0, wave.rate / 50)), -30.0)
         << "peak in dBFS over the first 20 ms: the sound must start at once";
   }
}

TEST(AssetSounds, JingleHoldsAClearMainNote)
{
   ASSERT_TRUE(harness::start_allegro()) << allegro_error;
   loaded_wave wave;
   ASSERT_TRUE(load_wave(in_game + jingle_file, &wave));
   ASSERT_GE(wave.seconds(), 1.0);
   // The held C6 from 0.3 s to 0.9 s as recorded; the game plays it an octave up.
   const double main_note = 1046.50;
   double match = 0;
   const double period = pitch_period(wave.samples, wave.rate * 3 / 10, wave.rate * 9 / 10,
                                      wave.rate / 4000, wave.rate / 250, &match);
   EXPECT_NEAR(wave.rate / period, main_note, main_note * 0.005) << "pitch in Hz";
   EXPECT_GT(match, 0.95) << "self-similarity at that period";
}

TEST(AssetSounds, ScreamIsLoudWithoutClipping)
{
   ASSERT_TRUE(harness::start_allegro()) << allegro_error;
   loaded_wave wave;
   ASSERT_TRUE(load_wave(in_game + scream_file, &wave));
   ASSERT_FALSE(wave.samples.empty());
   const double top = decibels(peak(wave.samples));
   EXPECT_GE(top, -3.0) << "peak in dBFS";
   EXPECT_LE(top, -0.1) << "peak in dBFS";
   long full_scale = 0;
   double energy = 0;
   for (double s : wave.samples) {
      full_scale += std::fabs(s) >= 32767 / 32768.0;
      energy += s * s;
   }
   EXPECT_LE(full_scale, 10) << "samples at full scale";
   EXPECT_GT(decibels(std::sqrt(energy / wave.samples.size())), -14.0) << "RMS in dBFS";
}

TEST(AssetSounds, InstrumentBankBesideTheGameHoldsEveryInstrumentTheTunesPlay)
{
   ASSERT_TRUE(harness::start_allegro()) << allegro_error;
   const std::string path = game_dir + "/patches.dat";
   ASSERT_TRUE(std::filesystem::exists(path)) << path;
   EXPECT_GT(std::filesystem::file_size(path), 100'000u) << "size in bytes of " << path;
   std::unique_ptr<DATAFILE, void (*)(DATAFILE *)> bank(load_datafile(path.c_str()),
                                                        unload_datafile);
   ASSERT_TRUE(bank) << "load_datafile cannot read " << path;
   // Allegro's DIGMID driver looks instruments up by these (Gravis patch) names.
   const char *const instruments[] = {
      "square",   "epiano1", "synbass1",                       // level music: lead, chords, bass
      "kick2",    "snare1",  "hihatcl",  "hihatop", "crash1",  // its drum kit
      "trombone", "strens1",                                   // game over: lead, strings
   };
   for (const char *name : instruments)
      EXPECT_TRUE(find_datafile_object(bank.get(), name))
         << "no instrument '" << name << "' in " << path;
}

TEST(AssetSounds, GeneratorWritesTheSameSoundsEveryRun)
{
   const std::string tool = game_dir + "/../tools/steadyhand-assets";
   ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
   const harness::temp_folder scratch("steadyhand-sounds-");
   const std::string &base = scratch.path();
   const std::string runs[] = {base + "/first", base + "/second"};
   for (const std::string &run : runs) {
      const std::string command = "'" + tool + "' '" + run + "' > '" + base + "/log' 2>&1";
      const int status = std::system(command.c_str());
      EXPECT_EQ(status, 0) << command << "\n" << read_file(base + "/log");
   }
   for (const char *file : sound_files) {
      SCOPED_TRACE(file);
      const std::string first = read_file(runs[0] + "/" + file);
      const std::string second = read_file(runs[1] + "/" + file);
      ASSERT_FALSE(first.empty()) << "no " << runs[0] << "/" << file;
      ASSERT_EQ(first.size(), second.size()) << "size in bytes, first run vs second";
      const auto differ = std::mismatch(first.begin(), first.end(), second.begin());
      EXPECT_TRUE(differ.first == first.end())
         << "first differing byte at offset " << (differ.first - first.begin());
   }
}

}  // namespace
