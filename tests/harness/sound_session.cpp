// The test's own sound server: starting it with a null sink, recording from it, stopping it.
#include "sound_session.h"

#include "temp_folder.h"

#include <fcntl.h>
#include <fftw3.h>
#include <poll.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace harness {

// ---------------------------------------------------------------------------------------
// sound_server

namespace {

// Takes the folders of PATH in order and stops at the first in which access() finds an executable
// of that name. With PATH unset it searches /usr/bin, then /bin.
bool on_path(const std::string &program)
{
   const char *path = std::getenv("PATH");
   std::istringstream folders(path ? path : "/usr/bin:/bin");
   for (std::string folder; std::getline(folders, folder, ':');) {
      // An empty entry, as in "/usr/bin::/bin", is passed over: joined with the name it would test
      // a path at the root of the file system.
      if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
         return true;
   }
   return false;
}

// Makes the parent folders first, because an ofstream creates a file but no folder. A file already
// there is overwritten.
void write_text(const std::string &path, const std::string &text)
{
   std::filesystem::create_directories(std::filesystem::path(path).parent_path());
   std::ofstream(path) << text;
}

}  // namespace

// The environment variable wins over what is installed. The constructor asks here when its options
// say server_kind::machine, so a kind given in the options is kept whatever the variable holds.
sound_server::server_kind sound_server::machine_kind()
{
   const char *chosen = std::getenv("STEADYHAND_SOUND_SERVER");
   if (chosen && std::string(chosen) == "pipewire")
      return server_kind::pipewire;
   if (chosen && std::string(chosen) == "pulseaudio")
      return server_kind::pulseaudio;
   // An empty value counts as unset and falls through to the PATH test. Another unknown value
   // throws, so that a misspelt choice does not silently run the tests on the other server.
   if (chosen && *chosen)
      throw std::runtime_error("STEADYHAND_SOUND_SERVER is \"" + std::string(chosen) +
                               "\"; it may be pipewire or pulseaudio");
   return on_path("pipewire-pulse") ? server_kind::pipewire : server_kind::pulseaudio;
}

sound_server::sound_server() : sound_server(server_options{}) {}

// The order is: private folders, server processes, a wait until the server answers, the default
// sink, and last this process's environment. A destructor does not run for an object whose
// constructor threw, so the failure paths from the server start onwards call stop() themselves.
sound_server::sound_server(server_options options) : options_(std::move(options))
{
   // Resolved before anything else, since the branches below, name() and kind() tell just two real
   // servers apart.
   if (options_.kind == server_kind::machine)
      options_.kind = machine_kind();
   dir_ = make_temp_dir("steadyhand-pulse-");
   home_ = dir_ + "/home";
   runtime_ = dir_ + "/runtime";
   std::filesystem::create_directories(home_ + "/.config/pulse");
   std::filesystem::create_directories(runtime_ + "/pulse");
   // The XDG base directory specification wants the runtime folder open to its owner alone, mode
   // 0700, whatever the umask made of it.
   chmod(runtime_.c_str(), 0700);
   // This path must agree with the socket argument in start_pulseaudio(). pipewire-pulse puts its
   // socket at the same place below XDG_RUNTIME_DIR, so one address serves both kinds.
   server_ = "unix:" + runtime_ + "/pulse/native";
   write_text(home_ + "/.asoundrc", "pcm.!default { type pulse }\nctl.!default { type pulse }\n");

   try {
      if (options_.kind == server_kind::pipewire)
         start_pipewire();
      else
         start_pulseaudio();
   } catch (...) {
      // A later program may have failed after earlier ones came up, for instance wireplumber after
      // pipewire; stop() takes those down before the error goes on to the caller.
      stop();
      throw;
   }
   // A process that runs may not accept connections yet, so readiness means that `pactl info`
   // succeeds. A process that died also ends the wait, at once instead of after the full timeout;
   // the running() test after the wait tells the two apart.
   bool ready = wait_until(
      [&] {
         if (!running())
            return true;  // reported below
         spawn_options info;
         info.argv = {"pactl", "info"};
         info.env = env();
         // Refused connections are expected while the server comes up, so their messages are
         // dropped.
         info.stderr_fd = spawn_options::dev_null;
         return run_program(info, 5.0).status.ok();
      },
      options_.start_timeout_s, 0.05);
   if (!ready || !running()) {
      // The log has to be read before stop(), which deletes the folder that holds it.
      std::string log = log_text();
      stop();
      throw std::runtime_error("sound_server: " + name() + " did not start. Its log:\n" + log);
   }
   try {
      if (options_.kind == server_kind::pipewire) {
         // PulseAudio got the same module on its command line; PipeWire's server is given it here,
         // once it answers.
         pactl({"load-module", "module-null-sink", null_sink_arguments()});
         // PipeWire answers the load before the sink's node is made: until then, making it
         // the default is refused ("Not supported").
         if (!wait_until(
                [&] {
                   const std::string sinks = pactl({"list", "short", "sinks"});
                   // pactl separates the columns of a short listing with tabs. With a tab on both
                   // sides the whole name must match: "steadyhand" is not found in a row for
                   // "steadyhand2".
                   return sinks.find("\t" + options_.sink + "\t") != std::string::npos;
                },
                options_.start_timeout_s, 0.05))
            throw std::runtime_error("sound_server: " + options_.sink +
                                     " never appeared. The log:\n" + log_text());
      }
      pactl({"set-default-sink", options_.sink});
      // PipeWire's session manager links each new stream to the default sink; once it names
      // ours as the default it is at work, and a stream played from now on is heard.
      if (options_.kind == server_kind::pipewire &&
          !wait_until([&] { return trimmed(pactl({"get-default-sink"})) == options_.sink; },
                      options_.start_timeout_s, 0.05))
         throw std::runtime_error("sound_server: wireplumber never made " + options_.sink +
                                  " the default sink. The log:\n" + log_text());
   } catch (...) {
      stop();
      throw;
   }
   // Done last, so a failed start leaves this process's variables as they were. Up to here the
   // children get env() passed explicitly, which is also what a caller does after turning set_env
   // off.
   if (options_.set_env) {
      for (const auto &[name, value] : env())
         env_.set(name, value);
   }
}

