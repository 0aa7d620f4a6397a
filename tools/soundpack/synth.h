#pragma once
// The generator's own synthesizer: every effect and both pieces of music are
// made from noise, oscillators, filters and envelopes by a named recipe.
#include <cstdint>
#include <functional>
#include <string>

#include "tools/soundpack/dsp.h"
#include "tools/soundpack/manifest.h"

namespace ringcall::soundpack {

// What a recipe works with: the output rate, a random source seeded from the
// file name (so every file is the same on every run), and the entry's options.
class Synth {
 public:
  Synth(int rate, std::uint64_t seed, const Options& options) : rate_(rate), rng_(seed), options_(options) {}

  int rate() const { return rate_; }
  Rng& rng() { return rng_; }
  double N(const std::string& key, double fallback) const { return options_.Number(key, fallback); }
  std::string S(const std::string& key, const std::string& fallback) const { return options_.Text(key, fallback); }
  std::size_t Len(double ms) const { return MsToSamples(ms, rate_); }

  // A recipe that makes a loop says so: the sound is then neither trimmed
  // nor limited in a way that would break the join.
  void MarkLoop() { loop_ = true; }
  bool loop() const { return loop_; }

 private:
  int rate_;
  Rng rng_;
  const Options& options_;
  bool loop_ = false;
};

using Recipe = std::function<Samples(Synth&)>;

// The recipe called `name` for the given kind, or throws ManifestError.
Recipe FindEffectRecipe(const std::string& name);
Recipe FindMusicRecipe(const std::string& name);

}  // namespace ringcall::soundpack
