// Tunes written byte by byte, shared by the fuzzer's seeds and the unit tests: well-formed
// ones of the kinds standard files use, and broken ones, each of which loaded cleanly through
// the library's loader and then stopped the game or its player once played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tunes {

using bytes = std::string;

inline bytes big_endian(uint32_t value, int count)
{
   bytes out;
   for (int i = count - 1; i >= 0; --i)
      out += static_cast<char>(value >> (8 * i) & 0xFF);
   return out;
}

inline bytes track(const bytes &events)
{
   return "MTrk" + big_endian(events.size(), 4) + events;
}

inline bytes tune(int format, int division, const std::vector<bytes> &events)
{
   bytes file = "MThd" + big_endian(6, 4) + big_endian(format, 2) + big_endian(events.size(), 2) +
                big_endian(division, 2);
   for (const bytes &e : events)
      file += track(e);
   return file;
}

const bytes end_of_track("\0\xFF\x2F\0", 4);

// Notes with running status, a tempo, a controller, a program change and a system-exclusive
// message, then the end of the track.
inline bytes events(int channel)
{
   bytes out;
   out += bytes("\0\xFF\x51\x03\x07\xA1\x20", 7);
   out += bytes("\0", 1) + static_cast<char>(0xC0 | channel) + '\x05';
   out += bytes("\0", 1) + static_cast<char>(0xB0 | channel) + "\x07\x64";
   out += bytes("\0\xF0\x03\x7E\x7F\xF7", 6);
   out += bytes("\0", 1) + static_cast<char>(0x90 | channel) + "\x3C\x40";
   out += bytes("\x60\x3C\x00", 3);
   out += bytes("\x81\x40\x40\x40", 4);
   out += bytes("\x60", 1) + static_cast<char>(0x80 | channel) + bytes("\x40\0", 2);
   return out + end_of_track;
}

// One note on `channel`: on at once, off a beat of 96 ticks later.
inline bytes note(int channel, int key, int velocity)
{
   return bytes("\0", 1) + static_cast<char>(0x90 | channel) + static_cast<char>(key) +
          static_cast<char>(velocity) + '\x60' + static_cast<char>(0x80 | channel) +
          static_cast<char>(key) + '\0';
}

inline bytes riff(const bytes &song)
{
   bytes body = "RMIDdata";
   for (int i = 0; i < 4; ++i)
      body += static_cast<char>(song.size() >> (8 * i) & 0xFF);
   bytes file = "RIFF";
   for (int i = 0; i < 4; ++i)
      file += static_cast<char>((body.size() + song.size()) >> (8 * i) & 0xFF);
   return file + body + song;
}

struct named_tune {
   const char *name;
   bytes content;
};

// Standard files the game must play.
inline std::vector<named_tune> well_formed()
{
   return {
      {"format0.mid", tune(0, 96, {events(0)})},
      {"format1.mid", tune(1, 96, {events(0), events(1), events(2)})},
      {"riff.rmi", riff(tune(0, 96, {events(0)}))},
      {"drums.mid", tune(0, 480, {note(9, 36, 100) + note(9, 42, 80) + end_of_track})},
      // A track named by a text event, opening after a rest of four beats, and a system-
      // exclusive message sent in two packets.
      {"named_late_track.mid",
       tune(1, 96,
            {bytes("\0\xFF\x03\x04Lead", 8) + note(0, 60, 90) + end_of_track,
             bytes("\x83\x00\xC1\x20\0\xF0\x02\x43\x12\0\xF7\x02\x00\xF7", 14) + note(1, 48, 70) +
                end_of_track})},
   };
}

// Each refused by the walk: the regressions stopped the game or the player once played; the
// others are read differently by the player than the standard means.
inline std::vector<named_tune> broken()
{
   return {
      // Division by zero when play_midi works out the speed.
      {"regression_midi_division_zero.mid", tune(0, 0, {events(0)})},
      // The player skips a meta event or system-exclusive message by the length it states.
      {"regression_midi_meta_past_track.mid",
       tune(0, 96, {note(0, 60, 64) + bytes("\0\xFF\x01\x7F\0", 5)})},
      {"regression_midi_sysex_past_track.mid",
       tune(0, 96, {note(0, 60, 64) + bytes("\0\xF0\x83\xFF\xFF\x7F\0", 7)})},
      // Note numbers index tables of 128 entries: the player's notes of each channel (the last
      // channel's lie at the end of its tables) and the instrument scan's drums.
      {"regression_midi_note_above_127.mid", tune(0, 96, {note(15, 200, 64) + end_of_track})},
      {"regression_midi_drum_above_127.mid", tune(0, 96, {note(9, 200, 64) + end_of_track})},
      // Without an end-of-track event the player reads on past the track.
      {"regression_midi_no_end_of_track.mid", tune(0, 96, {note(0, 60, 64)})},
      {"regression_midi_empty_track.mid", tune(0, 96, {""})},
      // A time of seven bytes, 2^49 ticks: the player counts its beats one by one for hours.
      {"regression_midi_time_of_seven_bytes.mid",
       tune(0, 96,
            {bytes("\0\x90\x3C\x40\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x80\x3C\0", 14) + end_of_track})},
      // Ten pauses of 2^28 ticks at one tick a beat: seconds of counting beats for each.
      {"crafted_midi_long_pauses.mid", tune(0, 1, {[] {
                                               bytes out("\0\x90\x3C\x40", 4);
                                               for (int i = 0; i < 10; ++i)
                                                  out += bytes("\xFF\xFF\xFF\x7F\x80\x3C\0", 7);
                                               return out + end_of_track;
                                            }()})},
      {"crafted_midi_frames_per_second.mid", tune(0, 0xE728, {events(0)})},
      {"crafted_midi_data_before_any_status.mid",
       tune(0, 96, {bytes("\0\x3C\x40", 3) + note(0, 60, 64) + end_of_track})},
      {"crafted_midi_system_message.mid",
       tune(0, 96, {bytes("\0\xF1\x00", 3) + note(0, 60, 64) + end_of_track})},
      {"crafted_midi_short_tempo.mid",
       tune(0, 96, {bytes("\0\xFF\x51\x02\x07\xA1", 6) + note(0, 60, 64) + end_of_track})},
      {"crafted_midi_velocity_above_127.mid", tune(0, 96, {note(0, 60, 200) + end_of_track})},
      {"crafted_midi_program_above_127.mid",
       tune(0, 96, {bytes("\0\xC0\xC8", 3) + note(0, 60, 64) + end_of_track})},
      // A first time of three bytes whose first byte the instrument scan takes for a drum note:
      // it marks drum 255 in a table of 128.
      {"crafted_midi_scan_out_of_step.mid",
       tune(0, 96, {bytes("\x99\xFF\x7F", 3) + note(0, 60, 64).substr(1) + end_of_track})},
      {"crafted_midi_format2.mid", tune(2, 96, {events(0), events(1)})},
   };
}

}  // namespace tunes