// One text for both servers, so that their sinks are alike. The defaults give
// "sink_name=steadyhand rate=44100 channels=2" followed by the description.
std::string sound_server::null_sink_arguments() const
{
   return "sink_name=" + options_.sink + " rate=" + std::to_string(options_.rate) +
          " channels=" + std::to_string(options_.channels) +
          " sink_properties=device.description=SteadyHandTest";
}

// pactl ends its answer with a newline; without this, "steadyhand\n" would not equal the sink's
// name and the wait for the default sink would time out.
std::string sound_server::trimmed(std::string text)
{
   while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
      text.pop_back();
   return text;
}

// The common base of the bus and the server processes; callers add argv. The result depends on
// bus_: before the bus exists the desktop's bus address is removed, afterwards the test's own bus
// fills it in.
spawn_options sound_server::session_spawn() const
{
   spawn_options spawn;
   spawn.env = env();
   // Set explicitly because an XDG_CONFIG_HOME inherited from the desktop would take precedence
   // over HOME/.config, and the files that start_pipewire() writes there would not be read.
   spawn.env["XDG_CONFIG_HOME"] = home_ + "/.config";
   // Nothing of the desktop's own session: not its bus, its display, nor its servers' places.
   spawn.unset_env = {"DISPLAY",
                      "WAYLAND_DISPLAY",
                      "PIPEWIRE_REMOTE",
                      "PIPEWIRE_RUNTIME_DIR",
                      "PULSE_RUNTIME_PATH",
                      "XDG_STATE_HOME",
                      "XDG_DATA_HOME"};
   if (bus_)
      bus_->serve(spawn);
   else
      spawn.unset_env.push_back("DBUS_SESSION_BUS_ADDRESS");
   spawn.working_dir = dir_;
   return spawn;
}

// The name serves twice: it makes the log file's name, which log_text() builds again, so it must
// differ between processes. The position in processes_ is the start order, on which stop() and
// pid() rely.
void sound_server::start(const std::string &log_name, spawn_options spawn)
{
   processes_.emplace_back(log_name, start_logged(spawn, dir_ + "/" + log_name + ".log"));
}

