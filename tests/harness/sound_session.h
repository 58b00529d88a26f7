// A sound server of the test's own with a null sink, spoken to as PulseAudio (PulseAudio itself,
// or PipeWire's PulseAudio server) and reached by ALSA's pulse plugin, and recordings of what is
// played into it (parec on the sink's monitor), with a few analyses.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "process.h"
#include "session_bus.h"

namespace harness {

// A private server of the kind the machine's own sound runs on, in a fresh temp dir holding its
// HOME and XDG_RUNTIME_DIR, with a null sink (the default sink) and anonymous access:
// - PulseAudio: pulseaudio -n --daemonize=no --exit-idle-time=-1 with module-null-sink and
//   module-native-protocol-unix.
// - PipeWire: a session bus of its own (session_bus), pipewire, wireplumber (with no device
//   monitors, so it touches no sound card) and pipewire-pulse, then module-null-sink loaded
//   through pactl.
// HOME/.asoundrc routes ALSA's default pcm and ctl to the pulse plugin.
// Sets HOME, XDG_RUNTIME_DIR and PULSE_SERVER for this process (so an in-process Allegro and
// every child reach this server; note Allegro then reads no ~/.allegrorc of the real user);
// the destructor restores them and stops exactly the processes it started (SIGTERM, SIGKILL
// fallback), the last started first.
class sound_server {
  public:
   // machine: PipeWire where pipewire-pulse is installed (the desktop's sound runs on it, and
   // pulseaudio cannot be installed beside it), else PulseAudio. STEADYHAND_SOUND_SERVER=
   // pipewire or pulseaudio chooses, to try both where both are installed.
   enum class server_kind { machine, pulseaudio, pipewire };
   static server_kind
   machine_kind();  // never server_kind::machine; throws on a bad STEADYHAND_SOUND_SERVER
   struct server_options {
      server_kind kind = server_kind::machine;
      std::string sink = "steadyhand";
      int rate = 44100;
      int channels = 2;
      bool set_env = true;
      double start_timeout_s = 15.0;
   };
   sound_server();
   explicit sound_server(server_options options);  // throws std::runtime_error
   ~sound_server();
   sound_server(const sound_server &) = delete;
   sound_server &operator=(const sound_server &) = delete;

   const std::string &sink() const { return options_.sink; }
   std::string monitor() const { return options_.sink + ".monitor"; }
   const std::string &server() const { return server_; }  // "unix:/tmp/.../runtime/pulse/native"
   const std::string &home() const { return home_; }
   const std::string &runtime_dir() const { return runtime_; }
   // HOME, XDG_RUNTIME_DIR, PULSE_SERVER: what a child needs to reach this server.
   std::map<std::string, std::string> env() const;
   server_kind kind() const { return options_.kind; }
   pid_t pid() const;             // the PulseAudio server's: pulseaudio or pipewire-pulse
   bool running();                // every process it started is running
   std::string log_text() const;  // each process's stderr

   // Runs `pactl <args>` against this server; returns its standard output (throws if it fails).
   std::string pactl(const std::vector<std::string> &args, double timeout_s = 10.0) const;
   // Number of playback streams connected now (`pactl list short sink-inputs`).
   int playback_streams() const;
   void stop();

  private:
   void start_pulseaudio();
   void start_pipewire();
   void start(const std::string &log_name, spawn_options spawn);
   spawn_options session_spawn() const;
   std::string null_sink_arguments() const;
   std::string name() const;
   static std::string trimmed(std::string text);

   server_options options_;
   std::string dir_, home_, runtime_, server_;
   std::optional<session_bus> bus_;
   std::vector<std::pair<std::string, child_process>> processes_;
   scoped_env env_;
};

// What a recording captured: mono samples in [-1, 1] at `rate`, and the instant (steady clock)
// at which sample 0 was captured, as closely as parec lets us know (see `recording`).
struct recorded_sound {
   std::vector<float> samples;
   int rate = 44100;
   steady_clock::time_point start;

