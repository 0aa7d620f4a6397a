#pragma once
// The ratio that decides whether a floored boxer rises: a fixed-point number
// with four decimal places, held exactly as a count of ten-thousandths.
#include <cstdint>

namespace ringcall::career {

class StandRatio {
 public:
  constexpr StandRatio() = default;

  // numerator / denominator rounded to four decimal places, halves to even
  // (the rounding of a four-decimal fixed-point type). A zero denominator gives 0.
  static constexpr StandRatio Of(std::int64_t numerator, std::int64_t denominator) {
    if (denominator == 0) return StandRatio(0);
    const std::int64_t scaled = numerator * 10000;
    std::int64_t q = scaled / denominator;
    std::int64_t r = scaled % denominator;
    if (r < 0) r = -r;
    const std::int64_t den = denominator < 0 ? -denominator : denominator;
    const bool negative = (scaled < 0) != (denominator < 0);
    if (2 * r > den || (2 * r == den && (q % 2 != 0))) q += negative ? -1 : 1;
    return StandRatio(q);
  }

  constexpr std::int64_t ten_thousandths() const { return value_; }
  // Only a ratio above one half lets a floored boxer rise.
  constexpr bool AboveHalf() const { return value_ > 5000; }

  friend constexpr bool operator==(StandRatio, StandRatio) = default;

 private:
  constexpr explicit StandRatio(std::int64_t v) : value_(v) {}
  std::int64_t value_ = 0;
};

}  // namespace ringcall::career