void sound_server::start_pulseaudio()
{
   spawn_options spawn = session_spawn();
   // --daemonize=no keeps the server in the spawned process itself, so running() and stop() act on
   // the right pid. --exit-idle-time=-1 keeps it alive while no client is connected, as between
   // two sounds of a test. As -n skips the default script, the sink and the socket must be loaded
   // with -L.
   spawn.argv = {"pulseaudio",
                 "-n",  // no default.pa
                 "--daemonize=no",
                 "--exit-idle-time=-1",
                 "--use-pid-file=no",
                 "--system=no",
                 "--realtime=no",
                 "--high-priority=no",
                 "--log-target=stderr",
                 "-L",
                 "module-null-sink " + null_sink_arguments(),
                 "-L",
                 "module-native-protocol-unix auth-anonymous=1 socket=" + runtime_ +
                    "/pulse/native"};
   start("pulseaudio", spawn);
}

// Works from the bottom up: configuration files, bus, pipewire, wireplumber, pipewire-pulse. The
// files come first because the session manager reads them as it starts, and pipewire-pulse must
// stay last because pid() returns the last process.
void sound_server::start_pipewire()
{
   // The session manager finds no sound card, camera or Bluetooth device: the test's PipeWire
   // holds the null sink only, and the desktop's devices stay with the desktop. WirePlumber
   // 0.4 (Debian 12) reads Lua, 0.5 (Debian 13) SPA-JSON.
   const std::string config = home_ + "/.config/wireplumber";
   write_text(config + "/main.lua.d/51-steadyhand.lua",
              "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\n"
              "libcamera_monitor.enabled = false\n");
   write_text(config + "/bluetooth.lua.d/51-steadyhand.lua", "bluez_monitor.enabled = false\n");
   write_text(config + "/wireplumber.conf.d/51-steadyhand.conf",
              "wireplumber.profiles = {\n  main = {\n    monitor.alsa = disabled\n"
              "    monitor.alsa-midi = disabled\n    monitor.bluez = disabled\n"
              "    monitor.bluez-midi = disabled\n    monitor.v4l2 = disabled\n"
              "    monitor.libcamera = disabled\n  }\n}\n");

   // WirePlumber will not run without a session bus; this one is the test's own.
   const spawn_options bus_spawn = session_spawn();
   // bus_spawn was built while bus_ is still empty, so the new bus gets the private HOME and
   // runtime folder and does not see the address of the desktop's bus.
   session_bus::bus_options bus;
   bus.start_services = true;
   bus.env = bus_spawn.env;
   bus.unset_env = bus_spawn.unset_env;
   bus.start_timeout_s = options_.start_timeout_s;
   // Must come before the loop: from here on session_spawn() points the programs to this bus.
   bus_.emplace(runtime_, bus);

   // A death during the wait for pipewire's socket ends that wait without an error here; the
   // constructor's readiness test then finds it and throws with the log.
   for (const char *program : {"pipewire", "wireplumber", "pipewire-pulse"}) {
      spawn_options spawn = session_spawn();
      spawn.argv = {program};
      start(program, spawn);
      // The others connect to PipeWire's own socket, which must be there first.
      if (std::string(program) == "pipewire" &&
          !wait_until(
             [&] { return std::filesystem::exists(runtime_ + "/pipewire-0") || !running(); },
             options_.start_timeout_s, 0.02))
         throw std::runtime_error("sound_server: pipewire made no socket. The log:\n" + log_text());
   }
}

sound_server::~sound_server()
{
   stop();
}

// An empty list counts as not running. The bus exists for PipeWire only, and its death counts as
// the server's, since wireplumber depends on it.
bool sound_server::running()
{
   if (processes_.empty())
      return false;
   for (auto &[name, process] : processes_) {
      if (!process.running())
         return false;
   }
   return !bus_ || bus_->running();
}

// The last one started is the process that speaks the PulseAudio protocol: pipewire-pulse, or
// pulseaudio as the sole entry. Gives -1 before the first start.
pid_t sound_server::pid() const
{
   return processes_.empty() ? -1 : processes_.back().second.pid();
}

std::string sound_server::name() const
{
   return options_.kind == server_kind::pipewire ? "pipewire-pulse" : "pulseaudio";
}

// The order matters: the environment goes back first, then the processes end, then the bus they
// were clients of, and last the folder with their sockets and logs. Clearing dir_ makes a second
// call skip the removal and keeps log_text() from reading deleted files.
void sound_server::stop()
{
   env_.restore();
   // Last started, first stopped: each server outlives its clients.
   for (auto at = processes_.rbegin(); at != processes_.rend(); ++at) {
      if (at->second.started())
         at->second.stop(SIGTERM, 5.0);
   }
   bus_.reset();
   if (!dir_.empty()) {
      // The overload with an error code does not throw for a file that cannot be removed. stop()
      // runs in the destructor, where an exception would end the program, and in catch blocks,
      // where it would replace the real error.
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
      dir_.clear();
   }
}

