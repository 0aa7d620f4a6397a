#pragma once
// The trainer's own tables: the drill speeds, the scan keys and the clips of
// the introduction. The punches themselves, their sounds, pitches, chords and
// the words that teach them, are the shared punch table's (career/punch_table.h).
//
// Every table keeps the index range it is declared with; the used slots are
// filled by FillTrainerTables at start-up and only read afterwards. Text
// entries are sound names without the ".wav" ending. Punch types run 1..9:
// 1 left jab to the body, 2 left jab to the head, 3 left hook to the body,
// 4 left hook to the head, 5 to 8 the same from the right, 9 the uppercut.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "career/punch_table.h"

namespace ringcall::trainer {

struct TrainerTables {
  // The lesson clips, 0..12 used.
  std::array<std::string, 14> IntroClip;
  // The machine sounds of the power-on interlude, 1..4 used.
  std::array<std::string, 5> PowerOnClip;
  // The approaching footsteps, 1..3 used.
  std::array<std::string, 4> StepSound;
  // Drill speeds 1..4: ms to defend after the punch sound, ms of the counter window.
  std::array<std::int16_t, 5> DefenceTime{};
  std::array<std::int16_t, 5> CounterTime{};
  // Index 0 (Space) starts a drill; 1..9 are the punch keys J K L U I O 7 8 9,
  // which also answer 1 to 9 in the drill questions.
  std::array<std::int16_t, 11> ScanKey{};
  // The spoken numbers 1..9.
  std::array<std::string, 10> DigitWord;
};

// What the scan explains and the drills answer: the defence or the counter.
inline constexpr int kDefenceRow = 1;
inline constexpr int kCounterRow = 2;

// The move of row `row` against punch `type` and the keystroke that makes it,
// as sound names without ".wav".
constexpr std::string_view MoveWord(int row, int type) {
  return row == kDefenceRow ? career::PunchOf(type).defence_move : career::PunchOf(type).counter_move;
}
constexpr std::string_view KeystrokeWord(int row, int type) {
  return row == kDefenceRow ? career::PunchOf(type).defence_keys : career::PunchOf(type).counter_keys;
}
// The rate a punch is played at in the trainer: 0 (its own) unless it goes to the body.
constexpr int PunchPitch(int type) { return career::PunchOf(type).body ? career::kBodyPunchHz : 0; }

void FillTrainerTables(TrainerTables& tables);

using career::PanSweep;
using career::WavName;

// Jabs are blocked; hooks and the uppercut are made to miss.
constexpr bool IsBlockedPunch(int type) { return career::PunchOf(type).defended == "block.wav"; }
// Head punches and the uppercut land with a tweak, body punches with a poke.
constexpr bool IsHeadPunch(int type) { return !career::PunchOf(type).body; }

// The trainer sets the pan even of the uppercut, which stays in the centre.
inline constexpr PanSweep kCentreSweep{1, 1, 1};

// The punch sound's sweep: set in one go right after the sound starts, so the
// punch is heard on its side almost from its beginning.
constexpr PanSweep PunchSweepOf(int type) {
  const career::Punch& p = career::PunchOf(type);
  return p.side == career::kCentre ? kCentreSweep : p.sweep;
}

// The trainer's swing: steps 50 ms apart, from the punch's side towards the centre.
constexpr PanSweep SwingSweepOf(int type) {
  switch (career::PunchOf(type).side) {
    case career::kLeftSide: return {-1500, -200, 150};
    case career::kRightSide: return {1500, 200, -150};
    default: return kCentreSweep;
  }
}

}  // namespace ringcall::trainer
