/*
 * Renders the recipes' building blocks one sample at a time: a gliding sine, filtered noise and a
 * formant voice, each multiplied by an envelope and faded out at its end. Envelopes and curves
 * take time in seconds, while lengths come in milliseconds and pass through Synth::Len. The noise
 * and the voice draw from the one generator in Synth, so adding or reordering draws changes what
 * later draws give.
 */
#include "tools/soundpack/synth_parts.h"

#include <algorithm>
#include <cmath>

namespace ringcall::soundpack {

// With attack 0 the rise is skipped, so nothing is divided by it. For attack 0.002 and tau 0.1, t
// = 0.001 gives 0.5 and t = 0.102 gives about 0.37.
double AttackDecay(double t, double attack, double tau) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

double Hump(double t, double length) {
  if (t <= 0 || t >= length) return 0;
  return 0.5 - 0.5 * std::cos(2 * kPi * t / length);
}

// Needs at least one point, in order of time; outside their range the first or last value holds.
// With (0, 100) and (0.1, 200), t = 0.025 gives 125.
Curve Points(std::vector<std::pair<double, double>> points) {
  return [points = std::move(points)](double t) {
    if (t <= points.front().first) return points.front().second;
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (t <= points[i].first) {
        const auto& [t0, v0] = points[i - 1];
        const auto& [t1, v1] = points[i];
        return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
      }
    }
    return points.back().second;
  };
}

double Noise(Synth& s) { return s.rng().Bipolar(); }

void Gain(Samples& x, double gain) {
  for (float& v : x) v = static_cast<float>(v * gain);
}

Samples Thump(Synth& s, double len_ms, double f0, double f1, double glide_ms, double decay_ms) {
  Samples out(s.Len(len_ms));
  double phase = 0;
  const double glide = std::max(glide_ms, 1.0) / 1000.0, tau = decay_ms / 1000.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / s.rate();
    const double f = t < glide ? f0 * std::pow(f1 / f0, t / glide) : f1;
    // Summing the phase in cycles keeps the wave continuous while the pitch moves. Gliding from
    // 160 to 40 Hz over 100 ms, f is 80 Hz at 50 ms.
    phase += f / s.rate();
    const double env = AttackDecay(t, 0.002, tau);
    out[i] = static_cast<float>(std::sin(2 * kPi * phase) * env);
  }
  FadeOut(out, s.rate(), 5);  // whatever is left of the decay ends without a click
  return out;
}

Samples SweptNoise(Synth& s, double len_ms, const Curve& centre, double q, const Curve& env) {
  Samples out(s.Len(len_ms));
  Biquad a, b;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / s.rate();
    // The filters follow the curve in steps of 16 samples; i = 0 sets them before the first sample
    // goes through.
    if (i % 16 == 0) {
      a.BandPass(s.rate(), centre(t), q);
      b.BandPass(s.rate(), centre(t), q);
    }
    out[i] = static_cast<float>(b.Process(a.Process(static_cast<float>(Noise(s)))) * env(t) * 2.0);
  }
  FadeOut(out, s.rate(), 3);
  return out;
}

Samples BandNoise(Synth& s, double len_ms, double low_hz, double high_hz, const Curve& env) {
  Samples out(s.Len(len_ms));
  Biquad hp, lp;
  hp.HighPass(s.rate(), low_hz);
  lp.LowPass(s.rate(), high_hz);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / s.rate();
    out[i] = static_cast<float>(lp.Process(hp.Process(static_cast<float>(Noise(s)))) * env(t));
  }
  FadeOut(out, s.rate(), 3);
  return out;
}

Formants Vowel(char v, double scale) {
  Formants f{};
  switch (v) {
    case 'a': f = {{730, 1090, 2440}, {90, 110, 160}, {1.0, 0.50, 0.25}}; break;
    case 'o': f = {{570, 840, 2410}, {80, 100, 160}, {1.0, 0.45, 0.15}}; break;
    case 'e': f = {{530, 1840, 2480}, {70, 110, 160}, {1.0, 0.45, 0.30}}; break;
    case 'u': f = {{300, 870, 2240}, {60, 90, 150}, {1.0, 0.30, 0.10}}; break;
    case 'i': f = {{270, 2290, 3010}, {60, 120, 170}, {1.0, 0.35, 0.30}}; break;
    default: f = {{640, 1190, 2390}, {80, 110, 160}, {1.0, 0.45, 0.20}}; break;
  }
  // Frequency and bandwidth scale together, so their ratio, which Voice uses as filter quality,
  // stays the same: 'a' at 1.15 has 839.5 / 103.5, still about 8.1.
  for (int k = 0; k < 3; ++k) {
    f.f[k] *= scale;
    f.bw[k] *= scale;
  }
  return f;
}

Samples Voice(Synth& s, double len_ms, const Curve& f0, const Formants& formants, const Curve& env, double breath) {
  Samples out(s.Len(len_ms));
  Saw glottis;
  glottis.SetPhase(s.rng().Uniform());
  OnePole tilt;
  tilt.Set(s.rate(), 2800);
  Biquad filters[3];
  for (int k = 0; k < 3; ++k) filters[k].BandPass(s.rate(), formants.f[k], formants.f[k] / formants.bw[k]);
  double jitter = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / s.rate();
    // Each step keeps 0.999 of the last value, so the pitch drifts over roughly 1000 samples
    // instead of jumping at each one.
    jitter = 0.999 * jitter + 0.001 * s.rng().Normal();
    const double pitch = f0(t) * (1.0 + 0.6 * jitter);
    const double source = tilt.Process(glottis.Next(pitch, s.rate())) * (1.0 - breath) + Noise(s) * breath * 0.7;
    double sum = 0;
    for (int k = 0; k < 3; ++k) sum += filters[k].Process(static_cast<float>(source)) * formants.gain[k];
    out[i] = static_cast<float>(sum * env(t) * 2.5);
  }
  FadeIn(out, s.rate(), 2);
  FadeOut(out, s.rate(), 8);
  return out;
}

}  // namespace ringcall::soundpack
