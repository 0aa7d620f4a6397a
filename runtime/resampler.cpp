#include "runtime/resampler.h"

#include <cmath>
#include <vector>

namespace ringcall::resampler {

namespace {

// The Kaiser window's shape: about 75 dB of stop band for 24 taps, with the
// transition from 0.4 to 0.6 times the source rate, centred on its Nyquist frequency.
constexpr double kBeta = 7.3;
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

// The windowed sinc `t` frames from its centre.
double Kernel(double t) {
  if (t == 0) return 1;
  const double x = t / kHalf;
  if (x <= -1 || x >= 1) return 0;
  const double pt = M_PI * t;
  return std::sin(pt) / pt * BesselI0(kBeta * std::sqrt(1 - x * x)) / BesselI0(kBeta);
}

struct Tables {
  std::vector<float> rows;  // (kPhases + 1) rows of kTaps
  std::vector<float> half;  // Kernel(m / kFine) for m = 0 .. kHalf * kFine, and a zero after

  Tables() : rows(static_cast<std::size_t>(kPhases + 1) * kTaps), half(static_cast<std::size_t>(kHalf * kFine + 2)) {
    for (int p = 0; p <= kPhases; ++p) {
      float* row = &rows[static_cast<std::size_t>(p) * kTaps];
      if (p == 0 || p == kPhases) {
        // A whole position: that frame exactly, and nothing of its neighbours.
        row[p == 0 ? kHalf - 1 : kHalf] = 1.0f;
        continue;
      }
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

const float* Rows() { return Get().rows.data(); }

const float* Taps(std::uint64_t pos) { return Taps(Rows(), pos); }

float StretchedTap(double t, double stretch) {
  const double u = std::fabs(t) / stretch * kFine;
  if (u >= kHalf * kFine) return 0.0f;
  const auto m = static_cast<std::size_t>(u);
  const double w = u - static_cast<double>(m);
  const std::vector<float>& half = Get().half;
  return static_cast<float>((half[m] + (half[m + 1] - half[m]) * w) / stretch);
}

void Prepare() { Get(); }

}  // namespace ringcall::resampler