std::map<std::string, std::string> sound_server::env() const
{
   return {{"HOME", home_}, {"XDG_RUNTIME_DIR", runtime_}, {"PULSE_SERVER", server_}};
}

std::string sound_server::log_text() const
{
   std::string text;
   if (bus_)
      text += "--- dbus-daemon:\n" + bus_->log_text();
   for (const auto &[name, process] : processes_) {
      if (!dir_.empty())
         text += "--- " + name + ":\n" + read_file(dir_ + "/" + name + ".log");
   }
   return text;
}

// A failure throws with the arguments repeated, for example "pactl set-default-sink steadyhand: "
// followed by the exit status, so the message shows which call went wrong.
std::string sound_server::pactl(const std::vector<std::string> &args, double timeout_s) const
{
   spawn_options spawn;
   spawn.argv = {"pactl"};
   spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
   spawn.env = env();
   run_result result = run_program(spawn, timeout_s);
   if (!result.status.ok()) {
      std::string joined;
      for (const auto &a : args)
         joined += " " + a;
      throw std::runtime_error("pactl" + joined + ": " + result.status.describe());
   }
   return result.out;
}

// The short listing has one line for each stream, so the newlines are counted; no output means 0.
int sound_server::playback_streams() const
{
   std::string out = pactl({"list", "short", "sink-inputs"});
   return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
}

// ---------------------------------------------------------------------------------------
// Analyses

namespace {

// Turns a time range into sample indexes [first, second), cut to the data. A negative to_s means
// the end, and a reversed range becomes empty. For 44100 samples at 44100 Hz, 0.5 s to 2 s gives
// 22050 and 44100, the 88200 being cut to the size.
std::pair<size_t, size_t> span(size_t size, int rate, double from_s, double to_s)
{
   auto index = [&](double s) {
      if (s <= 0)
         return static_cast<size_t>(0);
      // Rounded, not truncated: 0.29 s at 100 Hz comes out just below 29 in floating point and
      // would otherwise become 28.
      return std::min(size, static_cast<size_t>(std::llround(s * rate)));
   };
   size_t a = index(from_s);
   size_t b = to_s < 0 ? size : index(to_s);
   if (b < a)
      b = a;
   return {a, b};
}

// RMS of each window of `window` samples (hop = window / 2); returns the start indexes of
// the loud ones' first and last window.
template <typename visitor>
void for_each_window(const std::vector<float> &samples, size_t window, visitor visit)
{
   if (window == 0)
      window = 1;
   // Windows overlap by half, so a short burst cut by the edge of one window lies further inside
   // the next.
   size_t hop = std::max<size_t>(1, window / 2);
   // Only full windows are measured. With 500 samples and a window of 220 the starts are 0, 110
   // and 220; the last 60 samples belong to no window, and data shorter than one window gives no
   // visit at all.
   for (size_t start = 0; start + window <= samples.size(); start += hop) {
      double sum = 0;
      for (size_t i = start; i < start + window; ++i)
         sum += double(samples[i]) * samples[i];
      // The visitor gets the window's start and RMS, and ends the scan by returning false.
      if (!visit(start, std::sqrt(sum / window)))
         return;
   }
}

}  // namespace

double rms(const std::vector<float> &samples, int rate, double from_s, double to_s)
{
   auto [a, b] = span(samples.size(), rate, from_s, to_s);
   // An empty range reads as silence, which also avoids a division by zero.
   if (b <= a)
      return 0;
   double sum = 0;
   for (size_t i = a; i < b; ++i)
      sum += double(samples[i]) * samples[i];
   return std::sqrt(sum / static_cast<double>(b - a));
}

// Takes the absolute value, so a negative excursion counts like a positive one; an empty range
// gives 0.
double peak(const std::vector<float> &samples, int rate, double from_s, double to_s)
{
   auto [a, b] = span(samples.size(), rate, from_s, to_s);
   double m = 0;
   for (size_t i = a; i < b; ++i)
      m = std::max(m, std::fabs(double(samples[i])));
   return m;
}

