#pragma once
// Parts shared by the effect and music recipes: envelopes, thumps, filtered
// and swept noise, and a small formant voice for grunts, laughs and crowds.
#include <functional>

#include "tools/soundpack/synth.h"

namespace ringcall::soundpack {

using Curve = std::function<double(double t)>;  // t in seconds

// Linear rise over `attack` seconds, then exponential decay with time constant `tau`.
double AttackDecay(double t, double attack, double tau);
// Raised-cosine hump over [0, length]: 0 at both ends, 1 in the middle.
double Hump(double t, double length);
// Straight-line interpolation through (time, value) points.
Curve Points(std::vector<std::pair<double, double>> points);

// A sine whose pitch glides exponentially from f0 to f1 over `glide_ms`,
// decaying with time constant `decay_ms`.
Samples Thump(Synth& s, double len_ms, double f0, double f1, double glide_ms, double decay_ms);

// White noise shaped by `env`, through a band-pass whose centre follows
// `centre` (Hz) with quality `q`; both may change over time.
Samples SweptNoise(Synth& s, double len_ms, const Curve& centre, double q, const Curve& env);
// White noise shaped by `env`, through a low-pass and a high-pass.
Samples BandNoise(Synth& s, double len_ms, double low_hz, double high_hz, const Curve& env);

struct Formants {
  double f[3];
  double bw[3];
  double gain[3];
};
// 'a' (father), 'o', 'e' (hey), 'u' (who), 'i', 'h' (the schwa of "uh").
// `scale` moves all formants (1 adult male, ~1.15 female, ~1.3 child).
Formants Vowel(char v, double scale = 1.0);

// A voiced sound: a sawtooth glottal source at `f0` (Hz over time) with a
// little jitter, mixed with `breath` noise, through the formants, shaped by `env`.
Samples Voice(Synth& s, double len_ms, const Curve& f0, const Formants& formants, const Curve& env, double breath);

void Gain(Samples& x, double gain);
double Noise(Synth& s);  // one white-noise sample, -1..1

}  // namespace ringcall::soundpack
