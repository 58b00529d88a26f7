// The two tunes, composed for Steady Hand and written as General MIDI tracks.
//
// Melodies and chord progressions are written as text: each token is NAME/LENGTH, the length
// in eighth notes. A melody NAME is a pitch such as D5, F#5 or Bb3 (C4 is middle C), or r for
// a rest; a chord NAME is a root with an optional m for minor, such as D, Bm or F#m. A '|'
// marks a bar line and must fall on one.
#include <cctype>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sounds.h"

namespace {

using tick = std::uint32_t;

constexpr tick eighth = midi::ticks_per_quarter / 2;
constexpr tick bar_length = 8 * eighth;

constexpr int drum_channel = 9;  // channel 10, General MIDI percussion
enum drum { kick = 36, snare = 38, closed_hat = 42, open_hat = 46, crash = 49 };

struct timed_note {
   tick start, length;
   int key;  // MIDI key, or -1 for a rest
};

struct timed_chord {
   tick start, length;
   int root;  // pitch class, C = 0
   bool minor;
};

// The semitone of a note name's letter and accidentals from C (Cb is -1, B# is 12), reading from
// `at` and leaving `at` after them.
int semitone(const std::string &name, std::size_t &at)
{
   static const int natural[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
   const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name.at(at))));
   if (letter < 'A' || letter > 'G')
      throw std::logic_error("bad note name " + name);
   int pc = natural[letter - 'A'];
   ++at;
   for (; at < name.size() && (name[at] == '#' || name[at] == 'b'); ++at)
      pc += name[at] == '#' ? 1 : -1;
   return pc;
}

// Splits "NAME/LENGTH ..." into (name, start tick, length in ticks), checking the bar lines.
template <typename maker>
tick for_each_token(const std::string &text, tick start, maker make)
{
   std::istringstream in(text);
   std::string token;
   tick now = start;
   while (in >> token) {
      if (token == "|") {
         if ((now - start) % bar_length != 0)
            throw std::logic_error("bar line off the beat in: " + text);
         continue;
      }
      const std::size_t slash = token.find('/');
      if (slash == std::string::npos)
         throw std::logic_error("no length in token " + token);
      const tick length = static_cast<tick>(std::stoi(token.substr(slash + 1))) * eighth;
      make(token.substr(0, slash), now, length);
      now += length;
   }
   return now - start;
}

std::vector<timed_note> parse_melody(const std::string &text, tick start, tick *length = nullptr)
{
   std::vector<timed_note> notes;
   const tick total = for_each_token(text, start, [&](const std::string &name, tick at, tick len) {
      if (name == "r") {
         notes.push_back(timed_note{at, len, -1});
         return;
      }
      std::size_t pos = 0;
      const int pc = semitone(name, pos);
      const int octave = std::stoi(name.substr(pos));  // the letter's octave: Cb4 is B3
      notes.push_back(timed_note{at, len, 12 * (octave + 1) + pc});
   });
   if (length)
      *length = total;
   return notes;
}

std::vector<timed_chord> parse_chords(const std::string &text, tick start, tick *length = nullptr)
{
   std::vector<timed_chord> chords;
   const tick total = for_each_token(text, start, [&](const std::string &name, tick at, tick len) {
      std::size_t pos = 0;
      const int root = (semitone(name, pos) + 12) % 12;
      chords.push_back(timed_chord{at, len, root, name.substr(pos) == "m"});
   });
   if (length)
      *length = total;
   return chords;
}

const timed_chord &chord_at(const std::vector<timed_chord> &chords, tick at)
{
   for (const timed_chord &chord : chords)
      if (at >= chord.start && at < chord.start + chord.length)
         return chord;
   throw std::logic_error("no chord at a comping tick");
}

// The chord's three tones, each placed in the octave from `lowest` up: a close voicing that
// moves little from chord to chord.
std::vector<int> voicing(const timed_chord &chord, int lowest)
{
   std::vector<int> keys;
   for (int interval : {0, chord.minor ? 3 : 4, 7}) {
      const int pc = (chord.root + interval) % 12;
      keys.push_back(lowest + ((pc - lowest % 12) + 12) % 12);
   }
   return keys;
}