std::optional<double> first_loud_time(const std::vector<float> &samples, int rate, double threshold,
                                      double window_s)
{
   std::optional<double> found;
   // At least one sample, however short the window. The default 0.005 s at 44100 Hz is 220.5, cut
   // to 220, so the scan moves in steps of 110 samples, about 2.5 ms, and the returned time is no
   // finer than that.
   const size_t window = static_cast<size_t>(std::max(1.0, window_s * rate));
   for_each_window(samples, window, [&](size_t start, double value) {
      if (value > threshold) {
         found = static_cast<double>(start) / rate;
         return false;
      }
      return true;
   });
   return found;
}

// Scans to the end and lets later loud windows overwrite earlier ones. The answer is the end of
// the window, so it can lie up to nearly a window after the last loud sample: a last loud start of
// 330 with a window of 220 gives 550 / 44100, about 12.5 ms.
std::optional<double> last_loud_time(const std::vector<float> &samples, int rate, double threshold,
                                     double window_s)
{
   std::optional<double> found;
   const size_t window = static_cast<size_t>(std::max(1.0, window_s * rate));
   for_each_window(samples, window, [&](size_t start, double value) {
      if (value > threshold)
         found = static_cast<double>(start + window) / rate;
      return true;
   });
   return found;
}

spectrum::spectrum(const std::vector<float> &samples, int rate, double from_s, double to_s)
    : rate_(rate)
{
   const auto [a, b] = span(samples.size(), rate, from_s, to_s);
   const size_t n = b - a;
   // Too short to analyse: magnitude_ stays empty, which at() and peak() take as the sign to
   // return 0.
   if (n < 16)
      return;
   // 0.2 s at 44100 Hz is 8820 samples; eight times that is 70560, so size becomes 131072 and the
   // bins lie about 0.34 Hz apart.
   size_t size = 1;
   while (size < 8 * n)
      size <<= 1;
   std::vector<double> windowed(size, 0.0);
   // The weight falls to zero at both ends, so the abrupt cut of a tone does not spread over
   // distant bins. The entries from n on keep their zeros as the padding; n is at least 16 here,
   // so n - 1 is not zero.
   for (size_t i = 0; i < n; ++i)
      windowed[i] =
         samples[a + i] *
         (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1)));
   // The spectrum of real input is symmetric, so FFTW writes just the lower half, both end bins
   // included.
   std::vector<std::complex<double>> bins(size / 2 + 1);
   {
      // FFTW's planner is not safe to call from two threads at once.
      static std::mutex planner;
      std::lock_guard<std::mutex> lock(planner);
      // FFTW_ESTIMATE picks a plan without trial runs and so leaves the input alone; a measuring
      // plan would overwrite the samples already placed in `windowed`. The cast relies on
      // std::complex<double> having the layout of fftw_complex.
      fftw_plan plan =
         fftw_plan_dft_r2c_1d(static_cast<int>(size), windowed.data(),
                              reinterpret_cast<fftw_complex *>(bins.data()), FFTW_ESTIMATE);
      fftw_execute(plan);
      // Still under the lock, because destroying a plan touches the same shared planner state as
      // making one.
      fftw_destroy_plan(plan);
   }
   magnitude_.reserve(bins.size());
   for (const std::complex<double> &bin : bins)
      magnitude_.push_back(std::abs(bin));
   bin_hz_ = static_cast<double>(rate) / static_cast<double>(size);
}

// Weights the two neighbouring bins by closeness. With bins 0.5 Hz apart, 440.2 Hz lies at place
// 880.4 and reads 0.6 of bin 880 plus 0.4 of bin 881.
double spectrum::at(double hz) const
{
   if (magnitude_.empty() || hz < 0)
      return 0;
   const double place = hz / bin_hz_;
   const size_t below = static_cast<size_t>(place);
   // Both neighbours must exist, so a place at or beyond the last bin gives 0.
   if (below + 1 >= magnitude_.size())
      return 0;
   const double above_share = place - static_cast<double>(below);
   return magnitude_[below] * (1 - above_share) + magnitude_[below + 1] * above_share;
}

