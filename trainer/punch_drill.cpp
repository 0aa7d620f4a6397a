// The punch drills: rounds of punches that the player defends with the
// punch's chord and counters with a second chord, with spoken feedback after
// every punch. A drill never ends by itself.
#include "trainer/trainer_program.h"

namespace ringcall::trainer {

namespace {
constexpr std::int16_t kShiftAlt = mask::kShift | mask::kAlt;
constexpr int kBusyStepMs = 50;  // between the swing's pan steps
}  // namespace

void Trainer::RunDrill() {
  // Shift+Alt with a punch key: three punches of that type, at the slowest speed.
  if (GShift == kShiftAlt) {
    GPunchType = GScanChoice;
    GPunchCount = 3;
    GSpeed = 1;
    GFixedPunch = 1;
  }
  // Space (with any modifiers, Shift+Alt too): ask for the count and the speed.
  if (GKeyCode == vk::kSpace) {
    GKeyCode = 0;
    GFixedPunch = 0;
    GPunchCount = AskChoice("numberofpunches.wav", 9);
    TimedWait(300);
    GKeyCode = 0;
    GSpeed = AskChoice("speed.wav", 4);
  }
  TimedWait(750);
  for (;;) {
    CueAndWait(GPrompt, "defendyourself.wav");
    const std::int16_t count = GPunchCount;
    for (int i = 0; i < count; ++i) DrillPunch();
    TimedWait(500);
    GKeyCode = 0;
    GShift = 0;
    // Only Enter starts the next round; its first sound replaces the prompt.
    LoadSound(GPrompt, "morepunches.wav");
    PlayOnce(GPrompt);
    WaitForKey(KeyTest{vk::kEnter});
  }
}

// Plays the question and returns the answer 1..n, given with the scan's punch
// keys (J K L U I O 7 8 9 for 1 to 9). No key cuts the confirmation.
std::int16_t Trainer::AskChoice(std::string_view prompt, int n) {
  LoadSound(GPrompt, prompt);
  PlayOnce(GPrompt);
  const std::int16_t m = WaitForScanKey(1, n);
  StopSound(GPrompt);
  LoadSound(GPrompt, "button.wav");
  PlayOnce(GPrompt);
  LoadSound(GEffect, "buttonsnd.wav");
  PlayOnce(GEffect);
  WaitWhilePlaying(GEffect);
  LoadSound(GPrompt, DigitWord[m] + ".wav");
  PlayOnce(GPrompt);
  WaitWhilePlaying(GPrompt);
  return m;
}

void Trainer::DrillPunch() {
  // From here on, any chord counts.
  GKeyCode = 0;
  GShift = 0;
  GDefended = 0;
  TimedWait(500);
  if (GFixedPunch != 1) GPunchType = static_cast<std::int16_t>(RandomInt(career::kPunchCount));
  const int t = GPunchType;

  // The punch: a chord cuts it short.
  LoadSound(GEffect, career::PunchOf(t).sound);
  SetFrequency(GEffect, PunchPitch(t));
  PlayOnce(GEffect);
  RunPunchSweep(t);
  PumpWhilePlaying(GEffect, [this] {
    if (IsChord()) {
      GDefenceTried = 1;
      StopSound(GEffect);
    } else {
      GDefenceTried = 0;
    }
  });

  // Reaction time: a chord ends it.
  GWaitStart = GetTickCount();
  PumpUntilPast(DefenceTime[GSpeed], [this] {
    if (IsChord()) {
      GDefenceTried = 1;
      GWaitStart = kLongAgo;
    } else {
      GDefenceTried = 0;
    }
  });

  // The swing moves in from the side and is never cut; the latch at its end
  // decides the defence.
  LoadSound(GEffect, "swing75.wav");
  const PanSweep swing = SwingSweepOf(t);
  StepPan(GEffect, swing.from, swing.to, swing.step, kBusyStepMs);
  PumpWhilePlaying(GEffect, [this] { GDefenceTried = IsChord() ? 1 : 0; });

  if (GKeyCode == career::PunchOf(t).defence.key && GShift == career::PunchOf(t).defence.modifier) DefenceHeld();
  if (GDefended != 1) PunchLanded();
}

// A good defence: the block or the miss, then the counter window, which the
// punch's counter chord must answer.
void Trainer::DefenceHeld() {
  const int t = GPunchType;
  GDefended = 1;
  if (IsBlockedPunch(t)) {
    CueAndWait(GPrompt, "block.wav");
    TimedWait(250);
    CueAndWait(GPrompt, "niceblock.wav");
  } else {
    LoadSound(GPrompt, "misshead.wav");
    SetFrequency(GPrompt, PunchPitch(t));
    PlayOnce(GPrompt);
    WaitWhilePlaying(GPrompt);
    TimedWait(250);
    CueAndWait(GPrompt, "imissed.wav");
  }
  TimedWait(300);

  // The defence chord must not count as a counter.
  GKeyCode = 0;
  GShift = 0;
  // "defense.wav" is neither waited for nor cut; the next feedback replaces it.
  LoadSound(GPrompt, "defense.wav");
  GWaitStart = GetTickCount();
  PlayOnce(GPrompt);
  PumpUntilPast(CounterTime[GSpeed], [this] {
    if (IsChord()) {
      GCounterTried = 1;
      GWaitStart = kLongAgo;
    } else {
      GCounterTried = 0;
    }
  });
  if (GCounterTried == 0) CueAndWait(GPrompt, "tooslow.wav");
  if (GCounterTried == 1) {
    if (GKeyCode == career::PunchOf(t).counter.key && GShift == career::PunchOf(t).counter.modifier) {
      CueAndWait(GPrompt, "hit.wav");
      CueAndWait(GPrompt, "ouch.wav");
    } else {
      CueAndWait(GPrompt, "incorrectkeystroke.wav");
      CueAndWait(GPrompt, WavName(MoveWord(kCounterRow, t)));
      CueAndWait(GPrompt, WavName(KeystrokeWord(kCounterRow, t)));
    }
  }
}

// The punch landed: a tweak or a poke, then why.
void Trainer::PunchLanded() {
  const int t = GPunchType;
  CueAndWait(GPrompt, IsHeadPunch(t) ? "tweak.wav" : "poke.wav");
  TimedWait(300);
  if (GDefenceTried == 0) CueAndWait(GPrompt, "tooslow.wav");
  if (GDefenceTried == 1) {
    CueAndWait(GPrompt, "incorrectkeystroke.wav");
    CueAndWait(GPrompt, WavName(MoveWord(kDefenceRow, t)));
    CueAndWait(GPrompt, WavName(KeystrokeWord(kDefenceRow, t)));
  }
}

std::vector<std::string> DrillSounds() {
  return {"numberofpunches.wav", "speed.wav",     "defendyourself.wav", "morepunches.wav",
          "button.wav",          "buttonsnd.wav", "swing75.wav",        "block.wav",
          "niceblock.wav",       "misshead.wav",  "imissed.wav",        "defense.wav",
          "tooslow.wav",         "hit.wav",       "ouch.wav",           "incorrectkeystroke.wav",
          "tweak.wav",           "poke.wav"};
}

}  // namespace ringcall::trainer
