#pragma once
// What a career bout does with the punches beyond the shared punch table, the
// same in every ruleset: the sounds of the player's landed counters and the
// referee's count.
#include <array>
#include <cstdint>
#include <string_view>

#include "career/punch_table.h"
#include "career/ruleset.h"

namespace ringcall::career {

// The player's landed counter, by the kind of blow (BlowKind: 1 a punch to the
// head, 2 to the body, 3 an uppercut). Index [kind][0] for levels 1 to 3,
// [kind][1] for level 4 and up; how each starts is the ruleset's.
struct LandedSound {
  std::string_view sound;
  int cheer_wait;
};
inline constexpr std::array<std::array<LandedSound, 2>, 4> kLandedSounds{{
    {},
    {{{"hhhead1.wav", 590}, {"hhhead2.wav", 740}}},
    {{{"hhmid1.wav", 530}, {"hhmid2.wav", 650}}},
    {{{"hhuc1.wav", 590}, {"hhuc2.wav", 670}}},
}};
// Levels up to this one use the first set of landed sounds.
inline constexpr std::int16_t kLastLightLevel = 3;

// The referee's count.
inline constexpr std::array<std::string_view, 11> kCountWords{"",          "one.wav",  "two.wav", "three.wav",
                                                              "four.wav",  "five.wav", "six.wav", "seven.wav",
                                                              "eight.wav", "nine.wav", "ten.wav"};

}  // namespace ringcall::career