tick scaled(tick length, int percent)
{
   return length * static_cast<tick>(percent) / 100;
}

// --- The level music ------------------------------------------------------------------------

enum class section_style { intro, drive, flow, breakdown, ending };

struct tune_section {
   const char *melody;
   const char *chords;
   section_style style;
};

// One bar of accompaniment: when (in eighths), how long, and for the bass which tone.
enum bass_tone { root, octave, fifth };
struct bar_hit {
   int at, length;
   bass_tone tone;
};

std::vector<bar_hit> bass_bar(section_style style)
{
   switch (style) {
   case section_style::intro:
   case section_style::drive:
      return {{0, 1, root}, {1, 1, octave}, {2, 1, root}, {3, 1, octave},
              {4, 1, root}, {5, 1, octave}, {6, 1, root}, {7, 1, octave}};
   case section_style::flow:
      return {{0, 3, root}, {3, 1, root}, {4, 2, fifth}, {6, 2, octave}};
   case section_style::breakdown:
      return {{0, 3, root}, {3, 3, octave}, {6, 2, fifth}};
   case section_style::ending:
      break;
   }
   return {{0, 8, root}};
}

std::vector<bar_hit> comping_bar(section_style style)
{
   switch (style) {
   case section_style::intro:
   case section_style::drive:
      return {{0, 2, root}, {3, 2, root}, {6, 2, root}};
   case section_style::flow:
      return {{0, 4, root}, {4, 4, root}};
   case section_style::breakdown:
      return {{1, 1, root}, {3, 1, root}, {5, 1, root}, {7, 1, root}};
   case section_style::ending:
      break;
   }
   return {{0, 8, root}};
}

struct drum_hit {
   int at, key, velocity;
};

std::vector<drum_hit> drum_bar(section_style style, bool first_bar, bool last_bar)
{
   std::vector<drum_hit> beats;
   if (first_bar)
      beats.push_back({0, crash, 100});
   switch (style) {
   case section_style::intro:
   case section_style::drive:
      beats.insert(
         beats.end(),
         {{0, kick, 110}, {4, kick, 105}, {5, kick, 80}, {2, snare, 100}, {6, snare, 100}});
      for (int at = 0; at < 8; ++at)
         beats.push_back({at, closed_hat, at % 2 ? 55 : 75});
      break;
   case section_style::flow:
      beats.insert(beats.end(),
                   {{0, kick, 105}, {3, kick, 85}, {4, kick, 100}, {2, snare, 95}, {6, snare, 95}});
      for (int at = 0; at < 8; ++at)
         beats.push_back({at, at % 2 ? open_hat : closed_hat, at % 2 ? 55 : 60});
      break;
   case section_style::breakdown:
      for (int at = 0; at < 8; at += 2)
         beats.insert(beats.end(), {{at, kick, 105}, {at + 1, open_hat, 60}});
      beats.push_back({6, snare, 80});
      break;
   case section_style::ending:
      beats.push_back({0, kick, 115});
      return beats;
   }
   if (last_bar) {  // a snare fill over the last two beats leads into the next section
      std::vector<drum_hit> kept;
      for (const drum_hit &beat : beats)
         if (beat.at < 4)
            kept.push_back(beat);
      kept.insert(
         kept.end(),
         {{4, kick, 100}, {4, snare, 75}, {5, snare, 85}, {6, snare, 95}, {7, snare, 110}});
      beats = kept;
   }
   return beats;
}

// Bars 1 to 6 of the main theme, shared by its two endings.
#define THEME_OPENING                                                                              \
   "D5/1 F#5/1 A5/2 F#5/1 A5/1 D6/2 | C#6/2 A5/1 E5/1 A5/3 r/1 | "                                 \
   "B5/1 A5/1 F#5/1 D5/1 F#5/2 B5/2 | A5/1 G5/1 F#5/1 E5/1 D5/2 B4/2 | "                           \
   "D5/1 F#5/1 A5/2 F#5/1 A5/1 D6/2 | E6/2 C#6/1 A5/1 C#6/2 E6/2 | "
