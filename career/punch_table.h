#pragma once
// The nine punches: how each one is heard, and the chords that defend and
// counter it. The one table that the career games, the trainer, the sound
// browser and the bots of both read; a player learns these same facts by ear.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/key_latch.h"

namespace ringcall::career {

// A sound named in a table without its ending, as a file name.
inline std::string WavName(std::string_view name) { return std::string(name) + ".wav"; }

// A key chord: the exact modifier mask and the exact key code.
struct Chord {
  std::int16_t modifier = 0;
  std::int16_t key = 0;
  friend constexpr bool operator==(Chord, Chord) = default;
};

// The chords of the punch table: Shift or Ctrl with G, H, J, M, V or Y.
inline constexpr Chord kCtrlG{mask::kCtrl, vk::Letter('G')}, kShiftG{mask::kShift, vk::Letter('G')};
inline constexpr Chord kCtrlJ{mask::kCtrl, vk::Letter('J')}, kShiftJ{mask::kShift, vk::Letter('J')};
inline constexpr Chord kCtrlM{mask::kCtrl, vk::Letter('M')}, kCtrlV{mask::kCtrl, vk::Letter('V')};
inline constexpr Chord kCtrlY{mask::kCtrl, vk::Letter('Y')}, kShiftY{mask::kShift, vk::Letter('Y')};
inline constexpr Chord kShiftH{mask::kShift, vk::Letter('H')};

// Where a punch comes from (the career's GAttackSide).
inline constexpr std::int16_t kLeftSide = 1, kRightSide = 2, kCentre = 3;

// The rate a punch to the body is played at: lower and slower than the file.
inline constexpr int kBodyPunchHz = 14000;

// A pan sweep: every value from `from` to `to`, both included, by `step`.
struct PanSweep {
  int from = 0;
  int to = 0;
  int step = 0;
};

struct Punch {
  std::int16_t side = 0;   // kLeftSide, kRightSide or kCentre
  int footstep_pan = 0;    // unused in the centre: the step stays as loaded
  std::string_view sound;  // the punch
  bool body = false;       // played at kBodyPunchHz
  PanSweep sweep;          // set right after the punch starts; step 0 in the centre: none
  // The opponent lands it: the sound, and the wait before the crowd's cheer ends.
  std::string_view hit;
  int hit_cheer_wait = 0;
  // The player defends it: the chord, and how the defence sounds.
  Chord defence;
  std::string_view defended;      // "block.wav" for a blocked jab, "misshead.wav" for a miss
  bool defended_pitched = false;  // the defended sound at kBodyPunchHz
  Chord counter;
  // The trainer's words, sound names without ".wav": the punch's name, then
  // the move that defends it and its keystroke, and the counter's move and keystroke.
  std::string_view name;
  std::string_view defence_move, defence_keys;
  std::string_view counter_move, counter_keys;
};

inline constexpr int kPunchCount = 9;

// Indexed by punch type 1..9 (GPunchType); slot 0 unused.
inline constexpr std::array<Punch, kPunchCount + 1> kPunches{{
    // clang-format off
    {},
    // 1: left jab to the body
    {kLeftSide, -1000, "jabhead.wav", true, {800, -1000, -1}, "hmmid.wav", 500, kCtrlG, "block.wav", false, kShiftJ,
     "ljm", "dla", "ctrlg", "rph", "shftj"},
    // 2: left jab to the head
    {kLeftSide, -1000, "jabhead.wav", false, {800, -1000, -1}, "hmhead.wav", 600, kShiftG, "block.wav", false, kCtrlJ,
     "ljh", "rla", "shftg", "lpm", "ctrlj"},
    // 3: left hook to the body
    {kLeftSide, -1000, "hookhead.wav", true, {800, -1000, -1}, "hmmid.wav", 500, kCtrlM, "misshead.wav", true,
     kShiftJ, "lhm", "sbtl", "ctrlm", "rph", "shftj"},
    // 4: left hook to the head
    {kLeftSide, -1000, "hookhead.wav", false, {800, -1000, -1}, "hmhead.wav", 600, kCtrlY, "misshead.wav", false,
     kCtrlG, "lhh", "duck", "ctrly", "lpm", "ctrlg"},
    // 5: right jab to the body
    {kRightSide, 1000, "jabhead.wav", true, {-800, 1000, 1}, "hmmid.wav", 500, kCtrlJ, "block.wav", false, kShiftG,
     "rjm", "dra", "ctrlj", "lph", "shftg"},
    // 6: right jab to the head
    {kRightSide, 1000, "jabhead.wav", false, {-800, 1000, 1}, "hmhead.wav", 600, kShiftJ, "block.wav", false, kCtrlG,
     "rjh", "rra", "shftj", "lpm", "ctrlg"},
    // 7: right hook to the body
    {kRightSide, 1000, "hookhead.wav", true, {-800, 1000, 1}, "hmmid.wav", 500, kCtrlV, "misshead.wav", true,
     kShiftG, "rhm", "sbtr", "ctrlv", "lph", "shftg"},
    // 8: right hook to the head
    {kRightSide, 1000, "hookhead.wav", false, {-800, 1000, 1}, "hmhead.wav", 600, kCtrlY, "misshead.wav", false,
     kCtrlJ, "rhh", "duck", "ctrly", "rpm", "ctrlj"},
    // 9: uppercut
    {kCentre, 0, "jabhead.wav", false, {0, 0, 0}, "hmuc.wav", 450, kShiftY, "misshead.wav", false, kShiftH, "uc",
     "thub", "shfty", "uc", "shfth"},
    // clang-format on
}};

inline constexpr const Punch& PunchOf(int type) { return kPunches[static_cast<std::size_t>(type)]; }

// The punch a listener heard: its side, its sound and whether it was pitched
// for the body; 0 when no punch sounds so.
constexpr int PunchHeard(std::int16_t side, std::string_view sound, bool body) {
  for (int type = 1; type <= kPunchCount; ++type) {
    const Punch& p = PunchOf(type);
    // The uppercut's pitch is never changed.
    if (p.side == side && p.sound == sound && (p.body == body || side == kCentre)) return type;
  }
  return 0;
}

}  // namespace ringcall::career
