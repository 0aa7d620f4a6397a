#pragma once
// A decoded sound: what a channel holds and the mixer plays.
#include <cstdint>
#include <vector>

namespace ringcall {

struct SoundData {
  std::vector<float> samples;  // interleaved, `channels` per frame
  int channels = 1;            // 1 or 2
  int rate = 0;                // the file's own sample rate in Hz
  std::int64_t frames = 0;
  // The same sound at twice its rate, interleaved alike, which the mixer reads
  // through a shorter filter (resampler::AddDoubled); empty for sounds made in
  // memory without it, which the mixer reads through its longer filter.
  std::vector<float> doubled;

  double seconds() const { return rate > 0 ? static_cast<double>(frames) / rate : 0.0; }
};

}  // namespace ringcall