#define THEME_CHORDS "D/8 A/8 Bm/8 G/8 D/8 A/8 "

const tune_section intro = {
   "D5/1 D5/1 r/1 D5/1 r/1 F#5/1 A5/2 | G5/1 G5/1 r/1 G5/1 r/1 B5/1 D6/2 | "
   "C#6/1 C#6/1 r/1 C#6/1 r/1 B5/1 A5/1 G5/1 | F#5/2 E5/2 C#5/2 A4/2",
   "D/8 G/8 A/8 A/8", section_style::intro};
const tune_section theme_open = {  // ends on the dominant, to go round again
   THEME_OPENING "D6/1 B5/1 G5/1 B5/1 A5/2 G5/1 E5/1 | E5/3 C#5/1 A4/2 r/2", THEME_CHORDS "G/8 A/8",
   section_style::drive};
const tune_section theme_closed = {  // comes home to D
   THEME_OPENING "D6/1 B5/1 G5/1 B5/1 A5/1 C#6/1 E6/2 | D6/5 r/3", THEME_CHORDS "G/4 A/4 D/8",
   section_style::drive};
const tune_section bridge = {
   "F#5/3 E5/1 D5/2 F#5/2 | G5/3 F#5/1 E5/2 D5/2 | F#5/3 E5/1 D5/2 A4/2 | C#5/4 E5/2 A5/2 | "
   "B5/3 A5/1 F#5/2 B5/2 | D6/3 B5/1 G5/2 B5/2 | G5/2 F#5/2 E5/2 G5/2 | A5/2 G5/1 F#5/1 E5/2 C#5/2",
   "Bm/8 G/8 D/8 A/8 Bm/8 G/8 Em/8 A/8", section_style::flow};
const tune_section breakdown = {
   "G4/1 B4/1 D5/1 G5/1 r/1 D5/1 B4/1 D5/1 | A4/1 C#5/1 E5/1 A5/1 r/1 E5/1 C#5/1 E5/1 | "
   "F#4/1 A4/1 C#5/1 F#5/1 r/1 C#5/1 A4/1 C#5/1 | B4/1 D5/1 F#5/1 B5/1 r/1 F#5/1 D5/1 F#5/1 | "
   "E5/1 G5/1 B5/1 E6/1 r/1 B5/1 G5/1 B5/1 | G5/1 B5/1 D6/1 G6/1 r/1 D6/1 B5/1 D6/1 | "
   "A5/2 B5/2 C#6/2 D6/2 | E6/4 C#6/2 A5/2",
   "G/8 A/8 F#m/8 Bm/8 Em/8 G/8 A/8 A/8", section_style::breakdown};
const tune_section turn = {"B5/1 A5/1 G5/1 B5/1 A5/2 C#6/2", "G/4 A/4", section_style::drive};
const tune_section finale = {"D6/8", "D/8", section_style::ending};

}  // namespace