double spectrum::peak(double min_hz, double max_hz) const
{
   if (magnitude_.empty())
      return 0;
   if (max_hz <= 0 || max_hz > rate_ / 2.0)
      max_hz = rate_ / 2.0;
   // The search leaves out the first and the last bin, since the parabola below reads one
   // neighbour on each side; this also keeps a constant offset at 0 Hz from winning. The
   // constructor makes at least 128 points, so the subtraction of 2 cannot wrap.
   const size_t lo = std::max<size_t>(1, static_cast<size_t>(std::ceil(min_hz / bin_hz_)));
   const size_t hi =
      std::min(magnitude_.size() - 2, static_cast<size_t>(std::floor(max_hz / bin_hz_)));
   size_t best = 0;
   double best_magnitude = 0;
   for (size_t k = lo; k <= hi; ++k) {
      if (magnitude_[k] > best_magnitude) {
         best_magnitude = magnitude_[k];
         best = k;
      }
   }
   // best stays 0 when the range holds no bin or only zeros; the small floor makes numerical
   // residue count as silence too.
   if (best == 0 || best_magnitude < 1e-9)
      return 0;
   // The added 1e-12 keeps the logarithm finite when a neighbouring bin is exactly zero.
   const double alpha = std::log(magnitude_[best - 1] + 1e-12);
   const double beta = std::log(best_magnitude + 1e-12);
   const double gamma = std::log(magnitude_[best + 1] + 1e-12);
   const double denominator = alpha - 2 * beta + gamma;
   // The top of the parabola through the three points, in bins from `best`. Logs of 1, 3 and 2
   // give a denominator of -3 and an offset of 0.5 * (1 - 2) / -3, about +0.17, towards the
   // stronger neighbour. Three points in a line have no top, so the offset is then 0.
   const double offset = denominator != 0 ? 0.5 * (alpha - gamma) / denominator : 0;
   return (static_cast<double>(best) + offset) * bin_hz_;
}

// Computes a new transform on each call; to take several readings from one stretch of sound, build
// a spectrum once and ask that.
double dominant_frequency(const std::vector<float> &samples, int rate, double from_s, double to_s,
                          double min_hz, double max_hz)
{
   return spectrum(samples, rate, from_s, to_s).peak(min_hz, max_hz);
}

// ---------------------------------------------------------------------------------------
// recorded_sound

steady_clock::time_point recorded_sound::time_at(double seconds) const
{
   // The cast is required: a count of seconds held in a double does not convert implicitly to the
   // clock's whole ticks.
   return start + std::chrono::duration_cast<steady_clock::duration>(
                     std::chrono::duration<double>(seconds));
}
double recorded_sound::rms(double from_s, double to_s) const
{
   // The harness:: prefix is needed here and in the methods that follow: inside the class the
   // plain name finds the member, which hides the free function.
   return harness::rms(samples, rate, from_s, to_s);
}
double recorded_sound::peak(double from_s, double to_s) const
{
   return harness::peak(samples, rate, from_s, to_s);
}
std::optional<double> recorded_sound::first_loud_time(double threshold, double window_s) const
{
   return harness::first_loud_time(samples, rate, threshold, window_s);
}
std::optional<double> recorded_sound::last_loud_time(double threshold, double window_s) const
{
   return harness::last_loud_time(samples, rate, threshold, window_s);
}
double recorded_sound::dominant_frequency(double from_s, double to_s, double min_hz,
                                          double max_hz) const
{
   return harness::dominant_frequency(samples, rate, from_s, to_s, min_hz, max_hz);
}

void recorded_sound::save_wav(const std::string &path) const
{
   std::filesystem::path p(path);
   if (p.has_parent_path())
      std::filesystem::create_directories(p.parent_path());
   SF_INFO info{};
   info.samplerate = rate;
   info.channels = 1;
   info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
   SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
   if (!file)
      return;
   // Without clipping, a sample at or just above full scale could wrap round to the opposite sign
   // when converted to 16 bits.
   sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
   sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
   sf_close(file);
}

// ---------------------------------------------------------------------------------------
// recording

recording::recording(const sound_server &server) : recording(server, recording_options{}) {}

