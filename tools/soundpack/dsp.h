#pragma once
// Building blocks of the sound-pack generator: a deterministic random source,
// filters, a resampler, a room reverb, and the finishing steps that every
// file goes through (loudness, peak limit, silence trim, loop join).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ringcall::soundpack {

using Samples = std::vector<float>;

inline constexpr double kPi = 3.14159265358979323846;

double DbToGain(double db);
double GainToDb(double gain);

// Deterministic: the same seed gives the same pack on every machine.
class Rng {
 public:
  explicit Rng(std::uint64_t seed);
  std::uint64_t Next();
  double Uniform();                    // [0, 1)
  double Range(double lo, double hi);  // [lo, hi)
  double Bipolar() { return Range(-1.0, 1.0); }
  int Int(int n);  // 0 .. n-1
  double Normal();

 private:
  std::uint64_t state_;
};

// FNV-1a, for seeds and stamps.
std::uint64_t Hash64(const void* data, std::size_t size, std::uint64_t seed = 1469598103934665603ull);

// A second-order section (RBJ cookbook), direct form I in double precision.
class Biquad {
 public:
  void LowPass(double rate, double hz, double q = 0.7071);
  void HighPass(double rate, double hz, double q = 0.7071);
  void BandPass(double rate, double hz, double q);  // 0 dB peak gain
  void Peak(double rate, double hz, double q, double db);
  float Process(float x);
  void Reset() { x1_ = x2_ = y1_ = y2_ = 0; }

 private:
  void Set(double b0, double b1, double b2, double a0, double a1, double a2);
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A one-pole low-pass, for smoothing and cheap tone shaping.
class OnePole {
 public:
  void Set(double rate, double hz);
  float Process(float x);

 private:
  double a_ = 1, y_ = 0;
};

// Band-limited sawtooth (polyBLEP); phase in cycles.
class Saw {
 public:
  float Next(double hz, double rate);
  void SetPhase(double p) { phase_ = p; }

 private:
  double phase_ = 0;
};

// Resamples by a windowed-sinc interpolator; the output has
// round(size * to / from) samples.
Samples Resample(const Samples& in, double from_rate, double to_rate);

struct RoomSpec {
  double size = 0.5;     // 0 small room .. 1 arena
  double damping = 0.5;  // high-frequency loss in the tail
  double wet = 0.2;      // level of the reverberated signal
  double predelay_ms = 10;
};
// Adds a mono room reverb and a tail long enough for it to die away.
void AddRoom(Samples& x, int rate, const RoomSpec& room);

// Loudness of the active part of a sound: the power mean of its 20 ms blocks
// that lie within 20 dB of the loudest block, in dBFS. Silence gives -120.
double ActiveLoudnessDb(const Samples& x, int rate);
double PeakDb(const Samples& x);

// Scales to `target_db` active loudness, then limits peaks to `ceiling_db`
// with a short look-ahead, so that loud transients do not lower the level.
void Normalize(Samples& x, int rate, double target_db, double ceiling_db);
void Limit(Samples& x, int rate, double ceiling_db);

// Cuts leading and trailing parts quieter than `threshold_db` below the peak,
// keeping `pad_ms` before the first and after the last loud sample, and fades
// the new ends in and out over a few milliseconds.
void TrimSilence(Samples& x, int rate, double threshold_db, double pad_ms);
void FadeIn(Samples& x, int rate, double ms);
void FadeOut(Samples& x, int rate, double ms);
// Shortens to at most `ms` with a fade at the cut.
void CutTo(Samples& x, int rate, double ms);

// Turns `x` (longer than `period`) into a loop of exactly `period` samples
// whose end runs into its start without a step: the part past `period` is
// cross-faded over the start with equal-power curves.
void MakeLoop(Samples& x, std::size_t period);

// Mixes `src` into `dst` at `offset` (growing `dst` as needed), times `gain`.
void MixInto(Samples& dst, const Samples& src, std::size_t offset, double gain = 1.0);
// Mixes with wrap-around: what runs past the end continues at the start.
void MixCircular(Samples& dst, const Samples& src, std::size_t offset, double gain = 1.0);

std::size_t MsToSamples(double ms, int rate);

}  // namespace ringcall::soundpack