std::vector<midi::track> compose_level_music()
{
   constexpr double tempo = 144.0;
   const tune_section *const form[] = {&intro,     &theme_open,   &theme_closed, &bridge,
                                       &breakdown, &theme_closed, &turn,         &finale};
   enum { lead_part, chords_part, bass_part, drums_part };
   struct tune_part {
      const char *name;
      int channel, program, volume, pan;
   };
   // Channel volumes balance the parts as the game's software synth plays them and keep the
   // mix's peaks a few dB below full scale.
   const tune_part parts[] = {{"Lead: square wave", 0, 80, 54, 64},
                              {"Chords: electric piano", 1, 4, 48, 44},
                              {"Bass: synth bass", 2, 38, 76, 64},
                              {"Drums", drum_channel, 0, 100, 80}};

   std::vector<midi::track> tracks;
   tracks.emplace_back("Steady Hand: One Stop");
   tracks[0].tempo(0, tempo);
   tracks[0].time_signature(0, 4, 2);
   for (const tune_part &part : parts) {
      midi::track part_track(part.name);
      if (part.channel != drum_channel)
         part_track.program(0, part.channel, part.program);
      part_track.controller(0, part.channel, 7, part.volume);
      part_track.controller(0, part.channel, 10, part.pan);
      tracks.push_back(part_track);
   }
   midi::track &lead = tracks[1 + lead_part], &comp = tracks[1 + chords_part],
               &bass = tracks[1 + bass_part], &drums = tracks[1 + drums_part];

   tick section_start = 0;
   for (const tune_section *section : form) {
      tick melody_length = 0, chords_length = 0;
      const std::vector<timed_note> melody =
         parse_melody(section->melody, section_start, &melody_length);
      const std::vector<timed_chord> chords =
         parse_chords(section->chords, section_start, &chords_length);
      if (melody_length != chords_length || melody_length % bar_length != 0)
         throw std::logic_error(std::string("melody and chords differ in length: ") +
                                section->melody);

      for (const timed_note &note : melody) {
         if (note.key < 0)
            continue;
         const bool downbeat = (note.start - section_start) % bar_length == 0;
         lead.note(note.start, scaled(note.length, note.length <= eighth ? 80 : 92),
                   parts[lead_part].channel, note.key, downbeat ? 110 : 98);
      }

      const tick bars = melody_length / bar_length;
      for (tick bar = 0; bar < bars; ++bar) {
         const tick bar_start = section_start + bar * bar_length;
         for (const bar_hit &hit : bass_bar(section->style)) {
            const tick at = bar_start + hit.at * eighth;
            const timed_chord &chord = chord_at(chords, at);
            const int bass_root = 36 + chord.root;  // C2 to B2
            const int key = bass_root + (hit.tone == octave ? 12 : hit.tone == fifth ? 7 : 0);
            bass.note(at, scaled(hit.length * eighth, 85), parts[bass_part].channel, key,
                      hit.at == 0 ? 112 : 100);
         }
         for (const bar_hit &hit : comping_bar(section->style)) {
            const tick at = bar_start + hit.at * eighth;
            const tick length = scaled(hit.length * eighth, hit.length <= 2 ? 70 : 95);
            for (int key : voicing(chord_at(chords, at), 55))  // G3 up to F#4
               comp.note(at, length, parts[chords_part].channel, key,
                         section->style == section_style::flow ? 72 : 84);
         }
         for (const drum_hit &beat : drum_bar(section->style, bar == 0, bar + 1 == bars))
            drums.note(bar_start + beat.at * eighth, eighth, drum_channel, beat.key, beat.velocity);
      }
      section_start += melody_length;
   }
   // A beat of silence after the final chord lets it ring out before the tune ends.
   for (midi::track &t : tracks)
      t.end_at(section_start + 2 * eighth);
   return tracks;
}

std::vector<midi::track> compose_game_over()
{
   constexpr double tempo = 100.0;
   constexpr int lead_channel = 0, pad_channel = 1;
   midi::track conductor("Steady Hand: Game Over");
   conductor.tempo(0, tempo);
   conductor.time_signature(0, 4, 2);

   midi::track lead("Lead: trombone");
   lead.program(0, lead_channel, 57);
   lead.controller(0, lead_channel, 7, 127);
   const int falling[] = {115, 108, 101, 92, 96, 104};  // tiring, with a last sigh
   int n = 0;
   for (const timed_note &note : parse_melody("E4/2 D4/2 C4/2 B3/1 C4/1 A3/6", 0))
      lead.note(note.start, scaled(note.length, 95), lead_channel, note.key, falling[n++]);

   midi::track pad("Pad: strings");
   pad.program(0, pad_channel, 48);
   pad.controller(0, pad_channel, 7, 120);
   const tick cadence[][2] = {{0, 6}, {6, 2}, {8, 6}};  // F, then E, then A minor
   const int chords[][3] = {{41, 48, 57}, {40, 47, 56}, {45, 52, 60}};
   for (int c = 0; c < 3; ++c)
      for (int key : chords[c])
         pad.note(cadence[c][0] * eighth, cadence[c][1] * eighth, pad_channel, key, 76);

   std::vector<midi::track> tracks = {conductor, lead, pad};
   for (midi::track &t : tracks)
      t.end_at(16 * eighth);  // the last note rings a beat before the end
   return tracks;
}
