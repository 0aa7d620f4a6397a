#pragma once
// Tests of the key latch that waits apply on every pass: skip rules and stop keys.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "runtime/key_latch.h"

namespace ringcall {

class KeyTest {
 public:
  // No test: never matches (a wait without skip rule or stop keys).
  constexpr KeyTest() = default;

  static constexpr std::size_t kMaxCodes = 4;

  // The latched key code is one of `codes`: at most kMaxCodes, a longer list does not compile.
  template <std::convertible_to<std::int16_t>... Codes>
    requires(sizeof...(Codes) >= 1 && sizeof...(Codes) <= kMaxCodes)
  constexpr KeyTest(Codes... codes)
      : kind_(Kind::kCodes), codes_{static_cast<std::int16_t>(codes)...}, count_(sizeof...(Codes)) {}

  // Any latched key (the code is not 0).
  static constexpr KeyTest Any() { return KeyTest(Kind::kAny); }
  // A modifier held with a real key, not a modifier key alone.
  static constexpr KeyTest Chord() { return KeyTest(Kind::kChord); }
  // This key with exactly this modifier mask: Ctrl+X, but not Ctrl+Shift+X.
  static constexpr KeyTest Exactly(std::int16_t code, std::int16_t mask) {
    KeyTest test(Kind::kExact);
    test.codes_ = {code, mask};
    test.count_ = 2;
    return test;
  }

  constexpr bool Matches(const KeyLatch& latch) const {
    switch (kind_) {
      case Kind::kNone: return false;
      case Kind::kAny: return latch.GKeyCode != 0;
      case Kind::kChord: return IsChord(latch);
      case Kind::kExact: return latch.GKeyCode == codes_[0] && latch.GShift == codes_[1];
      case Kind::kCodes:
        for (std::size_t i = 0; i < count_; ++i) {
          if (codes_[i] == latch.GKeyCode) return true;
        }
        return false;
    }
    return false;
  }

  constexpr bool empty() const { return kind_ == Kind::kNone; }

  static constexpr bool IsChord(const KeyLatch& latch) {
    return latch.GShift > 0 && !vk::IsModifierKey(latch.GKeyCode);
  }

 private:
  enum class Kind : std::uint8_t { kNone, kCodes, kAny, kChord, kExact };
  constexpr explicit KeyTest(Kind kind) : kind_(kind) {}

  Kind kind_ = Kind::kNone;
  std::array<std::int16_t, kMaxCodes> codes_{};
  std::size_t count_ = 0;
};

}  // namespace ringcall
