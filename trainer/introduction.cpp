// The guided introduction: a scene of footsteps, a door and narration that
// Enter skips, then the lesson clips that Enter steps through and Escape
// repeats, with the machine powering up before the last one.
//
// Throughout the scene a key that ends a wait stays latched, so one Enter
// skips everything after it; only the opening sound consumes its Enter.
#include "trainer/trainer_program.h"

namespace ringcall::trainer {

namespace {
constexpr KeyTest kEnter{vk::kEnter};
constexpr KeyTest kEnterOrEscape{vk::kEnter, vk::kEscape};
constexpr int kFirstClip = 0;
constexpr int kPowerOnClip = 11;  // "intro14", played by the interlude
constexpr int kLastClip = 12;
}  // namespace

void Trainer::PlayIntroduction() {
  // Opening sound: Enter ends it, and only this Enter is consumed.
  LoadSound(GEffect, "intro.wav");
  PlayOnce(GEffect);
  WaitWhilePlaying(GEffect, kEnter, [this] { GKeyCode = 0; });
  TimedWait(2000);
  Reseed();

  // Ten footsteps approach from the left, growing louder: pan and volume alike.
  for (int p = -2700; p <= 0; p += 300) {
    const int n = RandomInt(3);
    LoadSound(GPrompt, StepSound[n] + ".wav");
    SetPan(GPrompt, p);
    SetVolume(GPrompt, p);
    PlayOnce(GPrompt);
    WaitWhilePlaying(GPrompt, kEnter);
  }
  CueAndWait(GPrompt, "dooropen.wav", kEnter);
  CueAndWait(GPrompt, "step3.wav", kEnter);
  BusyWait(200);

  // Light steps to the right: one loaded step played three times.
  LoadSound(GPrompt, "lightstep.wav");
  for (int p = 300; p <= 900; p += 300) {
    SetVolume(GPrompt, -500);
    SetPan(GPrompt, p);
    PlayOnce(GPrompt);
    WaitWhilePlaying(GPrompt, kEnter);
  }

  // First narration over six heavy steps growing louder; the narration starts
  // with the first step and plays on through the later ones.
  LoadSound(GPrompt, "intro1.wav");
  LoadSound(GEffect, "heavystep.wav");
  for (int v = -1500; v <= 0; v += 300) {
    SetVolume(GPrompt, v);
    SetVolume(GEffect, v);
    PlayOnce(GPrompt);
    PlayOnce(GEffect);
    WaitWhilePlaying(GEffect, kEnter, [this] { StopSound(GPrompt); });
  }
  // The rest of the narration; Space, not Enter, cuts it.
  PumpWhilePlaying(GPrompt, [this] {
    if (IsPlaying(GPrompt) && GKeyCode == vk::kSpace) StopSound(GPrompt);
  });

  // Crunch, not waited for: it may sound on under the scream.
  LoadSound(GPrompt, "crunch.wav");
  GWaitStart = GetTickCount();
  SetVolume(GPrompt, -300);
  SetPan(GPrompt, 450);
  PlayOnce(GPrompt);
  ContinueTimedWait(750, Skip{kEnter, {&GPrompt}});

  LoadSound(GEffect, "scream.wav");
  SetPan(GEffect, 900);
  PlayOnce(GEffect);
  WaitWhilePlaying(GEffect, kEnter);

  CueAndWait(GPrompt, "question.wav", kEnter);
  TimedWait(1000, Skip{kEnter});
  CueAndWait(GPrompt, "intro2.wav", kEnter);
  TimedWait(500, Skip{kEnter});

  // Two walkers: heavy steps at the centre, light steps to the right.
  LoadSound(GPrompt, "heavystep.wav");
  LoadSound(GEffect, "lightstep.wav");
  LoadSound(GNarration, "intro3.wav");
  GWaitStart = GetTickCount();
  SetPan(GEffect, 900);
  SetVolume(GEffect, -500);
  WalkTogether(5000);

  // Third narration; the walkers step on under it for 9950 ms.
  PlayOnce(GNarration);
  WalkUnderNarration(9950);
  StopSound(GPrompt);
  StopSound(GEffect);
  WaitWhilePlaying(GNarration, kEnter);

  if (GKeyCode == vk::kEnter) GKeyCode = 0;
  PlayClipSequence();
}

// One pass of the two walkers: both steps start again (a step that has ended
// starts afresh), then a pump; a latched Enter stops them (and the narration,
// when it plays under them) and ends the walk.
void Trainer::WalkersStep(bool under_narration) {
  PlayOnce(GPrompt);
  PlayOnce(GEffect);
  PumpEvents();
  if (GKeyCode == vk::kEnter) {
    GWaitStart = kLongAgo;
    StopSound(GPrompt);
    StopSound(GEffect);
    if (under_narration) StopSound(GNarration);
  }
}

// Timed from the current GWaitStart, tested at the end of each pass.
void Trainer::WalkTogether(int ms) {
  for (;;) {
    WalkersStep(false);
    if (GetTickCount() > GWaitStart + ms) return;
    NextPass(GWaitStart + ms + 1);
  }
}

// The time is tested first: the walk ends once `ms` have passed, before the
// steps start again.
void Trainer::WalkUnderNarration(int ms) {
  GWaitStart = GetTickCount();
  while (GetTickCount() < GWaitStart + ms) {
    WalkersStep(true);
    if (GetTickCount() < GWaitStart + ms) NextPass(GWaitStart + ms);
  }
}

void Trainer::PlayClipSequence() {
  int k = kFirstClip;
  do {
    // Escape undoes the step forward, so the same clip plays again. An Escape
    // still latched from the scene finds no clip before the first: it plays
    // the first clip.
    if (GKeyCode == vk::kEscape && k > kFirstClip) k = k - 1;
    GKeyCode = 0;
    if (k == kPowerOnClip) {
      PowerOnInterlude();
      k = kLastClip;
    }
    LoadSound(GPrompt, IntroClip[k] + ".wav");
    PlayOnce(GPrompt);
    // After the clip the program waits in silence for Enter or Escape.
    WaitForKey(kEnterOrEscape);
    StopSound(GPrompt);
    k = k + 1;
  } while (k <= kLastClip);
}

// "intro14.wav", then the machine powers up; Enter ends the interlude after
// the sound it cuts.
void Trainer::PowerOnInterlude() {
  CueAndWait(GPrompt, "intro14.wav", kEnter);
  bool cut = false;
  for (int j = 1; j <= 4 && !cut; ++j) {
    if (j == 3) TimedWait(1000, Skip{kEnter});
    if (j == 4) TimedWait(500, Skip{kEnter});
    LoadSound(GPrompt, PowerOnClip[j] + ".wav");
    PlayOnce(GPrompt);
    WaitWhilePlaying(GPrompt, kEnter, [&] { cut = true; });
  }
}

std::vector<std::string> IntroductionSounds() {
  return {"intro.wav",  "dooropen.wav", "step3.wav",    "lightstep.wav", "intro1.wav", "heavystep.wav",
          "crunch.wav", "scream.wav",   "question.wav", "intro2.wav",    "intro3.wav", "intro14.wav"};
}

}  // namespace ringcall::trainer
