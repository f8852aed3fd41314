#include "resources/effects_synth.h"

#include <algorithm>
#include <cmath>

namespace effects {
namespace {

constexpr double kPi = 3.14159265358979323846;

// xorshift32: the same noise on every build and every platform.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  double Next() {  // uniform in [-1, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// RBJ biquad, used for the resonances of the knock and the latch.
class Biquad {
 public:
  static Biquad LowPass(double rate, double freq, double q) { return Make(rate, freq, q, false); }
  static Biquad BandPass(double rate, double freq, double q) { return Make(rate, freq, q, true); }
  double Run(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  static Biquad Make(double rate, double freq, double q, bool band) {
    const double w = 2 * kPi * freq / rate;
    const double alpha = std::sin(w) / (2 * q);
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    Biquad f;
    if (band) {
      f.b0_ = alpha / a0;
      f.b1_ = 0;
      f.b2_ = -alpha / a0;
    } else {
      f.b0_ = (1 - c) / 2 / a0;
      f.b1_ = (1 - c) / a0;
      f.b2_ = (1 - c) / 2 / a0;
    }
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
  }
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

std::size_t FrameCount(const WaveFormat& f) {
  return f.dataBytes / static_cast<std::size_t>(f.channels * f.bitsPerSample / 8);
}

// Raised-cosine ramp from 0 at t = 0 to 1 at t = len; avoids the click of a hard start.
double Ramp(double t, double len) {
  if (t <= 0) return 0;
  if (t >= len) return 1;
  return 0.5 - 0.5 * std::cos(kPi * t / len);
}

// A damped sinusoid: the ring of one mode of a struck body.
double Mode(double t, double freq, double decay, double phase = 0) {
  if (t < 0) return 0;
  return std::sin(2 * kPi * freq * t + phase) * std::exp(-t / decay);
}

// Scales the peak to `peak` and fades the last `fadeSeconds` to exact silence.
void Finish(std::vector<double>& s, double rate, double peak, double fadeSeconds) {
  double max = 0;
  for (double v : s) max = std::max(max, std::fabs(v));
  const double gain = max > 0 ? peak / max : 0;
  const std::size_t fade = static_cast<std::size_t>(fadeSeconds * rate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] *= gain;
    const std::size_t left = s.size() - 1 - i;
    if (left < fade) s[i] *= Ramp(static_cast<double>(left), static_cast<double>(fade));
  }
}

// A bell-like struck tone: a few partials, the higher ones dying faster; partials at or above
// `ceiling` are left out so that nothing folds back below the Nyquist frequency.
double Bell(double t, double freq, double decay, double ceiling) {
  static const double kRatio[] = {1.0, 2.0, 3.0, 4.16, 5.43};
  static const double kLevel[] = {1.0, 0.42, 0.16, 0.09, 0.04};
  if (t < 0) return 0;
  double v = 0;
  for (int k = 0; k < 5; ++k) {
    const double f = freq * kRatio[k];
    if (f >= ceiling) break;
    v += kLevel[k] * Mode(t, f, decay / (1 + 0.9 * k));
  }
  return v * Ramp(t, 0.002);
}

}  // namespace

std::vector<double> SynthDock() {
  const double rate = kDockFormat.sampleRate;
  std::vector<double> out(FrameCount(kDockFormat));
  Noise noise(0x1D0C5EEDu);
  Biquad thump = Biquad::LowPass(rate, 700, 0.8);
  Biquad latch = Biquad::BandPass(rate, 2600, 4.0);
  Biquad room = Biquad::LowPass(rate, 1200, 0.7);
  std::vector<double> dry(out.size());
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = i / rate;
    // The boom: a sine that drops from about 110 Hz to 42 Hz as the heavy door settles, with a
    // second harmonic so that small speakers still carry its weight.
    const double f = 42 + 68 * std::exp(-t / 0.045);
    phase += 2 * kPi * f / rate;
    const double boomEnv = Ramp(t, 0.003) * std::exp(-t / 0.15);
    const double boom = std::tanh(1.6 * (std::sin(phase) + 0.35 * std::sin(2 * phase))) * boomEnv;
    // Impact: a short burst of dull noise.
    const double hit = thump.Run(noise.Next()) * Ramp(t, 0.001) * std::exp(-t / 0.014);
    // The wooden panel knocks on a few low modes.
    const double wood =
        0.55 * Mode(t, 186, 0.055) + 0.35 * Mode(t, 327, 0.038) + 0.2 * Mode(t, 611, 0.022);
    // The metal frame and the latch: inharmonic rings, and a second clack as the latch catches.
    const double tl = t - 0.072;
    const double metal =
        0.05 * (Mode(t, 1183, 0.09) + Mode(t, 1871, 0.07) + Mode(t, 2953, 0.05)) * Ramp(t, 0.0005) +
        0.045 * (Mode(tl, 1422, 0.06) + Mode(tl, 2240, 0.045)) * Ramp(tl, 0.0005);
    const double clack = tl > 0 ? latch.Run(noise.Next()) * std::exp(-tl / 0.008) : 0;
    dry[i] = 1.0 * boom + 0.9 * hit + 0.5 * wood * Ramp(t, 0.001) + metal + 0.5 * clack;
  }
  // A few dull early reflections give the thud a stone corridor around it.
  const int taps[] = {509, 817, 1129, 1571};
  const double gains[] = {0.22, 0.16, 0.11, 0.07};
  for (std::size_t i = 0; i < out.size(); ++i) {
    double wet = 0;
    for (int k = 0; k < 4; ++k)
      if (i >= static_cast<std::size_t>(taps[k])) wet += gains[k] * dry[i - taps[k]];
    out[i] = dry[i] + room.Run(wet);
  }
  Finish(out, rate, 0.9, 0.06);
  return out;
}

std::vector<double> SynthSeikai() {
  const double rate = kSeikaiFormat.sampleRate;
  std::vector<double> out(FrameCount(kSeikaiFormat));
  const double ceiling = 4800;
  // A quick rising C major arpeggio that lands on a ringing high C, over a soft low C.
  const double notes[] = {1046.50, 1318.51, 1567.98, 2093.00};
  const double starts[] = {0.0, 0.075, 0.15, 0.225};
  const double decays[] = {0.16, 0.16, 0.2, 0.42};
  const double levels[] = {0.55, 0.6, 0.65, 1.0};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = i / rate;
    double v = 0;
    for (int n = 0; n < 4; ++n) {
      const double tn = t - starts[n];
      // A twin a few cents sharp makes the last note shimmer.
      v += levels[n] * Bell(tn, notes[n], decays[n], ceiling);
      if (n == 3) v += 0.45 * Bell(tn, notes[n] * 1.0025, decays[n], ceiling);
    }
    v += 0.35 * Bell(t - 0.225, 523.25, 0.35, ceiling);
    out[i] = v;
  }
  Finish(out, rate, 0.88, 0.2);
  return out;
}

