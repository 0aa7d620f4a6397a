#pragma once
// What a career bout does with the punches beyond the shared punch table: how
// the blows land and sound, the windows and the swings.
#include <array>
#include <cstdint>
#include <string_view>

#include "career/punch_table.h"
#include "career/ruleset.h"

namespace ringcall::career {

// How a landed blow's sound is started for the 150 ms before a cheer.
enum class Start { kHoldPlaying, kPlayFor };
inline constexpr Start kHold = Start::kHoldPlaying, kFor = Start::kPlayFor;

// How each game starts the opponent's landed punch, by punch type 1..9.
inline constexpr std::array<Start, kPunchCount + 1> kKorluHitStart{
    kHold, kHold, kHold, kHold, kHold, kHold, kHold, kHold, kHold, kHold};
inline constexpr std::array<Start, kPunchCount + 1> kVennorHitStart{
    kHold, kHold, kFor, kHold, kFor, kHold, kFor, kHold, kFor, kFor};

// The player's landed counter, by the kind of blow: GShift 1 a punch to the
// head, 2 to the body, 3 an uppercut (Shift+H). Index [kind][0] for levels 1
// to 3, [kind][1] for level 4 and up.
struct LandedSound {
  std::string_view sound;
  int cheer_wait;
  Start korlu_start, vennor_start;
};
inline constexpr std::array<std::array<LandedSound, 2>, 4> kLandedSounds{{
    {},
    {{{"hhhead1.wav", 590, kHold, kFor}, {"hhhead2.wav", 740, kFor, kFor}}},
    {{{"hhmid1.wav", 530, kFor, kFor}, {"hhmid2.wav", 650, kFor, kFor}}},
    {{{"hhuc1.wav", 590, kFor, kFor}, {"hhuc2.wav", 670, kFor, kFor}}},
}};
inline constexpr std::int16_t kHeadBlow = 1, kBodyBlow = 2, kUppercut = 3;
// Levels up to this one use the first set of landed sounds.
inline constexpr std::int16_t kLastLightLevel = 3;

// korlu's reaction window after the punch sound, and its counter window, by level.
inline constexpr LevelTable<int> kKorluReactionWindow{0, 2000, 1750, 1500, 1500, 1250, 1000, 1000, 750, 500};
inline constexpr LevelTable<std::int16_t> kKorluCounterWindow{0, 1000, 975, 925, 875, 825, 775, 700, 600, 500};

// vennor's reaction window: 268 - 18 x level ms.
constexpr std::int16_t VennorReactionWindow(std::int16_t level) { return static_cast<std::int16_t>(268 - 18 * level); }

// The opponent's swing: its sound, and the pan steps on the left side (the
// right side mirrors them).
struct Swing {
  std::string_view sound;
  int from, to, step;
};
inline constexpr Swing kKorluSwingLight{"swing75.wav", -1500, -200, 150};   // levels 1 to 3
inline constexpr Swing kKorluSwingMiddle{"swing50.wav", -1500, -300, 200};  // levels 4 to 6
inline constexpr Swing kKorluSwingHeavy{"swing25.wav", -1500, -300, 300};   // levels 7 to 9
inline constexpr Swing kVennorSwing{"swing50.wav", -1500, -300, 300};
inline constexpr std::string_view kVennorCentreSwing = "swing25.wav";

constexpr const Swing& KorluSwing(std::int16_t level) {
  return level <= 3 ? kKorluSwingLight : level <= 6 ? kKorluSwingMiddle : kKorluSwingHeavy;
}

// The referee's count.
inline constexpr std::array<std::string_view, 11> kCountWords{
    "", "one.wav", "two.wav", "three.wav", "four.wav", "five.wav", "six.wav", "seven.wav", "eight.wav", "nine.wav",
    "ten.wav"};

}  // namespace ringcall::career
