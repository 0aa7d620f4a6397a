#pragma once
// The trainer's tables: the punches with their sounds, pitches and chords, the
// drill speeds, the scan keys and the clips of the introduction.
//
// Every table keeps the index range it is declared with; the used slots are
// filled by FillTrainerTables at start-up and only read afterwards. Text
// entries are sound names without the ".wav" ending. Punch tables are indexed
// by punch type 1..9: 1 left jab to the body, 2 left jab to the head, 3 left
// hook to the body, 4 left hook to the head, 5 to 8 the same from the right,
// 9 the uppercut.
#include <array>
#include <cstdint>
#include <string>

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

  // By punch type 1..9.
  std::array<std::string, 10> PunchName;
  std::array<std::string, 10> PunchSound;
  std::array<std::int16_t, 10> PunchPitch{};  // Hz; 0 plays the file at its own rate
  std::array<std::int16_t, 10> DefenceKey{};
  std::array<std::int16_t, 10> DefenceShift{};
  std::array<std::int16_t, 10> CounterKey{};
  std::array<std::int16_t, 10> CounterShift{};
  // Row 1 the defence, row 2 the counter; column the punch type. MoveSound
  // names the move, ChordSound the keystroke that makes it.
  std::array<std::array<std::string, 10>, 4> MoveSound;
  std::array<std::array<std::string, 10>, 4> ChordSound;
};

// Rows of MoveSound and ChordSound.
inline constexpr int kDefenceRow = 1;
inline constexpr int kCounterRow = 2;

void FillTrainerTables(TrainerTables& tables);

// The punch groups the scan and the drills use.
enum class PunchSide { kLeft, kRight, kCentre };
constexpr PunchSide SideOf(int type) { return type <= 4 ? PunchSide::kLeft : type <= 8 ? PunchSide::kRight : PunchSide::kCentre; }
// Jabs (1, 2, 5, 6) are blocked; hooks and the uppercut are made to miss.
constexpr bool IsBlockedPunch(int type) { return type == 1 || type == 2 || type == 5 || type == 6; }
// Head punches (2, 4, 6, 8 and the uppercut) land with a tweak, body punches with a poke.
constexpr bool IsHeadPunch(int type) { return type % 2 == 0 || type == 9; }

// A pan sweep: every value from `from` to `to`, both included, by `step`.
struct PanSweep {
  int from = 0;
  int to = 0;
  int step = 1;
};

// The punch sound's sweep: set in one go right after the sound starts, so the
// punch is heard on its side almost from its beginning.
constexpr PanSweep PunchSweepOf(int type) {
  switch (SideOf(type)) {
    case PunchSide::kLeft: return {800, -1000, -1};
    case PunchSide::kRight: return {-800, 1000, 1};
    case PunchSide::kCentre: break;
  }
  return {1, 1, 1};
}

// The swing's steps, 50 ms apart, from the punch's side towards the centre.
constexpr PanSweep SwingSweepOf(int type) {
  switch (SideOf(type)) {
    case PunchSide::kLeft: return {-1500, -200, 150};
    case PunchSide::kRight: return {1500, 200, -150};
    case PunchSide::kCentre: break;
  }
  return {1, 1, 1};
}

}  // namespace ringcall::trainer
