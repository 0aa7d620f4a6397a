// The round clock and the opponent's attack cycle: rounds are announced and
// timed, and between them the opponent attacks again and again. Each attack
// is a pause, a footstep on the punch's side, the punch (pitched up for the
// body), the player's reaction window and the swing moving in from the side.
#include <string>

#include "career/attack_tables.h"
#include "career/career_game.h"

namespace ringcall::career {

namespace {
constexpr int kRoundNumberGap = 40;
constexpr int kSwingStepMs = 50;

// The announcer's round number: "r3.wav".
std::string RoundWord(int round) {
  std::string name = std::to_string(round);
  name.insert(0, 1, 'r');
  return name.append(".wav");
}
}  // namespace

std::int32_t CareerGame::RoundLength() const {
  return rules_.player_chooses_round_length ? GRoundLength : rules_.round_ms;
}

void CareerGame::BoutLoop() {
  GRoundStart = 0;
  do {
    PumpEvents();
    if (GRoundStart == 0) StartRound();
    PumpEvents();
    Reseed();
    // The pause before the attack: keys pressed now are latched but end nothing.
    const AttackPause& pause = rules_.attack_pause;
    int steps = RandomInt(pause.draw != 0 ? pause.draw : GLevel) + pause.first;
    if (pause.near_knockout_steps != 0 && GDamage == KnockoutThreshold[GLevel] - 1) steps = pause.near_knockout_steps;
    TimedWait(pause.step_ms * steps);
    // The clock is tested once per pass: an attack begun just in time is played in full.
    if (GetTickCount() < GRoundStart + RoundLength()) {
      AttackCycle();
    } else if (GRound == kLastRound) {
      LastRoundBell();
    } else {
      RoundBreak();
    }
  } while (!BoutOver());
}

void CareerGame::StartRound() {
  ++GRound;
  if (GRound >= 1 && GRound <= kLastRound) {
    StereoPair(GCue, GEcho, RoundWord(GRound), PairOptions{.gap_ms = kRoundNumberGap});
    WaitWhilePlaying(GEcho);
  }
  TimedWait(1000);
  CueAndWait(GCue, "bell.wav");
  GRoundStart = GetTickCount();
}

void CareerGame::AttackCycle() {
  GKeyCode = 0;
  GShift = 0;
  GPunchType = static_cast<std::int16_t>(RandomInt(kPunchCount));
  const Punch& punch = PunchOf(GPunchType);
  GAttackSide = punch.side;

  // The footstep tells the side; a key pressed during it counts for nothing.
  LoadSound(GCue, "step.wav");
  if (GAttackSide != kCentre) SetPan(GCue, punch.footstep_pan);
  PlayOnce(GCue);
  WaitWhilePlaying(GCue);
  GKeyCode = 0;
  GShift = 0;

  // The punch, pitched up when it goes to the body, swept to its side at once.
  const bool fixed_windows = rules_.reaction_timing == ReactionTiming::kFixedFromTheStart;
  const int window = rules_.reaction_window[static_cast<std::size_t>(GLevel)];
  if (fixed_windows) GReactionWindow = static_cast<std::int16_t>(window);
  LoadSound(GCue, punch.sound);
  if (punch.body) SetFrequency(GCue, kBodyPunchHz);
  if (fixed_windows) GWaitStart = GetTickCount();  // the first reaction window starts here
  PlayOnce(GCue);
  if (punch.sweep.step != 0) SweepPan(GCue, punch.sweep.from, punch.sweep.to, punch.sweep.step);

  // The player's reaction.
  if (!fixed_windows) {
    // A chord cuts the punch short and then ends the window at once.
    WaitWhilePlaying(GCue, KeyTest::Chord());
    TimedWait(window, Skip{KeyTest::Chord()});
  } else {
    // The first window always runs its full length; a chord only silences the punch.
    PumpUntilPast(GReactionWindow, [this] {
      if (IsChord()) StopSound(GCue);
    });
    StopSound(GCue);
    TimedWait(GReactionWindow, Skip{KeyTest::Chord()});
  }

  // The swing moves in from the side; with fixed windows it lasts one window.
  const Swing& swing = rules_.swing[static_cast<std::size_t>(GLevel)];
  const int mirror = GAttackSide == kRightSide ? -1 : 1;
  if (!fixed_windows) {
    if (GAttackSide == kCentre) {
      CueAndWait(GEcho, swing.centre);
    } else {
      LoadSound(GEcho, swing.sound);
      StepPan(GEcho, mirror * swing.from, mirror * swing.to, mirror * swing.step, kSwingStepMs);
      WaitWhilePlaying(GEcho);
    }
  } else if (GAttackSide == kCentre) {
    LoadSound(GEcho, swing.centre);
    PlayFor(GEcho, GReactionWindow);
  } else {
    LoadSound(GEcho, swing.sound);
    GSwingStart = GetTickCount();
    GSwingFrom = static_cast<std::int16_t>(mirror * swing.from);
    GSwingTo = static_cast<std::int16_t>(mirror * swing.to);
    GSwingStep = static_cast<std::int16_t>(mirror * swing.step);
    StepPan(GEcho, GSwingFrom, GSwingTo, GSwingStep, kSwingStepMs);
    WaitUntilPast(GSwingStart, GReactionWindow);
    StopSound(GEcho);
  }

  ResolveDefence();
}

std::vector<std::string> BoutSounds(const Ruleset& rules) {
  std::vector<std::string> names{
      "step.wav",      "jabhead.wav",       "hookhead.wav",     "bell.wav",  "block.wav",    "misshead.wav",
      "defense.wav",   "hmmid.wav",         "hmhead.wav",       "hmuc.wav",  "cheer4.wav",   "dizzy.wav",
      "hitcanvas.wav", "endcrowdstart.wav", "endcrowdloop.wav", "fight.wav", "continue.wav", "cheer3.wav"};
  for (int round = 1; round <= kLastRound; ++round) names.push_back(RoundWord(round));
  for (std::size_t i = 1; i < kCountWords.size(); ++i) names.emplace_back(kCountWords[i]);
  for (const auto& kind : kLandedSounds) {
    for (const LandedSound& s : kind) {
      if (!s.sound.empty()) names.emplace_back(s.sound);
    }
  }
  for (std::int16_t level = 1; level <= rules.championship; ++level) {
    names.emplace_back(rules.swing[static_cast<std::size_t>(level)].sound);
    names.emplace_back(rules.swing[static_cast<std::size_t>(level)].centre);
  }
  return names;
}

}  // namespace ringcall::career
