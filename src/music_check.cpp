// The walk over a tune's tracks that mirrors the library's two readers of them: the player,
// event by event from its timer routine, and the instrument scan that play_midi makes first
// when no instruments were loaded beforehand. Neither checks a length, a status or a data
// byte, so a tune passes only when both readers stay inside every track and see only values
// their tables hold.
#include "music_check.h"

#include <cstddef>
#include <cstdint>

namespace {

struct track_bytes {
   const unsigned char *data;
   size_t size;
};

const unsigned most_tracks = 32;  // the library's MIDI_TRACKS
const int longest_number = 4;     // bytes of a variable-length quantity, as the standard says
// The player counts a pause beat by beat inside its timer routine, so a pause of millions of
// beats stalls it for seconds: no track may run past a day at 60 beats a minute.
const uint64_t longest_track_beats = 86400;

const unsigned char meta_event = 0xFF;
const unsigned char system_exclusive = 0xF0;
const unsigned char system_exclusive_more = 0xF7;
const unsigned char end_of_track = 0x2F;
const unsigned char set_tempo = 0x51;
const unsigned drum_channel = 9;

// Status bytes, and the bytes of a variable-length quantity that more bytes follow.
bool top_bit_set(unsigned char byte)
{
   return byte & 0x80;
}

// Read as the library reads them: byte after byte while the top bit is set. False when the
// number runs past the track or past four bytes (the library would read on, and a longer one
// can make it skip backwards).
bool read_number(const track_bytes &track, size_t &at, uint32_t &value)
{
   value = 0;
   for (int count = 0; count < longest_number; ++count) {
      if (at >= track.size)
         return false;
      const unsigned char byte = track.data[at++];
      value = value << 7 | (byte & 0x7F);
      if (!top_bit_set(byte))
         return true;
   }
   return false;
}

// Skips a length and the bytes it counts, which must lie inside the track.
bool skip_counted_bytes(const track_bytes &track, size_t &at)
{
   uint32_t length = 0;
   if (!read_number(track, at, length) || length > track.size - at)
      return false;
   at += length;
   return true;
}

// The player: a time, then events each followed by a time, until the end-of-track event, which
// must come before the bytes run out. Running status lives on across meta and system-exclusive
// events, as in the library. Any status beside channel messages, meta events and system
// exclusive is refused: files have no place for the rest, and the player would take them as
// running status.
bool player_reads_safely(const track_bytes &track, unsigned division)
{
   size_t at = 0;
   uint32_t delta = 0;
   uint64_t ticks = 0;
   unsigned char running = 0;
   if (!read_number(track, at, delta))
      return false;
   for (;;) {
      ticks += delta;
      if (ticks > longest_track_beats * division || at >= track.size)
         return false;
      unsigned char status = track.data[at];
      if (top_bit_set(status)) {
         ++at;
         if (status != meta_event && status != system_exclusive && status != system_exclusive_more)
            running = status;
      } else {
         status = running;
      }
      // The player fetches the two bytes after the status whatever the event.
      if (track.size - at < 2)
         return false;
      if (status == meta_event) {
         const unsigned char type = track.data[at++];
         uint32_t length = 0;
         if (top_bit_set(type) || !read_number(track, at, length) || length > track.size - at)
            return false;
         if (type == end_of_track)
            return true;
         // The player takes three bytes for a tempo whatever the length says.
         if (type == set_tempo && length != 3)
            return false;
         at += length;
      } else if (status == system_exclusive || status == system_exclusive_more) {
         if (!skip_counted_bytes(track, at))
            return false;
      } else if (status >= 0x80 && status < 0xF0) {
         const int kind = status >> 4;
         const size_t count = kind == 0xC || kind == 0xD ? 1 : 2;
         for (size_t i = 0; i < count; ++i)
            if (top_bit_set(track.data[at + i]))
               return false;
         at += count;
      } else {
         return false;  // a data byte with no status before it, or a system message
      }
      if (!read_number(track, at, delta))
         return false;
   }
}

// The instrument scan: it starts on the track's first byte as though it were an event, skips
// each event by the same lengths as the player and then a time, and runs to the end of the
// track's bytes, past the end-of-track event. When the first time takes more than one byte it
// reads everything out of step; it must still stay inside the track and mark only instruments
// 0 to 127 and drums 0 to 127.
bool instrument_scan_reads_safely(const track_bytes &track)
{
   size_t at = 0;
   unsigned char running = 0;
   while (at < track.size) {
      unsigned char event = track.data[at];
      if (top_bit_set(event)) {
         ++at;
         if (event != meta_event && event != system_exclusive && event != system_exclusive_more)
            running = event;
      } else {
         event = running;
      }
      switch (event >> 4) {
      case 0x9:
         if ((event & 0x0F) == drum_channel && (at >= track.size || top_bit_set(track.data[at])))
            return false;
         at += 2;
         break;
      case 0xC:
         if (at >= track.size || top_bit_set(track.data[at]))
            return false;
         at += 1;
         break;
      case 0x8:
      case 0xA:
      case 0xB:
      case 0xE:
         at += 2;
         break;
      case 0xD:
         at += 1;
         break;
      case 0xF:
         if (event == system_exclusive || event == system_exclusive_more) {
            uint32_t length = 0;
            if (!read_number(track, at, length))
               return false;
            at += length;
         } else if (event == meta_event) {
            uint32_t length = 0;
            ++at;
            if (!read_number(track, at, length))
               return false;
            at += length;
         } else if (event == 0xF2) {
            at += 2;
         } else if (event == 0xF3) {
            at += 1;
         }
         break;
      default:
         break;
      }
      uint32_t delta = 0;
      if (at < track.size && !read_number(track, at, delta))
         return false;
   }
   return true;
}

unsigned big_endian(const std::string &bytes, size_t at, int count)
{
   unsigned value = 0;
   for (int i = 0; i < count; ++i)
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
   return value;
}

}  // namespace

bool music_plays_safely(const std::string &bytes)
{
   // As the loader reads a file: an optional 20-byte RIFF wrapper, a 14-byte header whatever
   // length it states, then the tracks one after another.
   const size_t start =
      bytes.size() >= 20 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "RMID") == 0
         ? 20
         : 0;
   if (bytes.size() < start + 14 || bytes.compare(start, 4, "MThd") != 0)
      return false;
   const unsigned format = big_endian(bytes, start + 8, 2);
   const unsigned tracks = big_endian(bytes, start + 10, 2);
   const unsigned division = big_endian(bytes, start + 12, 2);
   // Zero ticks a beat divides by zero; a count of frames a second (top bit set) is misread as
   // ticks a beat.
   if (format > 1 || tracks < 1 || tracks > most_tracks || division == 0 || division >= 0x8000)
      return false;
   size_t at = start + 14;
   for (unsigned t = 0; t < tracks; ++t) {
      if (bytes.size() - at < 8 || bytes.compare(at, 4, "MTrk") != 0)
         return false;
      const size_t length = big_endian(bytes, at + 4, 4);
      at += 8;
      if (length > bytes.size() - at)
         return false;
      const auto *data = reinterpret_cast<const unsigned char *>(bytes.data()) + at;
      const track_bytes track = {data, length};
      if (!player_reads_safely(track, division) || !instrument_scan_reads_safely(track))
         return false;
      at += length;
   }
   return true;
}
