#include "runtime/audio/resampler.h"

#include <cmath>
#include <numbers>

namespace ringcall::resampler {

namespace {

// The cutoff (in source rates: 0.5 is the source's Nyquist frequency) and the
// Kaiser window's shape, chosen for 16 taps: less than 0.4 dB down at 0.4
// times the source rate, more than 64 dB down from 0.6 times it on, where
// the images of that frequency lie.
constexpr double kCutoff = 0.478;
constexpr double kBeta = 6.1;
constexpr int kFine = 256;
// The short filter on the doubled copy, in doubled frames: flat within 0.03 dB
// to 0.2 of the doubled rate, more than 75 dB down from 0.8 of it on, where the
// images of those frequencies lie.
constexpr double kShortCutoff = 0.45;
constexpr double kShortBeta = 7;
// The half-band filter that makes the doubled copy: more than 90 dB down from
// 0.6 times the source rate on.
constexpr double kDoublingBeta = 9;  // samples per frame of the half kernel the stretched filter reads

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// The windowed sinc `t` frames from its centre; its area is 1.
double Kernel(double t) {
  const double x = t / kHalf;
  if (x <= -1 || x >= 1) return 0;
  const double pt = 2 * std::numbers::pi * kCutoff * t;
  const double sinc = t == 0 ? 1 : std::sin(pt) / pt;
  return 2 * kCutoff * sinc * BesselI0(kBeta * std::sqrt(1 - x * x)) / BesselI0(kBeta);
}

double ShortKernel(double t) {
  const double x = t / kShortHalf;
  if (x <= -1 || x >= 1) return 0;
  const double pt = 2 * std::numbers::pi * kShortCutoff * t;
  const double sinc = t == 0 ? 1 : std::sin(pt) / pt;
  return 2 * kShortCutoff * sinc * BesselI0(kShortBeta * std::sqrt(1 - x * x)) / BesselI0(kShortBeta);
}

struct Tables {
  // (kPhases + 1) rows of kTaps, each row on its own cache line(s): one row
  // is read for every output frame, at no predictable place.
  alignas(64) float rows[(kPhases + 1) * kTaps] = {};
  float half[kHalf * kFine + 2] = {};  // Kernel(m / kFine) for m = 0 .. kHalf * kFine, and a zero after
  alignas(64) float short_rows[(kPhases + 1) * kShortTaps] = {};
  // The weights of the frames k and k + 1 away (k = 0 .. kDoublingReach - 1)
  // on either side of a point halfway between two frames.
  double doubling[kDoublingReach] = {};

  Tables() {
    for (int p = 0; p <= kPhases; ++p) {
      float* row = &rows[static_cast<std::size_t>(p) * kTaps];
      double taps[kTaps], sum = 0;
      for (int k = 0; k < kTaps; ++k) {
        taps[k] = Kernel(k - kHalf + 1 - static_cast<double>(p) / kPhases);
        sum += taps[k];
      }
      // Every row passes a constant unchanged: no ripple from one position to the next.
      for (int k = 0; k < kTaps; ++k) row[k] = static_cast<float>(taps[k] / sum);
    }
    for (int p = 0; p <= kPhases; ++p) {
      float* row = &short_rows[static_cast<std::size_t>(p) * kShortTaps];
      double taps[kShortTaps], sum = 0;
      for (int k = 0; k < kShortTaps; ++k) {
        taps[k] = ShortKernel(k - kShortHalf + 1 - static_cast<double>(p) / kPhases);
        sum += taps[k];
      }
      for (int k = 0; k < kShortTaps; ++k) row[k] = static_cast<float>(taps[k] / sum);
    }
    double sum = 0;
    for (int k = 0; k < kDoublingReach; ++k) {
      const double t = k + 0.5, x = t / kDoublingReach;
      const double pt = std::numbers::pi * t;
      doubling[k] = std::sin(pt) / pt * BesselI0(kDoublingBeta * std::sqrt(1 - x * x)) / BesselI0(kDoublingBeta);
      sum += 2 * doubling[k];
    }
    for (double& w : doubling) w /= sum;  // a constant stays unchanged halfway too
    for (int m = 0; m <= kHalf * kFine; ++m)
      half[static_cast<std::size_t>(m)] = static_cast<float>(Kernel(static_cast<double>(m) / kFine));
  }
};

const Tables& Get() {
  static const Tables tables;
  return tables;
}

}  // namespace

const float* Rows() { return Get().rows; }

const float* ShortRows() { return Get().short_rows; }

void AddDoubled(SoundData& sound) {
  const double* w = Get().doubling;
  const int ch = sound.channels;
  const std::int64_t n = sound.frames;
  const float* x = sound.samples.data();
  sound.doubled.assign(static_cast<std::size_t>(2 * n * ch), 0.0f);
  float* y = sound.doubled.data();
  // Frames beyond the ends are silence here; the mixer reads frames near the ends through the long filter.
  const auto at = [&](std::int64_t i, int c) { return i >= 0 && i < n ? x[i * ch + c] : 0.0f; };
  for (std::int64_t i = 0; i < n; ++i) {
    const bool inside = i >= kDoublingReach - 1 && i + kDoublingReach < n;
    for (int c = 0; c < ch; ++c) {
      double sum = 0;
      if (inside) {
        for (int k = 0; k < kDoublingReach; ++k) sum += w[k] * (x[(i - k) * ch + c] + x[(i + 1 + k) * ch + c]);
      } else {
        for (int k = 0; k < kDoublingReach; ++k) sum += w[k] * (at(i - k, c) + at(i + 1 + k, c));
      }
      y[2 * i * ch + c] = x[i * ch + c];
      y[(2 * i + 1) * ch + c] = static_cast<float>(sum);
    }
  }
}

const float* Taps(std::uint64_t pos) { return Taps(Rows(), pos); }

float StretchedTap(double t, double stretch) {
  const double u = std::fabs(t) / stretch * kFine;
  if (u >= kHalf * kFine) return 0.0f;
  const auto m = static_cast<std::size_t>(u);
  const double w = u - static_cast<double>(m);
  const float* half = Get().half;
  return static_cast<float>((half[m] + (half[m + 1] - half[m]) * w) / stretch);
}

void StretchedTaps(double fraction, double stretch, int reach, float* weights) {
  const float* half = Get().half;
  const double scale = kFine / stretch;
  const auto gain = static_cast<float>(1 / stretch);
  for (int n = 0; n < 2 * reach; ++n) {
    const double u = std::fabs(static_cast<double>(n - reach + 1) - fraction) * scale;
    const auto m = static_cast<int>(u);
    const auto w = static_cast<float>(u - m);
    weights[n] = m < kHalf * kFine ? (half[m] + (half[m + 1] - half[m]) * w) * gain : 0.0f;
  }
}

void Prepare() { Get(); }

}  // namespace ringcall::resampler
