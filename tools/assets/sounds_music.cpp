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

using midi::Track;
using Tick = std::uint32_t;

constexpr Tick kEighth = midi::kTicksPerQuarter / 2;
constexpr Tick kBar = 8 * kEighth;

constexpr int kDrumChannel = 9;  // channel 10, General MIDI percussion
enum Drum { kKick = 36, kSnare = 38, kClosedHat = 42, kOpenHat = 46, kCrash = 49 };

struct Note {
   Tick start, length;
   int key;  // MIDI key, or -1 for a rest
};

struct Chord {
   Tick start, length;
   int root;  // pitch class, C = 0
   bool minor;
};

// The semitone of a note name's letter and accidentals from C (Cb is -1, B# is 12), reading from
// `at` and leaving `at` after them.
int semitone(const std::string &name, std::size_t &at)
{
   static const int kNatural[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
   const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name.at(at))));
   if (letter < 'A' || letter > 'G')
      throw std::logic_error("bad note name " + name);
   int pc = kNatural[letter - 'A'];
   ++at;
   for (; at < name.size() && (name[at] == '#' || name[at] == 'b'); ++at)
      pc += name[at] == '#' ? 1 : -1;
   return pc;
}

// Splits "NAME/LENGTH ..." into (name, start tick, length in ticks), checking the bar lines.
template <typename Make>
Tick for_each_token(const std::string &text, Tick start, Make make)
{
   std::istringstream in(text);
   std::string token;
   Tick now = start;
   while (in >> token) {
      if (token == "|") {
         if ((now - start) % kBar != 0)
            throw std::logic_error("bar line off the beat in: " + text);
         continue;
      }
      const std::size_t slash = token.find('/');
      if (slash == std::string::npos)
         throw std::logic_error("no length in token " + token);
      const Tick length = static_cast<Tick>(std::stoi(token.substr(slash + 1))) * kEighth;
      make(token.substr(0, slash), now, length);
      now += length;
   }
   return now - start;
}

std::vector<Note> parse_melody(const std::string &text, Tick start, Tick *length = nullptr)
{
   std::vector<Note> notes;
   const Tick total = for_each_token(text, start, [&](const std::string &name, Tick at, Tick len) {
      if (name == "r") {
         notes.push_back(Note{at, len, -1});
         return;
      }
      std::size_t pos = 0;
      const int pc = semitone(name, pos);
      const int octave = std::stoi(name.substr(pos));  // the letter's octave: Cb4 is B3
      notes.push_back(Note{at, len, 12 * (octave + 1) + pc});
   });
   if (length)
      *length = total;
   return notes;
}

std::vector<Chord> parse_chords(const std::string &text, Tick start, Tick *length = nullptr)
{
   std::vector<Chord> chords;
   const Tick total = for_each_token(text, start, [&](const std::string &name, Tick at, Tick len) {
      std::size_t pos = 0;
      const int root = (semitone(name, pos) + 12) % 12;
      chords.push_back(Chord{at, len, root, name.substr(pos) == "m"});
   });
   if (length)
      *length = total;
   return chords;
}

const Chord &chord_at(const std::vector<Chord> &chords, Tick tick)
{
   for (const Chord &chord : chords)
      if (tick >= chord.start && tick < chord.start + chord.length)
         return chord;
   throw std::logic_error("no chord at a comping tick");
}

// The chord's three tones, each placed in the octave from `lowest` up: a close voicing that
// moves little from chord to chord.
std::vector<int> voicing(const Chord &chord, int lowest)
{
   std::vector<int> keys;
   for (int interval : {0, chord.minor ? 3 : 4, 7}) {
      const int pc = (chord.root + interval) % 12;
      keys.push_back(lowest + ((pc - lowest % 12) + 12) % 12);
   }
   return keys;
}

Tick scaled(Tick length, int percent)
{
   return length * static_cast<Tick>(percent) / 100;
}

