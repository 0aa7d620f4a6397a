#include "runtime/random_source.h"

#include <cmath>

namespace ringcall {

namespace {
std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
}  // namespace

// splitmix64: small, fast, and every seed gives a full-period sequence.
std::uint64_t RandomSource::Next() {
  state_ += 0x9e3779b97f4a7c15ULL;
  return Mix(state_);
}

float RandomSource::RandomUnit() {
  // 24 bits fill a float's mantissa exactly, so the result is below 1.
  return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f);
}

int RandomSource::RandomInt(int n) {
  return static_cast<int>(std::floor(static_cast<double>(n) * static_cast<double>(RandomUnit()))) + 1;
}

void RandomSource::Reseed(std::uint64_t entropy) { state_ = Mix(state_ ^ Mix(entropy)); }

}  // namespace ringcall