// Starts parec with its output on a pipe, hands the reading end to a thread running reader(), and
// returns once the first samples are in.
recording::recording(const sound_server &server, recording_options options) : options_(options)
{
   int fds[2];
   // Close-on-exec matters for more than tidiness: if another child inherited the writing end, the
   // pipe would stay open after parec ended and reader() would go on waiting for data.
   if (pipe2(fds, O_CLOEXEC) != 0)
      throw std::runtime_error("recording: pipe2 failed");
   // The process id and this object's address keep the logs of simultaneous recordings on one
   // server apart.
   stderr_path_ = server.runtime_dir() + "/parec-" + std::to_string(getpid()) + "-" +
                  std::to_string(reinterpret_cast<uintptr_t>(this)) + ".log";
   int err_fd = open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
   spawn_options spawn;
   spawn.argv = {"parec",
                 "-d",
                 server.monitor(),
                 "--format=s16le",
                 "--rate=" + std::to_string(options.rate),
                 "--channels=1",
                 "--latency-msec=" + std::to_string(options.latency_ms),
                 "--raw",
                 "--client-name=steadyhand-test-recorder"};
   spawn.env = server.env();
   spawn.stdout_fd = fds[1];
   spawn.stderr_fd = err_fd >= 0 ? err_fd : spawn_options::dev_null;
   try {
      process_ = child_process(spawn);
   } catch (...) {
      close(fds[0]);
      close(fds[1]);
      if (err_fd >= 0)
         close(err_fd);
      throw;
   }
   // parec has its own copy. If this one stayed open, read() would not report the end of the
   // stream and the join in stop() would hang.
   close(fds[1]);
   if (err_fd >= 0)
      close(err_fd);
   // Set before the thread starts, since reader() uses it without taking the lock.
   pipe_fd_ = fds[0];
   thread_ = std::thread([this] { reader(); });
   bool flowing = wait_until(
      [&] {
         std::lock_guard<std::mutex> lock(mutex_);
         return have_start_ || ended_;
      },
      options.start_timeout_s, 0.002);
   bool ok;
   {
      std::lock_guard<std::mutex> lock(mutex_);
      // The wait also ends when parec quits without sending anything; ended_ is then set but
      // have_start_ is not, and that is a failure.
      ok = flowing && have_start_;
   }
   if (!ok) {
      // Joins the thread before the exception leaves: destroying a std::thread that is still
      // joinable terminates the program. parec is also stopped by then, so its last messages can
      // be read from the log.
      stop();
      throw std::runtime_error("recording: parec recorded nothing: " + read_file(stderr_path_));
   }
}

recording::~recording()
{
   if (thread_.joinable() || process_.started())
      stop();
   if (!stderr_path_.empty())
      unlink(stderr_path_.c_str());
}

// Runs on thread_ until the pipe ends, and is the one place that adds samples or moves start_. It
// blocks in read() without holding the mutex, so the other methods can look at the data meanwhile.
void recording::reader()
{
   std::vector<char> buffer(8192);
   size_t bytes_total = 0;
   std::string leftover;
   for (;;) {
      ssize_t n = read(pipe_fd_, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR)
         continue;
      if (n <= 0)
         break;
      // Taken before the lock, so that waiting for a snapshot() in progress does not make the data
      // look later than it was.
      const auto now = steady_clock::now();
      leftover.append(buffer.data(), static_cast<size_t>(n));
      // A read may end in the middle of a sample. Of 4097 bytes, 2048 samples are stored and the
      // odd byte waits in `leftover` for the next read.
      const size_t whole = leftover.size() / 2;
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t i = 0; i < whole; ++i) {
         int16_t v;
         // Copied byte by byte, as the char buffer promises no alignment for a 16-bit value.
         std::memcpy(&v, leftover.data() + 2 * i, 2);
         data_.push_back(v);
      }
      leftover.erase(0, whole * 2);
      bytes_total += static_cast<size_t>(n);
      // Sample 0 was captured no later than (now - duration of all received samples).
      const auto candidate =
         now - std::chrono::duration_cast<steady_clock::duration>(
                  std::chrono::duration<double>(static_cast<double>(data_.size()) / options_.rate));
      // Delay can only make a candidate late, so the earliest is the best. If 4410 samples are in
      // at 10.130 s the candidate is 10.030; if 8820 are in at 10.210 s it is 10.010, and start_
      // moves back. seconds_at() may therefore give a slightly larger value for the same instant
      // later on.
      if (!have_start_ || candidate < start_)
         start_ = candidate;
      have_start_ = true;
   }
   std::lock_guard<std::mutex> lock(mutex_);
   // Releases the constructor's wait if the stream ended before its first data.
   ended_ = true;
}

recorded_sound recording::snapshot() const
{
   std::lock_guard<std::mutex> lock(mutex_);
   recorded_sound out;
   out.rate = options_.rate;
   out.start = start_;
   out.samples.reserve(data_.size());
   // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
   for (int16_t v : data_)
      out.samples.push_back(static_cast<float>(v) / 32768.0f);
   return out;
}