// --- The level music ------------------------------------------------------------------------

enum class Style { kIntro, kDrive, kFlow, kBreakdown, kEnding };

struct Section {
   const char *melody;
   const char *chords;
   Style style;
};

// One bar of accompaniment: when (in eighths), how long, and for the bass which tone.
enum Tone { kRoot, kOctave, kFifth };
struct Hit {
   int at, length;
   Tone tone;
};

std::vector<Hit> bass_bar(Style style)
{
   switch (style) {
   case Style::kIntro:
   case Style::kDrive:
      return {{0, 1, kRoot}, {1, 1, kOctave}, {2, 1, kRoot}, {3, 1, kOctave},
              {4, 1, kRoot}, {5, 1, kOctave}, {6, 1, kRoot}, {7, 1, kOctave}};
   case Style::kFlow:
      return {{0, 3, kRoot}, {3, 1, kRoot}, {4, 2, kFifth}, {6, 2, kOctave}};
   case Style::kBreakdown:
      return {{0, 3, kRoot}, {3, 3, kOctave}, {6, 2, kFifth}};
   case Style::kEnding:
      break;
   }
   return {{0, 8, kRoot}};
}

std::vector<Hit> comping_bar(Style style)
{
   switch (style) {
   case Style::kIntro:
   case Style::kDrive:
      return {{0, 2, kRoot}, {3, 2, kRoot}, {6, 2, kRoot}};
   case Style::kFlow:
      return {{0, 4, kRoot}, {4, 4, kRoot}};
   case Style::kBreakdown:
      return {{1, 1, kRoot}, {3, 1, kRoot}, {5, 1, kRoot}, {7, 1, kRoot}};
   case Style::kEnding:
      break;
   }
   return {{0, 8, kRoot}};
}

struct Beat {
   int at, key, velocity;
};