std::vector<double> SynthHazure() {
  const double rate = kHazureFormat.sampleRate;
  std::vector<double> out(FrameCount(kHazureFormat));
  const double ceiling = 4500;
  // Two rough tones a semitone apart beat against each other: the classic quiz buzzer, sounded
  // short-long ("bu-buuu").
  struct Pulse {
    double start, end;
  };
  const Pulse pulses[] = {{0.0, 0.14}, {0.21, 0.93}};
  double p1 = 0, p2 = 0;
  Biquad soften = Biquad::LowPass(rate, 2800, 0.7);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = i / rate;
    double env = 0;
    double sag = 1;
    for (const Pulse& p : pulses) {
      if (t < p.start || t > p.end) continue;
      const double len = p.end - p.start;
      const double u = t - p.start;
      double e = Ramp(u, 0.006) * Ramp(p.end - t, 0.03);
      if (len > 0.3) {
        e *= 1 - 0.3 * (u / len);
        // The long note sags in pitch at its end, like a buzzer running down.
        if (u > 0.55 * len) sag = 1 - 0.06 * ((u - 0.55 * len) / (0.45 * len));
      }
      env = e;
    }
    p1 += 2 * kPi * 146.83 * sag / rate;
    p2 += 2 * kPi * 155.56 * sag / rate;
    double v = 0;
    // Band-limited squares: odd harmonics up to the ceiling.
    for (int k = 1; 146.83 * k < ceiling; k += 2) v += std::sin(k * p1) / k;
    for (int k = 1; 155.56 * k < ceiling; k += 2) v += 0.7 * std::sin(k * p2) / k;
    out[i] = soften.Run(v * env);
  }
  Finish(out, rate, 0.85, 0.04);
  return out;
}

std::vector<std::uint8_t> EncodeWave(const WaveFormat& format, const std::vector<double>& samples) {
  std::vector<std::uint8_t> w;
  auto u32 = [&w](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) w.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  auto u16 = [&w](std::uint32_t v) {
    w.push_back(static_cast<std::uint8_t>(v));
    w.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  // Byte by byte: gcc 12 at -O3 takes a range insert into the empty vector for an overflow.
  auto tag = [&w](const char* s) {
    for (int k = 0; k < 4; ++k) w.push_back(static_cast<std::uint8_t>(s[k]));
  };
  const std::uint32_t blockAlign = format.channels * format.bitsPerSample / 8;
  tag("RIFF");
  u32(static_cast<std::uint32_t>(36 + format.dataBytes));
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(format.channels);
  u32(format.sampleRate);
  u32(format.sampleRate * blockAlign);
  u16(blockAlign);
  u16(format.bitsPerSample);
  tag("data");
  u32(static_cast<std::uint32_t>(format.dataBytes));

  Noise dither(0xD17E5u);
  double level = 0;
  const double release = std::exp(-1.0 / (0.05 * format.sampleRate));
  for (double s : samples) {
    s = std::clamp(s, -1.0, 1.0);
    if (format.bitsPerSample == 16) {
      const long v = std::lround(s * 32767);
      u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    } else {
      // Triangular dither of one step hides the grain of 8 bits in the decaying tail; it fades
      // out with the signal so the silent end stays at exactly 128.
      level = std::max(std::fabs(s), level * release);
      const double amount = std::min(1.0, level * 64);
      const double d = 0.5 * (dither.Next() + dither.Next()) * amount;
      const long v = std::lround(128 + s * 126 + d);
      w.push_back(static_cast<std::uint8_t>(std::clamp(v, 0L, 255L)));
    }
  }
  return w;
}

std::vector<Effect> MakeEffects() {
  std::vector<Effect> out;
  out.push_back({"DOCK", kDockFormat, EncodeWave(kDockFormat, SynthDock())});
  out.push_back({"SEIKAI", kSeikaiFormat, EncodeWave(kSeikaiFormat, SynthSeikai())});
  out.push_back({"HAZURE", kHazureFormat, EncodeWave(kHazureFormat, SynthHazure())});
  return out;
}

}  // namespace effects