   double duration() const { return static_cast<double>(samples.size()) / rate; }
   // Seconds into the recording of instant t (negative: before it started).
   double seconds_at(steady_clock::time_point t) const { return seconds_between(start, t); }
   steady_clock::time_point time_at(double seconds) const;
   double rms(double from_s = 0, double to_s = -1) const;   // to_s < 0: to the end
   double peak(double from_s = 0, double to_s = -1) const;  // max |sample|
   std::optional<double> first_loud_time(double threshold = 0.02, double window_s = 0.005) const;
   std::optional<double> last_loud_time(double threshold = 0.02, double window_s = 0.005) const;
   double dominant_frequency(double from_s = 0, double to_s = -1, double min_hz = 20,
                             double max_hz = 0) const;
   void save_wav(const std::string &path) const;  // 16-bit mono WAV, for looking at a failure
};

// parec -d <sink>.monitor --format=s16le --rate=44100 --channels=1 --latency-msec=<n> --raw,
// read through a pipe by a thread. The constructor returns once data flows (throws if none
// arrives within start_timeout_s), so whatever is played after it is captured.
//
// Timing: the start instant is estimated as min over received chunks of
// (arrival time - samples received so far / rate), i.e. assuming no delay at all between
// capture and arrival; so sounds show in the recording *later* than they were played by the
// capture path's latency (the monitor source's buffering plus the player's own buffer).
class recording {
  public:
   struct recording_options {
      int rate = 44100;
      int latency_ms = 10;
      double start_timeout_s = 10.0;
   };
   explicit recording(const sound_server &server);
   recording(const sound_server &server, recording_options options);  // throws std::runtime_error
   ~recording();
   recording(const recording &) = delete;
   recording &operator=(const recording &) = delete;

   recorded_sound snapshot() const;  // what has arrived so far; the recording goes on
   recorded_sound stop();            // ends parec and returns everything
   double seconds_recorded() const;
   // Waits until a window of window_s seconds at or after `from_s` (seconds into the
   // recording) has an RMS above `threshold`; `onset` gets the time (seconds into the
   // recording) of the first such window. For EXPECT_TRUE: on a timeout it names the loudest
   // window heard. To look only at what follows an action:
   //   auto t = steady_clock::now(); act();
   //   EXPECT_TRUE(rec.wait_for_sound(0.02, 3, 0.005, rec.seconds_at(t)));
   ::testing::AssertionResult wait_for_sound(double threshold = 0.02, double timeout_s = 5.0,
                                             double window_s = 0.005, double from_s = 0.0,
                                             double *onset = nullptr);
   // Seconds into the recording of instant t (see recorded_sound::seconds_at).
   double seconds_at(steady_clock::time_point t) const;
   // Waits until `seconds` of quiet (RMS below threshold) have been recorded after the last
   // loud part (or since `after_s`). For EXPECT_TRUE: on a timeout it names when the sound
   // last was loud.
   ::testing::AssertionResult wait_for_silence(double seconds = 0.3, double threshold = 0.02,
                                               double timeout_s = 10.0, double after_s = 0.0);

  private:
   void reader();
   recording_options options_;
   child_process process_;
   int pipe_fd_ = -1;
   std::thread thread_;
   mutable std::mutex mutex_;
   std::vector<int16_t> data_;
   steady_clock::time_point start_;
   bool have_start_ = false;
   bool ended_ = false;
   std::string stderr_path_;
};

// Analyses over mono samples at `rate`; times in seconds from the first sample.
double rms(const std::vector<float> &samples, int rate, double from_s = 0, double to_s = -1);
double peak(const std::vector<float> &samples, int rate, double from_s = 0, double to_s = -1);
// Start time of the first (last: end time of the last) window of `window_s` seconds whose RMS
// exceeds `threshold`; nullopt if none. A full-scale sine has RMS 0.707.
std::optional<double> first_loud_time(const std::vector<float> &samples, int rate,
                                      double threshold = 0.02, double window_s = 0.005);
std::optional<double> last_loud_time(const std::vector<float> &samples, int rate,
                                     double threshold = 0.02, double window_s = 0.005);
// The pitch measure every test reads: the magnitude spectrum of [from_s, to_s) through a Hann
// window, zero-padded to a power of two at least 8x as long, so that a frequency between two
// bins is read within a quarter of a percent of the peak's magnitude.
class spectrum {
  public:
   spectrum(const std::vector<float> &samples, int rate, double from_s = 0, double to_s = -1);
   // Magnitude at `hz` (the windowed samples' sum against a sine of that frequency), read
   // between its two nearest bins; 0 outside the spectrum.
   double at(double hz) const;
   // Frequency (Hz) of the strongest peak between min_hz and max_hz (0: Nyquist), interpolated
   // as a parabola on the log magnitude: accurate to well under 1 Hz for a 0.2 s steady tone.
   // 0 for silence or a span of fewer than 16 samples.
   double peak(double min_hz = 20, double max_hz = 0) const;

  private:
   int rate_;
   double bin_hz_ = 0;
   std::vector<double> magnitude_;
};
// spectrum(samples, rate, from_s, to_s).peak(min_hz, max_hz)
double dominant_frequency(const std::vector<float> &samples, int rate, double from_s = 0,
                          double to_s = -1, double min_hz = 20, double max_hz = 0);

}  // namespace harness
