// The random source: RandomInt(n) covers 1..n and nothing else; Reseed moves
// the generator to a new sequence that depends on the time it mixes in; a
// program run starts it from its host's time of day.
#include "runtime/random_source.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "runtime/hosts/virtual/virtual_host.h"
#include "runtime/runtime.h"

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
    out.reserve(10);
    for (int i = 0; i < 10; ++i) out.push_back(random.RandomInt(1000));
    return out;
  };
  EXPECT_EQ(draws(12345), draws(12345));
  EXPECT_NE(draws(12345), draws(12346));
}

// A host whose time of day the test sets, as the real host's clock gives it.
class ClockHost : public VirtualHost {
 public:
  explicit ClockHost(std::uint64_t time_of_day) : VirtualHost({}), time_of_day_(time_of_day) {}
  std::uint64_t TimeOfDay() override { return time_of_day_; }

 private:
  std::uint64_t time_of_day_;
};

// The first draws of a run, before any reseed (a drill opened at once).
std::vector<int> FirstDraws(Host& host) {
  Runtime runtime(host);
  std::vector<int> out;
  out.reserve(9);
  for (int i = 0; i < 9; ++i) out.push_back(runtime.random().RandomInt(9));
  return out;
}

TEST(RandomSource, ARunStartsFromItsHostsTimeOfDay) {
  // Two starts at different times draw differently from the first draw on.
  ClockHost morning(1'765'600'000'000'000'000), a_moment_later(1'765'600'000'000'000'001);
  EXPECT_NE(FirstDraws(morning), FirstDraws(a_moment_later));
  ClockHost again(1'765'600'000'000'000'000);
  EXPECT_EQ(FirstDraws(morning), FirstDraws(again));
  // The virtual host's time of day comes from its seed: a seed repeats its run.
  const auto seeded = [](std::uint64_t seed) {
    VirtualHostOptions options;
    options.seed = seed;
    return options;
  };
  VirtualHost seed1(seeded(1)), seed1_again(seeded(1)), seed2(seeded(2));
  EXPECT_EQ(FirstDraws(seed1), FirstDraws(seed1_again));
  EXPECT_NE(FirstDraws(seed1), FirstDraws(seed2));
}

}  // namespace
}  // namespace ringcall
