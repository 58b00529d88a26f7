// Sound for the fuzz target. Under SYSTEM_NONE the library has no timer, no sound drivers and
// no mutexes, so the target lends it its own through a copy of the system driver: a timer
// driver that only records the routines it is asked to run, which the target then runs by
// hand, and a digital driver whose voices are the library's own mixer with nothing to send its
// output to. The player, the software synth and the mixer are the library's, unchanged.
#include "silent_sound.h"

#include <allegro/internal/aintern.h>
#include <pthread.h>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// --- Timer: routines recorded, run by hand --------------------------------------------------

using routine = void (*)();

routine *recorded_routines()
{
   static routine routines[MAX_TIMERS] = {};
   return routines;
}

int clock_init()
{
   return 0;
}

void clock_exit() {}

int record_routine(routine proc, long)
{
   routine *routines = recorded_routines();
   for (int i = 0; i < MAX_TIMERS; ++i)
      if (routines[i] == proc)
         return 0;
   for (int i = 0; i < MAX_TIMERS; ++i)
      if (!routines[i]) {
         routines[i] = proc;
         return 0;
      }
   return -1;
}

void forget_routine(routine proc)
{
   routine *routines = recorded_routines();
   for (int i = 0; i < MAX_TIMERS; ++i)
      if (routines[i] == proc)
         routines[i] = nullptr;
}

// Runs each recorded routine once; false when none is left.
bool run_routines()
{
   routine *routines = recorded_routines();
   bool ran = false;
   for (int i = 0; i < MAX_TIMERS; ++i)
      if (routine proc = routines[i]) {
         proc();
         ran = true;
      }
   return ran;
}

TIMER_DRIVER hand_clock = {AL_ID('H', 'A', 'N', 'D'),
                           "",
                           "",
                           "Clock run by hand",
                           clock_init,
                           clock_exit,
                           record_routine,
                           forget_routine,
                           nullptr,
                           nullptr,
                           nullptr,
                           nullptr,
                           nullptr};

// --- Digital output: the library's mixer, mixed into a buffer nobody hears -------------------

const int mixed_frames = 64;
const int mix_rate = 22050;

int output_detect(int)
{
   return TRUE;
}

int output_init(int, int voices)
{
   digi_driver->voices = voices;
   return _mixer_init(mixed_frames * 2, mix_rate, TRUE, TRUE, &digi_driver->voices);
}

void output_exit(int)
{
   _mixer_exit();
}

int output_buffer_size()
{
   return mixed_frames;
}

const int silent_output_id = AL_ID('S', 'I', 'L', 'N');

DIGI_DRIVER silent_output = {silent_output_id,
                             "",
                             "",
                             "Mixer with no device",
                             0,
                             0,
                             MIXER_MAX_SFX,
                             MIXER_DEF_SFX,
                             output_detect,
                             output_init,
                             output_exit,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             output_buffer_size,
                             _mixer_init_voice,
                             _mixer_release_voice,
                             _mixer_start_voice,
                             _mixer_stop_voice,
                             _mixer_loop_voice,
                             _mixer_get_position,
                             _mixer_set_position,
                             _mixer_get_volume,
                             _mixer_set_volume,
                             _mixer_ramp_volume,
                             _mixer_stop_volume_ramp,
                             _mixer_get_frequency,
                             _mixer_set_frequency,
                             _mixer_sweep_frequency,
                             _mixer_stop_frequency_sweep,
                             _mixer_get_pan,
                             _mixer_set_pan,
                             _mixer_sweep_pan,
                             _mixer_stop_pan_sweep,
                             _mixer_set_echo,
                             _mixer_set_tremolo,
                             _mixer_set_vibrato,
                             0,
                             0,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr};

void mix_once()
{
   static int16_t buffer[mixed_frames * 2];
   _mix_some_samples(reinterpret_cast<uintptr_t>(buffer), 0, TRUE);
}

// --- The system driver's lists and mutexes --------------------------------------------------

