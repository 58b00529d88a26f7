// The two sound effects, synthesized sample by sample; the only randomness is a fixed-seed
// generator, so every run gives the same samples.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sounds.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int rate = 44100;

// xorshift32 with a fixed seed: white noise in [-1, 1], the same on every run.
class white_noise {
  public:
   explicit white_noise(std::uint32_t seed) : state_(seed) {}
   double next()
   {
      state_ ^= state_ << 13;
      state_ ^= state_ >> 17;
      state_ ^= state_ << 5;
      return state_ / 2147483647.5 - 1.0;
   }

  private:
   std::uint32_t state_;
};

// One-pole low-pass, for slowly wandering control signals.
class smoother {
  public:
   explicit smoother(double cutoff_hz) : k_(1.0 - std::exp(-2.0 * pi * cutoff_hz / rate)) {}
   double operator()(double x) { return y_ += k_ * (x - y_); }

  private:
   double k_, y_ = 0.0;
};

// Band-pass biquad with 0 dB gain at its centre (RBJ cookbook): a vocal-tract formant.
class formant {
  public:
   formant(double centre_hz, double bandwidth_hz)
   {
      const double w0 = 2.0 * pi * centre_hz / rate;
      const double alpha = std::sin(w0) * bandwidth_hz / (2.0 * centre_hz);
      const double a0 = 1.0 + alpha;
      b0_ = alpha / a0;
      a1_ = -2.0 * std::cos(w0) / a0;
      a2_ = (1.0 - alpha) / a0;
   }
   double operator()(double x)
   {
      const double y = b0_ * (x - x2_) - a1_ * y1_ - a2_ * y2_;
      x2_ = x1_;
      x1_ = x;
      y2_ = y1_;
      y1_ = y;
      return y;
   }

  private:
   double b0_, a1_, a2_;
   double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Scales the samples so that the largest magnitude is `peak`.
void normalize(std::vector<float> &samples, double peak)
{
   float largest = 0.0f;
   for (float s : samples)
      largest = std::max(largest, std::fabs(s));
   if (largest > 0.0f)
      for (float &s : samples)
         s = static_cast<float>(s * peak / largest);
}

double smoothstep(double x)
{
   x = std::clamp(x, 0.0, 1.0);
   return x * x * (3.0 - 2.0 * x);
}

}  // namespace

wave synthesize_jingle()
{
   constexpr double length = 1.5;  // seconds
   constexpr double fade_out = 0.08;
   struct jingle_tone {
      double start, pitch, decay, level;  // s, Hz, time constant in s, relative loudness
   };
   // C5 E5 G5 in quick succession, then the main note C6, louder and ringing to the end.
   const jingle_tone tones[] = {{0.00, 523.25, 0.12, 0.50},
                                {0.08, 659.26, 0.12, 0.55},
                                {0.16, 783.99, 0.14, 0.60},
                                {jingle_main_start, jingle_main_pitch, 0.75, 1.00}};
   const double harmonics[] = {1.0, 0.30, 0.14, 0.06};  // bright, with a strong fundamental

   wave jingle;
   jingle.rate = rate;
   jingle.samples.resize(static_cast<std::size_t>(length * rate));
   for (std::size_t i = 0; i < jingle.samples.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      double sum = 0.0;
      for (const jingle_tone &tone : tones) {
         const double age = t - tone.start;
         if (age < 0.0)
            continue;
         const double attack = std::min(1.0, age / 0.004);
         for (int k = 1; k <= 4; ++k) {  // upper partials fade sooner, as on a struck bar
            const double decay = std::exp(-age * (1.0 + 0.9 * (k - 1)) / tone.decay);
            sum += tone.level * harmonics[k - 1] * attack * decay *
                   std::sin(2.0 * pi * k * tone.pitch * age);
         }
      }
      const double fade = std::min(1.0, (length - t) / fade_out);
      jingle.samples[i] = static_cast<float>(sum * fade);
   }
   normalize(jingle.samples, 0.708);  // -3 dBFS
   return jingle;
}

wave synthesize_scream()
{
   constexpr double length = 2.6;  // seconds
   constexpr double release_time = 0.35;
   white_noise noise(0x5CA7EDu);
   smoother jitter(7.0), growl(55.0);
   formant f1(1000, 150), f2(1550, 170), f3(2900, 260), f4(3900, 320);
   formant breath2(1550, 400), breath3(2900, 600);

   wave scream;
   scream.rate = rate;
   scream.samples.resize(static_cast<std::size_t>(length * rate));
   double phase = 0.0;
   for (std::size_t i = 0; i < scream.samples.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      // Pitch: a leap up from 380 Hz, a strained climb, then the voice breaks and falls.
      double pitch;
      if (t < 0.12)
         pitch = 380.0 + 520.0 * smoothstep(t / 0.12);
      else if (t < 1.9)
         pitch = 900.0 + 250.0 * (t - 0.12) / (1.9 - 0.12);
      else
         pitch = 1150.0 - 500.0 * smoothstep((t - 1.9) / (length - 1.9));
      const double vibrato = 0.035 * std::sin(2.0 * pi * 6.3 * t) * std::min(1.0, t / 0.3);
      pitch *= 1.0 + vibrato + 3.0 * jitter(noise.next());
      // The phase runs over two periods so that a strained voice can add its half-pitch rattle.
      phase += 2.0 * pi * pitch / rate;
      if (phase > 4.0 * pi)
         phase -= 4.0 * pi;

      // A band-limited sawtooth as the voice, roughened by a fast wobble in loudness and by a
      // subharmonic that comes in as the voice strains.
      double voice = 0.0;
      const int partials = std::min(40, static_cast<int>(0.45 * rate / pitch));
      for (int k = 1; k <= partials; ++k)
         voice += std::sin(k * phase) / k;
      const double strain = 0.35 * smoothstep((t - 0.5) / 0.8);
      voice += strain * (std::sin(0.5 * phase) + 0.5 * std::sin(1.5 * phase));
      voice *= 1.0 + 6.0 * growl(noise.next());

      const double air = noise.next();
      const double shaped = f1(voice) + 0.8 * f2(voice) + 0.5 * f3(voice) + 0.25 * f4(voice) +
                            0.12 * voice + 0.35 * (breath2(air) + breath3(air));

      const double attack = std::sin(0.5 * pi * std::min(1.0, t / 0.025));
      const double swell = 0.85 + 0.15 * std::min(1.0, t / 0.6);
      const double release =
         0.5 +
         0.5 * std::cos(pi * std::clamp((t - (length - release_time)) / release_time, 0.0, 1.0));
      scream.samples[i] = static_cast<float>(shaped * attack * swell * release);
   }
   // Loud: drive into a soft limiter, then set the peak at -1 dBFS, with no hard clipping.
   normalize(scream.samples, 1.0);
   for (float &s : scream.samples)
      s = static_cast<float>(std::tanh(2.5 * s));
   normalize(scream.samples, 0.891);
   return scream;
}
