#include "runtime/resampler.h"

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
constexpr int kFine = 256;  // samples per frame of the half kernel the stretched filter reads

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

struct Tables {
  // (kPhases + 1) rows of kTaps, each row on its own cache line(s): one row
  // is read for every output frame, at no predictable place.
  alignas(64) float rows[(kPhases + 1) * kTaps] = {};
  float half[kHalf * kFine + 2] = {};  // Kernel(m / kFine) for m = 0 .. kHalf * kFine, and a zero after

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
    for (int m = 0; m <= kHalf * kFine; ++m) half[static_cast<std::size_t>(m)] = static_cast<float>(Kernel(static_cast<double>(m) / kFine));
  }
};

const Tables& Get() {
  static const Tables tables;
  return tables;
}

}  // namespace

const float* Rows() { return Get().rows; }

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
