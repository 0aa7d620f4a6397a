// The random source: RandomInt(n) covers 1..n and nothing else; Reseed moves
// the generator to a new sequence that depends on the time it mixes in.
#include "runtime/random_source.h"

#include <gtest/gtest.h>

#include <set>

namespace ringcall {
namespace {

TEST(RandomSource, RandomIntCoversOneToNAndUnitStaysBelowOne) {
  RandomSource random;
  for (int n : {1, 2, 9, 13}) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      const int x = random.RandomInt(n);
      ASSERT_GE(x, 1) << "RandomInt(" << n << ")";
      ASSERT_LE(x, n) << "RandomInt(" << n << ")";
      seen.insert(x);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(n)) << "RandomInt(" << n << ")";
  }
  for (int i = 0; i < 100'000; ++i) {
    const float u = random.RandomUnit();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
}

TEST(RandomSource, ReseedDependsOnTheTimeItMixesIn) {
  const auto draws = [](std::uint64_t entropy) {
    RandomSource random;
    random.Reseed(entropy);
    std::vector<int> out;
    for (int i = 0; i < 10; ++i) out.push_back(random.RandomInt(1000));
    return out;
  };
  EXPECT_EQ(draws(12345), draws(12345));
  EXPECT_NE(draws(12345), draws(12346));
}

}  // namespace
}  // namespace ringcall
