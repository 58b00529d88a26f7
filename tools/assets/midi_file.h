// A small Standard MIDI File writer: tracks of timed events, saved as format 1 (one track per
// part, the first carrying tempo and metre), enough for Allegro's load_midi and pat2dat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace midi {

constexpr std::uint32_t ticks_per_quarter = 480;

class track {
  public:
   explicit track(const std::string &name);

   void tempo(std::uint32_t tick, double quarters_per_minute);
   void time_signature(std::uint32_t tick, int numerator, int denominator_power_of_two);
   void program(std::uint32_t tick, int channel, int program);
   void controller(std::uint32_t tick, int channel, int number, int value);
   // A note-on at tick and its note-off at tick + length.
   void note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity);
   // The end-of-track mark goes no earlier than this tick (and never before the last event).
   void end_at(std::uint32_t tick);

   std::uint32_t last_tick() const;
   // The track chunk's body: events in time order, delta times, the end-of-track mark.
   std::vector<std::uint8_t> encode() const;

  private:
   struct timed_event {
      std::uint32_t tick;
      int rank;  // order among events at the same tick: note-offs, then set-up, then note-ons
      std::vector<std::uint8_t> bytes;
   };
   void add(std::uint32_t tick, int rank, std::vector<std::uint8_t> bytes);

   std::vector<timed_event> events_;
   std::uint32_t end_ = 0;
};

// Writes the tracks as a format 1 file; false if the file cannot be written whole.
bool write_file(const std::string &path, const std::vector<track> &tracks);

}  // namespace midi
