/*
 * Measures how far one sound's spectrum lies from another's of the same length. Both signals go
 * through the same windowing, FFT and band summing, so that a given row and column of the two
 * tables describe the same moment and pitch range. The reference table alone sets the floors; a
 * second pass then turns each pair of powers into a decibel difference and gathers the totals.
 */
#include "tools/soundpack/fidelity.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

#include "tools/soundpack/dsp.h"

namespace ringcall::soundpack {

namespace {

constexpr std::size_t kFrame = 1024;
constexpr std::size_t kHop = kFrame / 2;
constexpr double kFloorDb = 60;       // under the sound's loudest band
constexpr double kFrameFloorDb = 30;  // under the frame's loudest band
constexpr double kLowestBandHz = 50;

// In-place radix-2 FFT of a power-of-two length.
void Fft(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  // Puts the values in bit-reversed order: j is i with its bits mirrored, counted up by a carry
  // that runs from the top bit down. For n = 8, i = 1, 2, 3 give j = 4, 2, 6, and i < j swaps each
  // pair just once.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * kPi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> a = x[i + k];
        const std::complex<double> b = x[i + k + len / 2] * w;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
        w *= step;
      }
    }
  }
}

// Band powers of every frame: frames x bands, row by row.
std::vector<std::vector<double>> BandPowers(const std::vector<float>& x, int rate) {
  // Third-octave band edges, bins [edges[b], edges[b+1]).
  std::vector<std::size_t> edges;
  for (double centre = kLowestBandHz; centre * std::pow(2.0, 1.0 / 6) < rate / 2.0; centre *= std::pow(2.0, 1.0 / 3)) {
    // Low edges can round to the same bin, and a repeat is dropped so that no band is empty: at
    // 22,050 Hz the first three give bins 2, 3 and 3. Raising bin 0 to 1 keeps the constant offset
    // out.
    const std::size_t bin = static_cast<std::size_t>(std::lround(centre / std::pow(2.0, 1.0 / 6) * kFrame / rate));
    if (edges.empty() || bin > edges.back()) edges.push_back(std::max<std::size_t>(bin, 1));
  }
  edges.push_back(kFrame / 2 + 1);
  std::vector<double> window(kFrame);
  for (std::size_t i = 0; i < kFrame; ++i) window[i] = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / kFrame);
  std::vector<std::vector<double>> frames;
  std::vector<std::complex<double>> buf(kFrame);
  for (std::size_t start = 0; start < x.size(); start += kHop) {
    // The modulo wraps to the start, so a sound shorter than a frame repeats within it.
    for (std::size_t i = 0; i < kFrame; ++i) buf[i] = x[(start + i) % x.size()] * window[i];
    Fft(buf);
    std::vector<double> bands(edges.size() - 1, 0.0);
    for (std::size_t b = 0; b + 1 < edges.size(); ++b) {
      for (std::size_t k = edges[b]; k < edges[b + 1]; ++k) bands[b] += std::norm(buf[k]);
    }
    frames.push_back(std::move(bands));
  }
  return frames;
}

}  // namespace

SpectralDistance LogSpectralDistance(const std::vector<float>& reference, const std::vector<float>& decoded, int rate) {
  if (reference.size() != decoded.size()) throw std::runtime_error("the decoded sound has another length");
  SpectralDistance d;
  if (reference.empty()) return d;
  const auto ref = BandPowers(reference, rate);
  const auto dec = BandPowers(decoded, rate);
  double loudest = 0;
  for (const auto& frame : ref) loudest = std::max(loudest, *std::max_element(frame.begin(), frame.end()));
  // With a silent reference the floor would be zero, and the ratio below could divide by zero.
  if (loudest <= 0) return d;
  const double sound_floor = loudest * std::pow(10.0, -kFloorDb / 10);
  double sum = 0;
  for (std::size_t f = 0; f < ref.size(); ++f) {
    const double frame_loudest = *std::max_element(ref[f].begin(), ref[f].end());
    const double floor = std::max(sound_floor, frame_loudest * std::pow(10.0, -kFrameFloorDb / 10));
    for (std::size_t b = 0; b < ref[f].size(); ++b) {
      if (ref[f][b] <= floor && dec[f][b] <= floor) continue;
      // Raising both powers to the floor limits what a lost band can cost: a reference at four
      // times the floor against a decoded zero gives about -6 dB, not minus infinity.
      const double diff = 10 * std::log10(std::max(dec[f][b], floor) / std::max(ref[f][b], floor));
      sum += diff * diff;
      d.worst_db = std::max(d.worst_db, std::fabs(diff));
      ++d.cells;
    }
  }
  d.rms_db = d.cells > 0 ? std::sqrt(sum / d.cells) : 0;
  return d;
}

}  // namespace ringcall::soundpack