_DRIVER_INFO *timer_drivers()
{
   static _DRIVER_INFO list[] = {{hand_clock.id, &hand_clock, TRUE}, {0, nullptr, 0}};
   return list;
}

_DRIVER_INFO *digi_drivers()
{
   static _DRIVER_INFO list[] = {{silent_output_id, &silent_output, TRUE}, {0, nullptr, 0}};
   return list;
}

_DRIVER_INFO *midi_drivers()
{
   static _DRIVER_INFO list[] = {{MIDI_DIGMID, &midi_digmid, TRUE}, {0, nullptr, 0}};
   return list;
}

// The library locks its timer queue and mixer recursively.
void *create_mutex()
{
   pthread_mutexattr_t kind;
   pthread_mutexattr_init(&kind);
   pthread_mutexattr_settype(&kind, PTHREAD_MUTEX_RECURSIVE);
   auto *mutex = static_cast<pthread_mutex_t *>(std::malloc(sizeof(pthread_mutex_t)));
   pthread_mutex_init(mutex, &kind);
   pthread_mutexattr_destroy(&kind);
   return mutex;
}

void destroy_mutex(void *mutex)
{
   pthread_mutex_destroy(static_cast<pthread_mutex_t *>(mutex));
   std::free(mutex);
}

void lock_mutex(void *mutex)
{
   pthread_mutex_lock(static_cast<pthread_mutex_t *>(mutex));
}

void unlock_mutex(void *mutex)
{
   pthread_mutex_unlock(static_cast<pthread_mutex_t *>(mutex));
}

// --- Tracks against unreadable memory --------------------------------------------------------

struct guarded_track {
   int track;
   unsigned char *original;
   void *pages;
   size_t pages_size;
};

// Copies the track so that its last byte ends a readable page and the next page cannot be read.
guarded_track guard(MIDI *music, int t)
{
   const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
   const size_t length = static_cast<size_t>(music->track[t].len);
   const size_t readable = (length + page - 1) / page * page;
   guarded_track kept = {t, music->track[t].data, nullptr, readable + page};
   kept.pages =
      mmap(nullptr, kept.pages_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
   if (kept.pages == MAP_FAILED)
      std::abort();
   unsigned char *base = static_cast<unsigned char *>(kept.pages);
   if (mprotect(base + readable, page, PROT_NONE) != 0)
      std::abort();
   unsigned char *copy = base + readable - length;
   if (length > 0)
      std::memcpy(copy, music->track[t].data, length);
   music->track[t].data = copy;
   return kept;
}

}  // namespace

bool install_silent_sound(const char *instruments)
{
   static SYSTEM_DRIVER lent = *system_driver;
   lent.create_mutex = create_mutex;
   lent.destroy_mutex = destroy_mutex;
   lent.lock_mutex = lock_mutex;
   lent.unlock_mutex = unlock_mutex;
   lent.timer_drivers = timer_drivers;
   lent.digi_drivers = digi_drivers;
   lent.midi_drivers = midi_drivers;
   system_driver = &lent;
   set_config_string("sound", "patches", instruments);
   if (install_timer() != 0 || install_sound(silent_output_id, MIDI_DIGMID, nullptr) != 0)
      return false;
   // As the game does: every instrument loaded once, up front. The synth leaves its instrument
   // file open after loading (4200 bytes, a leak of the library's, once per process; left to
   // load on demand it would leak a file for every tune), so leak checks are off for that load.
   __lsan::ScopedDisabler library_leak;
   return load_midi_patches() == 0;
}

long play_to_the_end(MIDI *music)
{
   std::vector<guarded_track> kept;
   for (int t = 0; t < MIDI_TRACKS; ++t)
      if (music->track[t].data)
         kept.push_back(guard(music, t));
   long steps = 0;
   if (play_midi(music, FALSE) == 0) {
      while (run_routines()) {
         mix_once();
         ++steps;
      }
   }
   stop_midi();
   for (const guarded_track &track : kept) {
      music->track[track.track].data = track.original;
      munmap(track.pages, track.pages_size);
   }
   return steps;
}
