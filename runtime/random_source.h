#pragma once
// The program's one random generator.
#include <cstdint>

namespace ringcall {

class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed = 0x5eed) : state_(seed) {}

  // Next uniform value u, 0 <= u < 1, single precision.
  float RandomUnit();
  // floor(n * RandomUnit()) + 1, the product taken in double precision: 1..n.
  int RandomInt(int n);
  // Mixes `entropy` (the time of day) into the state; draws continue from there.
  void Reseed(std::uint64_t entropy);

 private:
  std::uint64_t Next();
  std::uint64_t state_;
};

}  // namespace ringcall
