#pragma once
// The punch types and everything a bout does with them: where the attack is
// heard, how it is defended and countered, and how the blows sound. Shared by
// the bout scripts and by the bot, which learns the same tables a player does.
#include <array>
#include <cstdint>
#include <string_view>

#include "career/ruleset.h"

namespace ringcall::career {

// A key chord: the exact modifier mask (1 Shift, 2 Ctrl) and the exact key code.
struct Chord {
  std::int16_t modifier = 0;
  std::int16_t key = 0;
  friend constexpr bool operator==(Chord, Chord) = default;
};

// The keys of the chords: G, H, J, M, V, Y; the modifiers Shift and Ctrl.
inline constexpr std::int16_t kShiftMask = 1, kCtrlMask = 2;
inline constexpr std::int16_t kKeyG = 71, kKeyH = 72, kKeyJ = 74, kKeyM = 77, kKeyV = 86, kKeyY = 89;
inline constexpr Chord kCtrlG{kCtrlMask, kKeyG}, kShiftG{kShiftMask, kKeyG};
inline constexpr Chord kCtrlJ{kCtrlMask, kKeyJ}, kShiftJ{kShiftMask, kKeyJ};
inline constexpr Chord kCtrlM{kCtrlMask, kKeyM}, kCtrlV{kCtrlMask, kKeyV};
inline constexpr Chord kCtrlY{kCtrlMask, kKeyY}, kShiftY{kShiftMask, kKeyY};
inline constexpr Chord kShiftH{kShiftMask, kKeyH};

// How a landed blow's sound is started for the 150 ms before a cheer.
enum class Start { kHoldPlaying, kPlayFor };
inline constexpr Start kHold = Start::kHoldPlaying, kFor = Start::kPlayFor;

// Where an attack comes from (GAttackSide).
inline constexpr std::int16_t kLeftSide = 1, kRightSide = 2, kCentre = 3;

inline constexpr int kBodyPunchHz = 14000;

struct PunchType {
  std::int16_t side;            // GAttackSide
  int footstep_pan;             // unused in the centre: the step stays as loaded
  std::string_view sound;       // the punch
  bool body;                    // played at kBodyPunchHz
  int sweep_from, sweep_to, sweep_step;  // the punch's pan sweep; step 0: none
  // The opponent lands it.
  std::string_view hit;
  int hit_cheer_wait;
  Start korlu_hit_start, vennor_hit_start;
  // The player defends it.
  Chord defence;
  std::string_view defended;
  bool defended_pitched;        // the defended sound at kBodyPunchHz
  Chord counter;
};

// Indexed by GPunchType 1..9; slot 0 unused.
inline constexpr std::array<PunchType, 10> kPunchTypes{{
    {},
    // left jab to the body
    {kLeftSide, -1000, "jabhead.wav", true, 800, -1000, -1, "hmmid.wav", 500, kHold, kHold,
     kCtrlG, "block.wav", false, kShiftJ},
    // left jab to the head
    {kLeftSide, -1000, "jabhead.wav", false, 800, -1000, -1, "hmhead.wav", 600, kHold, kFor,
     kShiftG, "block.wav", false, kCtrlJ},
    // left hook to the body
    {kLeftSide, -1000, "hookhead.wav", true, 800, -1000, -1, "hmmid.wav", 500, kHold, kHold,
     kCtrlM, "misshead.wav", true, kShiftJ},
    // left hook to the head
    {kLeftSide, -1000, "hookhead.wav", false, 800, -1000, -1, "hmhead.wav", 600, kHold, kFor,
     kCtrlY, "misshead.wav", false, kCtrlG},
    // right jab to the body
    {kRightSide, 1000, "jabhead.wav", true, -800, 1000, 1, "hmmid.wav", 500, kHold, kHold,
     kCtrlJ, "block.wav", false, kShiftG},
    // right jab to the head
    {kRightSide, 1000, "jabhead.wav", false, -800, 1000, 1, "hmhead.wav", 600, kHold, kFor,
     kShiftJ, "block.wav", false, kCtrlG},
    // right hook to the body
    {kRightSide, 1000, "hookhead.wav", true, -800, 1000, 1, "hmmid.wav", 500, kHold, kHold,
     kCtrlV, "misshead.wav", true, kShiftG},
    // right hook to the head
    {kRightSide, 1000, "hookhead.wav", false, -800, 1000, 1, "hmhead.wav", 600, kHold, kFor,
     kCtrlY, "misshead.wav", false, kCtrlJ},
    // uppercut
    {kCentre, 0, "jabhead.wav", false, 0, 0, 0, "hmuc.wav", 450, kHold, kFor,
     kShiftY, "misshead.wav", false, kShiftH},
}};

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
