/*
 * Makes and finishes sound clips held as buffers of float samples. The random generator, the
 * filters and the sawtooth carry state from one call to the next, so each signal needs its own
 * object, called once per sample in order. The remaining routines work on whole buffers, mostly in
 * place, and several change the length: a room adds a tail, mixing can extend, trimming, cutting
 * and looping shorten. Levelling measures the loudness of the active parts, applies a gain and
 * then limits the peaks, repeating because limiting lowers the loudness again.
 */
#include "tools/soundpack/dsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

namespace ringcall::soundpack {

double DbToGain(double db) { return std::pow(10.0, db / 20.0); }
// The floor keeps silence finite: a gain of 1e-12 is -240 dB, and zero gives the same instead of
// minus infinity.
double GainToDb(double gain) { return gain > 1e-12 ? 20.0 * std::log10(gain) : -240.0; }

// Rounds to the nearest sample: 2.5 ms at 44100 Hz is 110.25, so 110. Negative times give 0 before
// the cast to an unsigned type.
std::size_t MsToSamples(double ms, int rate) {
  return ms <= 0 ? 0 : static_cast<std::size_t>(std::llround(ms * rate / 1000.0));
}

// ---------------------------------------------------------------- random

Rng::Rng(std::uint64_t seed) : state_(seed ^ 0x9e3779b97f4a7c15ull) {
  // These discarded draws are part of the sequence: changing their number shifts every later value
  // of every seed.
  for (int i = 0; i < 4; ++i) Next();
}

std::uint64_t Rng::Next() {
  // splitmix64: small, fast and the same everywhere.
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// The top 53 bits, as many as a double holds exactly, are scaled by 2 to the power -53. The result
// can be 0 but never 1, which keeps Int below n.
double Rng::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
double Rng::Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
// For n of 1 or less nothing is drawn, so the sequence does not advance.
int Rng::Int(int n) { return n <= 1 ? 0 : static_cast<int>(Uniform() * n); }

// Box-Muller transform, using the cosine half only, so each call takes two draws. The lower bound
// on u1 keeps the logarithm finite.
double Rng::Normal() {
  double u1 = Uniform();
  if (u1 < 1e-300) u1 = 1e-300;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * Uniform());
}

// FNV-1a steps with the start value given by the caller: passing an earlier result as seed
// continues that hash over more data, and zero bytes return the seed unchanged.
std::uint64_t Hash64(const void* data, std::size_t size, std::uint64_t seed) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint64_t h = seed;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// ---------------------------------------------------------------- filters

void Biquad::Set(double b0, double b1, double b2, double a0, double a1, double a2) {
  // Dividing by a0 here lets Process leave it out. The signal history is not touched, so a filter
  // can be retuned while it runs.
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

namespace {
// Staying below half the sample rate keeps the sine in the designs positive, and with a positive q
// alpha too, which the filters need to be stable. At 44100 Hz the upper bound is 19845 Hz.
double ClampHz(double rate, double hz) { return std::clamp(hz, 10.0, rate * 0.45); }
}  // namespace

void Biquad::LowPass(double rate, double hz, double q) {
  const double w = 2 * kPi * ClampHz(rate, hz) / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
  Set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::HighPass(double rate, double hz, double q) {
  const double w = 2 * kPi * ClampHz(rate, hz) / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
  Set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::BandPass(double rate, double hz, double q) {
  const double w = 2 * kPi * ClampHz(rate, hz) / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
  // In this form the gain at the centre frequency is 1 whatever q is; q sets only the width.
  Set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::Peak(double rate, double hz, double q, double db) {
  // Half the decibels, because the gain at the centre is a squared: for 6 dB a is about 1.41 and
  // the peak about 2. At 0 dB both halves of the filter are equal and the signal passes unchanged.
  const double a = std::pow(10.0, db / 40.0);
  const double w = 2 * kPi * ClampHz(rate, hz) / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
  Set(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

float Biquad::Process(float x) {
  const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  // Flushing tiny values to zero stops a decaying tail from feeding back ever smaller numbers down
  // to denormals, which are slow on many processors.
  y1_ = std::abs(y) < 1e-30 ? 0.0 : y;
  return static_cast<float>(y);
}

void OnePole::Set(double rate, double hz) { a_ = 1.0 - std::exp(-2.0 * kPi * hz / rate); }
float OnePole::Process(float x) {
  y_ += a_ * (x - y_);
  return static_cast<float>(y_);
}

float Saw::Next(double hz, double rate) {
  // The step in cycles per sample. The upper bound keeps the two corrected zones from overlapping
  // and makes one subtraction enough to wrap the phase; the lower one avoids dividing by zero.
  const double dt = std::clamp(hz / rate, 1e-6, 0.5);
  double v = 2.0 * phase_ - 1.0;
  // polyBLEP around the wrap removes most of the aliasing.
  if (phase_ < dt) {
    const double t = phase_ / dt;
    v -= t + t - t * t - 1.0;
  } else if (phase_ > 1.0 - dt) {
    const double t = (phase_ - 1.0) / dt;
    v -= t * t + t + t + 1.0;
  }
  phase_ += dt;
  if (phase_ >= 1.0) phase_ -= 1.0;
  return static_cast<float>(v);
}

// ---------------------------------------------------------------- resampling

Samples Resample(const Samples& in, double from_rate, double to_rate) {
  if (in.empty() || from_rate == to_rate) return in;
  const double ratio = to_rate / from_rate;
  const auto out_size = static_cast<std::size_t>(std::llround(static_cast<double>(in.size()) * ratio));
  Samples out(out_size);
  // When the rate falls, the cutoff follows the output: from 48000 to 24000 Hz it is 0.475, which
  // removes what would alias. The 5 percent margin leaves room for the filter's slope.
  const double cutoff = std::min(1.0, ratio) * 0.95;  // of the input's Nyquist
  constexpr int kTaps = 24;                           // each side
  const double step = 1.0 / ratio;
  for (std::size_t n = 0; n < out_size; ++n) {
    const double pos = static_cast<double>(n) * step;
    const auto centre = static_cast<long>(std::floor(pos));
    // A lower cutoff stretches the kernel: at 0.475 it reaches about 50 input samples to each
    // side, at 0.95 about 25.
    const double span = kTaps / cutoff;
    const long lo = centre - static_cast<long>(span), hi = centre + static_cast<long>(span) + 1;
    double acc = 0, norm = 0;
    for (long k = lo; k <= hi; ++k) {
      const double t = (static_cast<double>(k) - pos) * cutoff;
      if (std::abs(t) >= kTaps) continue;
      const double sinc = t == 0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
      const double window = 0.5 + 0.5 * std::cos(kPi * t / kTaps);
      const double w = sinc * window;
      // Counted before the bounds check, so positions outside the input act as silence at the
      // edges. Dividing by norm keeps a constant level at its own value elsewhere.
      norm += w;
      if (k >= 0 && k < static_cast<long>(in.size())) acc += w * in[static_cast<std::size_t>(k)];
    }
    out[n] = static_cast<float>(norm != 0 ? acc / norm : 0.0);
  }
  return out;
}

// ---------------------------------------------------------------- reverb

namespace {

// A ring buffer: Read returns what was written n writes ago, so each sample must call Read before
// Write, which overwrites that slot and moves on.
class Delay {
 public:
  explicit Delay(std::size_t n) : buf_(std::max<std::size_t>(n, 1), 0.0f) {}
  float Read() const { return buf_[pos_]; }
  void Write(float v) {
    buf_[pos_] = v;
    if (++pos_ == buf_.size()) pos_ = 0;
  }

 private:
  std::vector<float> buf_;
  std::size_t pos_ = 0;
};

}  // namespace

void AddRoom(Samples& x, int rate, const RoomSpec& room) {
  // Schroeder-Moorer: parallel damped combs into series all-passes.
  static constexpr std::array<int, 8> kCombs{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static constexpr std::array<int, 4> kAllpasses{556, 441, 341, 225};
  // The comb lengths are tuned for 44100 Hz, so they follow the rate. A size of 0.5 leaves them as
  // listed, larger rooms lengthen them.
  const double scale = rate / 44100.0 * (0.6 + 0.8 * room.size);
  // Must stay below 1, or the combs would never decay and the tail computation would divide by
  // zero or turn negative. Sizes 0 to 1 give 0.70 to 0.97.
  const double feedback = 0.70 + 0.27 * room.size;
  const double damp = std::clamp(room.damping, 0.0, 0.95);

  std::vector<Delay> combs;
  combs.reserve(kCombs.size());
  std::vector<double> comb_lp(kCombs.size(), 0.0);
  for (int c : kCombs) combs.emplace_back(static_cast<std::size_t>(c * scale));
  std::vector<Delay> allpasses;
  allpasses.reserve(kAllpasses.size());
  for (int a : kAllpasses) allpasses.emplace_back(static_cast<std::size_t>(a * rate / 44100.0));
  Delay predelay(MsToSamples(room.predelay_ms, rate) + 1);

  // The tail: long enough for the combs to fall by about 60 dB.
  const double longest = kCombs.back() * scale / rate;
  // One pass through a comb loses -20 log10(feedback) dB, so 60 dB takes 3 / -log10(feedback)
  // passes. At size 0.5 feedback is 0.835, about 38 passes of 37 ms, or 1.4 s.
  const double tail_s = std::min(4.0, longest * 3.0 / -std::log10(feedback));
  const std::size_t dry_size = x.size();
  x.resize(dry_size + static_cast<std::size_t>(tail_s * rate), 0.0f);

  for (std::size_t i = 0; i < x.size(); ++i) {
    const float dry = i < dry_size ? x[i] : 0.0f;
    const float in = predelay.Read() * 0.015f;
    predelay.Write(dry);
    double sum = 0;
    for (std::size_t c = 0; c < combs.size(); ++c) {
      const float out = combs[c].Read();
      // A low-pass inside the loop: every pass dulls the echo further, so high frequencies die
      // away sooner.
      comb_lp[c] = out * (1 - damp) + comb_lp[c] * damp;
      combs[c].Write(static_cast<float>(in + comb_lp[c] * feedback));
      sum += out;
    }
    auto v = static_cast<float>(sum);
    for (Delay& ap : allpasses) {
      const float buffered = ap.Read();
      const float out = -v + buffered;
      ap.Write(v + buffered * 0.5f);
      v = out;
    }
    x[i] = dry + static_cast<float>(room.wet) * v * 3.0f;
  }
}

// ---------------------------------------------------------------- levels

double ActiveLoudnessDb(const Samples& x, int rate) {
  const std::size_t block = std::max<std::size_t>(MsToSamples(20, rate), 1);
  std::vector<double> powers;
  for (std::size_t start = 0; start < x.size(); start += block) {
    const std::size_t end = std::min(x.size(), start + block);
    double sum = 0;
    for (std::size_t i = start; i < end; ++i) sum += static_cast<double>(x[i]) * x[i];
    powers.push_back(sum / static_cast<double>(end - start));
  }
  // -120 marks an empty or silent clip; Normalize relies on it to leave such a clip alone.
  if (powers.empty()) return -120;
  const double loudest = *std::max_element(powers.begin(), powers.end());
  if (loudest < 1e-12) return -120;
  double sum = 0;
  int count = 0;
  for (double p : powers) {
    // Leaving out the quiet blocks keeps pauses and long tails from lowering the result, so a clip
    // followed by silence measures like the clip alone.
    if (p >= loudest * 0.01) {  // within 20 dB of the loudest block
      sum += p;
      ++count;
    }
  }
  return 10.0 * std::log10(sum / count);
}

double PeakDb(const Samples& x) {
  float peak = 0;
  for (float v : x) peak = std::max(peak, std::abs(v));
  return GainToDb(peak);
}

void Limit(Samples& x, int rate, double ceiling_db) {
  if (x.empty()) return;
  const double ceiling = DbToGain(ceiling_db);
  const std::size_t n = x.size();
  const std::size_t half = std::max<std::size_t>(MsToSamples(2.5, rate), 1);
  std::vector<double> need(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = std::abs(x[i]);
    // The gain this sample needs by itself: with a ceiling of 0.5, a peak of 2.0 needs 0.25.
    need[i] = a > ceiling ? ceiling / a : 1.0;
  }
  // Minimum over a centred window (monotonic deque), then a moving average
  // over the same window: the gain is at or below what every peak needs.
  std::vector<double> low(n);
  std::deque<std::size_t> window;
  std::size_t next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t hi = std::min(n - 1, i + half);
    while (next <= hi) {
      while (!window.empty() && need[window.back()] >= need[next]) window.pop_back();
      // The indices in the deque have rising needs, so the front is the minimum of the window, and
      // each index enters and leaves only once.
      window.push_back(next++);
    }
    while (window.front() + half < i) window.pop_front();
    low[i] = need[window.front()];
  }
  std::vector<double> gain(n);
  double sum = 0;
  std::size_t count = 0;
  // Runs half a window past the end so that the last samples get their gain too. The average is
  // centred on i - half, and count shrinks at both ends where the window hangs over.
  for (std::size_t i = 0; i < n + half; ++i) {
    if (i < n) {
      sum += low[i];
      ++count;
    }
    if (i >= 2 * half + 1) {
      sum -= low[i - 2 * half - 1];
      --count;
    }
    if (i >= half && i - half < n) gain[i - half] = std::min(sum / static_cast<double>(count), low[i - half]);
  }
  // Slow release so the gain does not flutter between peaks.
  const double release = std::exp(-1.0 / (0.05 * rate));
  double g = 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    // The gain drops at once but recovers with a 50 ms time constant, and never rises above
    // gain[i]. The clamp below catches what rounding leaves over.
    g = std::min(gain[i], 1.0 - (1.0 - g) * release);
    x[i] = static_cast<float>(std::clamp(x[i] * g, -ceiling, ceiling));
  }
}

void Normalize(Samples& x, int rate, double target_db, double ceiling_db) {
  for (int round = 0; round < 3; ++round) {
    const double now = ActiveLoudnessDb(x, rate);
    if (now <= -119) return;
    const double gain = DbToGain(target_db - now);
    // Tested from the second round on, so that a clip already at its target still passes through
    // Limit once. After three rounds the clip may remain below the target, since the ceiling takes
    // precedence.
    if (round > 0 && std::abs(target_db - now) < 0.1) break;
    for (float& v : x) v = static_cast<float>(v * gain);
    Limit(x, rate, ceiling_db);
  }
}

void FadeIn(Samples& x, int rate, double ms) {
  const std::size_t n = std::min(x.size(), MsToSamples(ms, rate));
  // The first sample becomes exactly 0 and the ramp stops one step short of 1, where the untouched
  // samples follow.
  for (std::size_t i = 0; i < n; ++i) x[i] *= static_cast<float>(static_cast<double>(i) / static_cast<double>(n));
}

void FadeOut(Samples& x, int rate, double ms) {
  const std::size_t n = std::min(x.size(), MsToSamples(ms, rate));
  for (std::size_t i = 0; i < n; ++i) {
    x[x.size() - 1 - i] *= static_cast<float>(static_cast<double>(i) / static_cast<double>(n));
  }
}

void TrimSilence(Samples& x, int rate, double threshold_db, double pad_ms) {
  if (x.empty()) return;
  float peak = 0;
  for (float v : x) peak = std::max(peak, std::abs(v));
  if (peak == 0) return;
  // Relative to the clip's own peak: -60 dB means a thousandth of it, so quiet and loud clips are
  // trimmed alike.
  const auto threshold = static_cast<float>(peak * DbToGain(threshold_db));
  std::size_t first = 0, last = x.size() - 1;
  while (first < x.size() && std::abs(x[first]) < threshold) ++first;
  while (last > first && std::abs(x[last]) < threshold) --last;
  const std::size_t pad = MsToSamples(pad_ms, rate);
  // Compared before subtracting, because an unsigned difference below zero would wrap round.
  const std::size_t begin = first > pad ? first - pad : 0;
  const std::size_t end = std::min(x.size(), last + 1 + pad);
  x = Samples(x.begin() + static_cast<std::ptrdiff_t>(begin), x.begin() + static_cast<std::ptrdiff_t>(end));
  // The fade-in is at most 3 ms to spare the attack, while the fade-out is at least 5 ms even
  // without padding.
  FadeIn(x, rate, std::min(pad_ms, 3.0));
  FadeOut(x, rate, std::max(pad_ms, 5.0));
}

void CutTo(Samples& x, int rate, double ms) {
  // Rounded down: a clip held `ms` must not outlast the hold by a sample.
  const auto n = static_cast<std::size_t>(std::floor(std::max(ms, 0.0) * rate / 1000.0));
  // A clip that already fits keeps its own ending, without a fade.
  if (x.size() <= n) return;
  x.resize(n);
  FadeOut(x, rate, 30);
}

void MakeLoop(Samples& x, std::size_t period) {
  if (x.size() <= period) return;
  // The samples beyond the period are the material for the cross-fade: 1200 samples with a period
  // of 1000 blend the first 200 with the last 200.
  const std::size_t fade = x.size() - period;
  // The sample after the loop's last one is x[period]; so the start of the
  // loop begins as that continuation and cross-fades into the original start.
  for (std::size_t i = 0; i < fade; ++i) {
    const double t = (static_cast<double>(i) + 0.5) / static_cast<double>(fade);
    // The squares of the two weights add up to 1, which keeps the power steady when the two
    // stretches are unrelated, as in noise.
    const double in = std::sin(0.5 * kPi * t), out = std::cos(0.5 * kPi * t);
    x[i] = static_cast<float>(x[i] * in + x[period + i] * out);
  }
  x.resize(period);
}

void MixInto(Samples& dst, const Samples& src, std::size_t offset, double gain) {
  if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0f);
  for (std::size_t i = 0; i < src.size(); ++i) dst[offset + i] += static_cast<float>(src[i] * gain);
}

// What runs past the end goes on at the start, so a tail crosses the loop's seam: 300 samples at
// offset 900 of 1000 put 100 at the end and 200 at the start. The length of dst never changes.
void MixCircular(Samples& dst, const Samples& src, std::size_t offset, double gain) {
  if (dst.empty()) return;
  for (std::size_t i = 0; i < src.size(); ++i) dst[(offset + i) % dst.size()] += static_cast<float>(src[i] * gain);
}

}  // namespace ringcall::soundpack
