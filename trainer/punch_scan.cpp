// The punch scan: a punch key plays the punch and names it; with Shift it
// explains the defence, with Ctrl the counter; Space or Shift+Alt with a punch
// key goes on into a drill. Any key-down cuts what the scan plays, and a
// recognised key is then handled at once.
#include "trainer/trainer_program.h"

namespace ringcall::trainer {

namespace {
constexpr std::int16_t kShiftAlt = mask::kShift | mask::kAlt;
constexpr int kSpaceIndex = 0;
constexpr int kLastPunchIndex = 9;
}  // namespace

void Trainer::RunPunchScan() {
  StopSound(GEffect);
  GKeyCode = 0;
  GShift = 0;
  LoadSound(GPrompt, "punchscan.wav");
  PlayOnce(GPrompt);
  for (;;) {
    GScanChoice = WaitForScanKey(kSpaceIndex, kLastPunchIndex);
    StopSound(GPrompt);
    if (GKeyCode == vk::kSpace || GShift == kShiftAlt) RunDrill();
    GKeyCode = 0;
    // A recognised key with Alt, Ctrl+Shift or all three is consumed and plays nothing.
    if (GShift == 0 && GScanChoice > 0) DemonstratePunch(GScanChoice);
    // A key-down during the demonstration may have changed the mask.
    if (GShift == mask::kShift || GShift == mask::kCtrl) ExplainPunch(GShift, GScanChoice);
    GExplainCut = 0;
  }
}

// The punch as a drill throws it, then its name. The key that cuts either
// sound stays latched: it cuts the rest and is the scan's next command.
void Trainer::DemonstratePunch(int t) {
  LoadSound(GEffect, career::PunchOf(t).sound);
  SetFrequency(GEffect, PunchPitch(t));
  PlayOnce(GEffect);
  RunPunchSweep(t);
  WaitWhilePlaying(GEffect, KeyTest::Any());

  LoadSound(GEffect, WavName(career::PunchOf(t).name));
  SetFrequency(GEffect, 0);
  PlayOnce(GEffect);
  WaitWhilePlaying(GEffect, KeyTest::Any());
}

// The move of row r (1 defence, 2 counter) against punch t, then its
// keystroke, unless a key cut the move short.
void Trainer::ExplainPunch(int r, int t) {
  LoadSound(GEffect, WavName(MoveWord(r, t)));
  SetFrequency(GEffect, 0);
  PlayOnce(GEffect);
  WaitWhilePlaying(GEffect, KeyTest::Any(), [this] { GExplainCut = 1; });
  if (GExplainCut != 1) {
    LoadSound(GEffect, WavName(KeystrokeWord(r, t)));
    SetFrequency(GEffect, 0);
    PlayOnce(GEffect);
    WaitWhilePlaying(GEffect, KeyTest::Any());
  }
}

// Right after the punch sound starts: its pan goes to the punch's side at once.
void Trainer::RunPunchSweep(int t) {
  const PanSweep s = PunchSweepOf(t);
  SweepPan(GEffect, s.from, s.to, s.step);
}

std::vector<std::string> PunchScanSounds() { return {"punchscan.wav"}; }

}  // namespace ringcall::trainer