std::vector<Beat> drum_bar(Style style, bool first_bar, bool last_bar)
{
   std::vector<Beat> beats;
   if (first_bar)
      beats.push_back({0, kCrash, 100});
   switch (style) {
   case Style::kIntro:
   case Style::kDrive:
      beats.insert(
         beats.end(),
         {{0, kKick, 110}, {4, kKick, 105}, {5, kKick, 80}, {2, kSnare, 100}, {6, kSnare, 100}});
      for (int at = 0; at < 8; ++at)
         beats.push_back({at, kClosedHat, at % 2 ? 55 : 75});
      break;
   case Style::kFlow:
      beats.insert(
         beats.end(),
         {{0, kKick, 105}, {3, kKick, 85}, {4, kKick, 100}, {2, kSnare, 95}, {6, kSnare, 95}});
      for (int at = 0; at < 8; ++at)
         beats.push_back({at, at % 2 ? kOpenHat : kClosedHat, at % 2 ? 55 : 60});
      break;
   case Style::kBreakdown:
      for (int at = 0; at < 8; at += 2)
         beats.insert(beats.end(), {{at, kKick, 105}, {at + 1, kOpenHat, 60}});
      beats.push_back({6, kSnare, 80});
      break;
   case Style::kEnding:
      beats.push_back({0, kKick, 115});
      return beats;
   }
   if (last_bar) {  // a snare fill over the last two beats leads into the next section
      std::vector<Beat> kept;
      for (const Beat &beat : beats)
         if (beat.at < 4)
            kept.push_back(beat);
      kept.insert(
         kept.end(),
         {{4, kKick, 100}, {4, kSnare, 75}, {5, kSnare, 85}, {6, kSnare, 95}, {7, kSnare, 110}});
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

const Section kIntro = {"D5/1 D5/1 r/1 D5/1 r/1 F#5/1 A5/2 | G5/1 G5/1 r/1 G5/1 r/1 B5/1 D6/2 | "
                        "C#6/1 C#6/1 r/1 C#6/1 r/1 B5/1 A5/1 G5/1 | F#5/2 E5/2 C#5/2 A4/2",
                        "D/8 G/8 A/8 A/8", Style::kIntro};
const Section kThemeOpen = {  // ends on the dominant, to go round again
   THEME_OPENING "D6/1 B5/1 G5/1 B5/1 A5/2 G5/1 E5/1 | E5/3 C#5/1 A4/2 r/2", THEME_CHORDS "G/8 A/8",
   Style::kDrive};
const Section kThemeClosed = {  // comes home to D
   THEME_OPENING "D6/1 B5/1 G5/1 B5/1 A5/1 C#6/1 E6/2 | D6/5 r/3", THEME_CHORDS "G/4 A/4 D/8",
   Style::kDrive};
const Section kBridge = {
   "F#5/3 E5/1 D5/2 F#5/2 | G5/3 F#5/1 E5/2 D5/2 | F#5/3 E5/1 D5/2 A4/2 | C#5/4 E5/2 A5/2 | "
   "B5/3 A5/1 F#5/2 B5/2 | D6/3 B5/1 G5/2 B5/2 | G5/2 F#5/2 E5/2 G5/2 | A5/2 G5/1 F#5/1 E5/2 C#5/2",
   "Bm/8 G/8 D/8 A/8 Bm/8 G/8 Em/8 A/8", Style::kFlow};
const Section kBreakdown = {
   "G4/1 B4/1 D5/1 G5/1 r/1 D5/1 B4/1 D5/1 | A4/1 C#5/1 E5/1 A5/1 r/1 E5/1 C#5/1 E5/1 | "
   "F#4/1 A4/1 C#5/1 F#5/1 r/1 C#5/1 A4/1 C#5/1 | B4/1 D5/1 F#5/1 B5/1 r/1 F#5/1 D5/1 F#5/1 | "
   "E5/1 G5/1 B5/1 E6/1 r/1 B5/1 G5/1 B5/1 | G5/1 B5/1 D6/1 G6/1 r/1 D6/1 B5/1 D6/1 | "
   "A5/2 B5/2 C#6/2 D6/2 | E6/4 C#6/2 A5/2",
   "G/8 A/8 F#m/8 Bm/8 Em/8 G/8 A/8 A/8", Style::kBreakdown};
const Section kTurn = {"B5/1 A5/1 G5/1 B5/1 A5/2 C#6/2", "G/4 A/4", Style::kDrive};
const Section kFinal = {"D6/8", "D/8", Style::kEnding};

}  // namespace

std::vector<midi::Track> compose_level_music()
{
   constexpr double kTempo = 144.0;
   const Section *const form[] = {&kIntro,     &kThemeOpen,   &kThemeClosed, &kBridge,
                                  &kBreakdown, &kThemeClosed, &kTurn,        &kFinal};
   enum { kLead, kChords, kBass, kDrums };
   struct Part {
      const char *name;
      int channel, program, volume, pan;
   };
   // Channel volumes balance the parts as the game's software synth plays them and keep the
   // mix's peaks a few dB below full scale.
   const Part parts[] = {{"Lead: square wave", 0, 80, 54, 64},
                         {"Chords: electric piano", 1, 4, 48, 44},
                         {"Bass: synth bass", 2, 38, 76, 64},
                         {"Drums", kDrumChannel, 0, 100, 80}};

   std::vector<Track> tracks;
   tracks.emplace_back("Steady Hand: One Stop");
   tracks[0].tempo(0, kTempo);
   tracks[0].time_signature(0, 4, 2);
   for (const Part &part : parts) {
      Track track(part.name);
      if (part.channel != kDrumChannel)
         track.program(0, part.channel, part.program);
      track.controller(0, part.channel, 7, part.volume);
      track.controller(0, part.channel, 10, part.pan);
      tracks.push_back(track);
   }
   Track &lead = tracks[1 + kLead], &comp = tracks[1 + kChords], &bass = tracks[1 + kBass],
         &drums = tracks[1 + kDrums];

   Tick section_start = 0;
   for (const Section *section : form) {
      Tick melody_length = 0, chords_length = 0;
      const std::vector<Note> melody = parse_melody(section->melody, section_start, &melody_length);
      const std::vector<Chord> chords =
         parse_chords(section->chords, section_start, &chords_length);
      if (melody_length != chords_length || melody_length % kBar != 0)
         throw std::logic_error(std::string("melody and chords differ in length: ") +
                                section->melody);

      for (const Note &note : melody) {
         if (note.key < 0)
            continue;
         const bool downbeat = (note.start - section_start) % kBar == 0;
         lead.note(note.start, scaled(note.length, note.length <= kEighth ? 80 : 92),
                   parts[kLead].channel, note.key, downbeat ? 110 : 98);
      }

      const Tick bars = melody_length / kBar;
      for (Tick bar = 0; bar < bars; ++bar) {
         const Tick bar_start = section_start + bar * kBar;
         for (const Hit &hit : bass_bar(section->style)) {
            const Tick at = bar_start + hit.at * kEighth;
            const Chord &chord = chord_at(chords, at);
            const int root = 36 + chord.root;  // C2 to B2
            const int key = root + (hit.tone == kOctave ? 12 : hit.tone == kFifth ? 7 : 0);
            bass.note(at, scaled(hit.length * kEighth, 85), parts[kBass].channel, key,
                      hit.at == 0 ? 112 : 100);
         }
         for (const Hit &hit : comping_bar(section->style)) {
            const Tick at = bar_start + hit.at * kEighth;
            const Tick length = scaled(hit.length * kEighth, hit.length <= 2 ? 70 : 95);
            for (int key : voicing(chord_at(chords, at), 55))  // G3 up to F#4
               comp.note(at, length, parts[kChords].channel, key,
                         section->style == Style::kFlow ? 72 : 84);
         }
         for (const Beat &beat : drum_bar(section->style, bar == 0, bar + 1 == bars))
            drums.note(bar_start + beat.at * kEighth, kEighth, kDrumChannel, beat.key,
                       beat.velocity);
      }
      section_start += melody_length;
   }
   // A beat of silence after the final chord lets it ring out before the tune ends.
   for (Track &track : tracks)
      track.end_at(section_start + 2 * kEighth);
   return tracks;
}

std::vector<midi::Track> compose_game_over()
{
   constexpr double kTempo = 100.0;
   constexpr int kLeadChannel = 0, kPadChannel = 1;
   Track conductor("Steady Hand: Game Over");
   conductor.tempo(0, kTempo);
   conductor.time_signature(0, 4, 2);

   Track lead("Lead: trombone");
   lead.program(0, kLeadChannel, 57);
   lead.controller(0, kLeadChannel, 7, 127);
   const int falling[] = {115, 108, 101, 92, 96, 104};  // tiring, with a last sigh
   int n = 0;
   for (const Note &note : parse_melody("E4/2 D4/2 C4/2 B3/1 C4/1 A3/6", 0))
      lead.note(note.start, scaled(note.length, 95), kLeadChannel, note.key, falling[n++]);

   Track pad("Pad: strings");
   pad.program(0, kPadChannel, 48);
   pad.controller(0, kPadChannel, 7, 120);
   const Tick cadence[][2] = {{0, 6}, {6, 2}, {8, 6}};  // F, then E, then A minor
   const int chords[][3] = {{41, 48, 57}, {40, 47, 56}, {45, 52, 60}};
   for (int c = 0; c < 3; ++c)
      for (int key : chords[c])
         pad.note(cadence[c][0] * kEighth, cadence[c][1] * kEighth, kPadChannel, key, 76);

   std::vector<Track> tracks = {conductor, lead, pad};
   for (Track &track : tracks)
      track.end_at(16 * kEighth);  // the last note rings a beat before the end
   return tracks;
}