double recording::seconds_recorded() const
{
   std::lock_guard<std::mutex> lock(mutex_);
   return static_cast<double>(data_.size()) / options_.rate;
}

// parec must end first: that closes the writing end, reader() sees the end of the stream, and the
// join returns. The descriptor is closed after the join because the thread reads from it until
// then. A repeated call returns the same samples again.
recorded_sound recording::stop()
{
   if (process_.started())
      process_.stop(SIGTERM, 3.0);
   if (thread_.joinable())
      thread_.join();
   if (pipe_fd_ >= 0) {
      close(pipe_fd_);
      pipe_fd_ = -1;
   }
   return snapshot();
}

::testing::AssertionResult recording::wait_for_sound(double threshold, double timeout_s,
                                                     double window_s, double from_s, double *onset)
{
   std::optional<double> found;
   double loudest = 0;
   size_t recorded = 0;
   const size_t window = static_cast<size_t>(std::max(1.0, window_s * options_.rate));
   // An index into the whole recording; a negative from_s starts at the beginning. If it lies
   // beyond what has arrived, the tail stays empty and the wait goes on.
   size_t position = static_cast<size_t>(std::max(0.0, from_s) * options_.rate);
   wait_until(
      [&] {
         std::vector<float> tail;
         {
            // The lock covers the copying alone; the scan runs after its release and does not hold
            // up reader().
            std::lock_guard<std::mutex> lock(mutex_);
            recorded = data_.size();
            for (size_t i = position; i < data_.size(); ++i)
               tail.push_back(static_cast<float>(data_[i]) / 32768.0f);
         }
         for_each_window(tail, window, [&](size_t start, double value) {
            // Kept over all polls for the failure message, which can then show how near the sound
            // came to the threshold.
            loudest = std::max(loudest, value);
            if (value > threshold)
               found = static_cast<double>(position + start) / options_.rate;
            return !found;
         });
         // Only new samples are scanned next time, with one window of overlap.
         if (!found && tail.size() > window)
            position += tail.size() - window;
         return found.has_value();
      },
      timeout_s, 0.005);
   if (!found)
      return ::testing::AssertionFailure()
             << "expected sound (RMS above " << threshold << " over " << window_s << " s) from "
             << from_s << " s into the recording within " << timeout_s << " s, got RMS " << loudest
             << " at most, up to " << static_cast<double>(recorded) / options_.rate << " s";
   // Written on success only; after a timeout the caller's variable keeps its old value.
   if (onset)
      *onset = *found;
   return ::testing::AssertionSuccess() << "sound at " << *found << " s into the recording";
}

double recording::seconds_at(steady_clock::time_point t) const
{
   // start_ can still move while samples arrive, so it is read under the lock.
   std::lock_guard<std::mutex> lock(mutex_);
   return seconds_between(start_, t);
}

::testing::AssertionResult recording::wait_for_silence(double seconds, double threshold,
                                                       double timeout_s, double after_s)
{
   double quiet_from = after_s;
   double recorded = 0;
   const bool quiet = wait_until(
      [&] {
         const recorded_sound s = snapshot();
         // Clamped to the size, so an after_s beyond the data gives an empty tail instead of an
         // iterator past the end.
         const std::vector<float> tail(
            s.samples.begin() +
               std::min(s.samples.size(), static_cast<size_t>(std::max(0.0, after_s) * s.rate)),
            s.samples.end());
         quiet_from = after_s;
         // The time found counts from the tail's start. With after_s at 1.0 and sound ending 0.4 s
         // into the tail, quiet begins at 1.4; 0.3 s of quiet is then reached when 1.7 s have been
         // recorded.
         if (auto last = harness::last_loud_time(tail, s.rate, threshold))
            quiet_from += *last;
         recorded = s.duration();
         // Measured in recorded samples, not on the clock, so a stalled stream does not pass for
         // silence.
         return recorded - quiet_from >= seconds;
      },
      timeout_s, 0.02);
   if (!quiet)
      return ::testing::AssertionFailure()
             << "expected " << seconds << " s of quiet (RMS below " << threshold << ") after "
             << after_s << " s into the recording within " << timeout_s << " s, got sound until "
             << quiet_from << " s of " << recorded << " s recorded";
   return ::testing::AssertionSuccess() << "quiet from " << quiet_from << " s";
}

}  // namespace harness
