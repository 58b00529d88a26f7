// Standard MIDI File writer (see midi_file.h).
#include "midi_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace midi {
namespace {

// Collects each track's events as ready-made bytes with a tick and a rank, in whatever order the
// calls come, and settles their order only when the file is written. The calls for tempo, program,
// notes and the like all append through add; write_file then has encode sort each track and turn
// ticks into delta times. At equal ticks the ranks let a note end before set-up changes and new
// notes, so a repeated key is not silenced by the end of its earlier note.
enum event_rank { note_off = 0, set_up = 1, note_on = 2 };

std::uint8_t data_byte(int value)
{
   return static_cast<std::uint8_t>(std::clamp(value, 0, 127));
}

std::uint8_t status(int kind, int channel)
{
   return static_cast<std::uint8_t>(kind | (channel & 0x0F));
}

// Seven bits go in each byte, with the top bit set on all but the last. For 480 the groups come
// out low first as 0x60 and 0x03, and are written as 0x83 0x60. Zero still yields one byte, and
// five groups hold any 32-bit value.
void put_variable_length(std::vector<std::uint8_t> &out, std::uint32_t value)
{
   std::uint8_t groups[5];
   int count = 0;
   do {
      groups[count++] = value & 0x7F;
      value >>= 7;
   } while (value != 0);
   while (count > 1)
      out.push_back(groups[--count] | 0x80);
   out.push_back(groups[0]);
}

void put_big_endian(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes)
{
   for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
      out.push_back((value >> shift) & 0xFF);
}

}  // namespace

track::track(const std::string &name)
{
   std::vector<std::uint8_t> meta = {0xFF, 0x03};
   put_variable_length(meta, static_cast<std::uint32_t>(name.size()));
   meta.insert(meta.end(), name.begin(), name.end());
   add(0, set_up, meta);
}

void track::tempo(std::uint32_t tick, double quarters_per_minute)
{
   // At 120 quarters a minute this is 500000 microseconds. The field has three bytes, so the tempo
   // must stay above about 3.6.
   const auto micros = static_cast<std::uint32_t>(std::lround(60'000'000.0 / quarters_per_minute));
   std::vector<std::uint8_t> meta = {0xFF, 0x51, 0x03};
   put_big_endian(meta, micros, 3);
   add(tick, set_up, meta);
}

void track::time_signature(std::uint32_t tick, int numerator, int denominator_power_of_two)
{
   add(tick, set_up,
       {0xFF, 0x58, 0x04, data_byte(numerator), data_byte(denominator_power_of_two), 24, 8});
}

void track::program(std::uint32_t tick, int channel, int program)
{
   add(tick, set_up, {status(0xC0, channel), data_byte(program)});
}

void track::controller(std::uint32_t tick, int channel, int number, int value)
{
   add(tick, set_up, {status(0xB0, channel), data_byte(number), data_byte(value)});
}

void track::note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity)
{
   // A note-on with velocity 0 means note-off in MIDI, so the velocity is raised to at least 1.
   add(tick, note_on, {status(0x90, channel), data_byte(key), data_byte(std::max(velocity, 1))});
   // At length 0 the note-off would sort before its own note-on and leave the key sounding, hence
   // at least one tick.
   add(tick + std::max<std::uint32_t>(length, 1), note_off,
       {status(0x80, channel), data_byte(key), 64});
}

void track::end_at(std::uint32_t tick)
{
   end_ = std::max(end_, tick);
}

std::uint32_t track::last_tick() const
{
   std::uint32_t last = end_;
   for (const timed_event &event : events_)
      last = std::max(last, event.tick);
   return last;
}

void track::add(std::uint32_t tick, int rank, std::vector<std::uint8_t> bytes)
{
   events_.push_back(timed_event{tick, rank, std::move(bytes)});
}

std::vector<std::uint8_t> track::encode() const
{
   std::vector<timed_event> sorted = events_;
   // The stable sort keeps call order within a tick and rank, so the name added by the constructor
   // stays ahead of other set-up at tick 0.
   std::stable_sort(sorted.begin(), sorted.end(), [](const timed_event &a, const timed_event &b) {
      return a.tick != b.tick ? a.tick < b.tick : a.rank < b.rank;
   });
   std::vector<std::uint8_t> out;
   std::uint32_t now = 0;
   for (const timed_event &event : sorted) {
      put_variable_length(out, event.tick - now);
      now = event.tick;
      out.insert(out.end(), event.bytes.begin(), event.bytes.end());
   }
   put_variable_length(out, last_tick() - now);
   out.insert(out.end(), {0xFF, 0x2F, 0x00});
   return out;
}

bool write_file(const std::string &path, const std::vector<track> &tracks)
{
   std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
   put_big_endian(file, 6, 4);
   put_big_endian(file, 1, 2);  // format 1: simultaneous tracks
   put_big_endian(file, static_cast<std::uint32_t>(tracks.size()), 2);
   put_big_endian(file, ticks_per_quarter, 2);
   for (const track &t : tracks) {
      const std::vector<std::uint8_t> body = t.encode();
      file.insert(file.end(), {'M', 'T', 'r', 'k'});
      put_big_endian(file, static_cast<std::uint32_t>(body.size()), 4);
      file.insert(file.end(), body.begin(), body.end());
   }
   std::ofstream out(path, std::ios::binary | std::ios::trunc);
   out.write(reinterpret_cast<const char *>(file.data()),
             static_cast<std::streamsize>(file.size()));
   // Closing flushes the buffer, so a write that fails only then still makes the result false.
   out.close();
   return static_cast<bool>(out);
}

}  // namespace midi
