// Defence, counter-punching and scoring: the chord the player pressed is
// judged against the punch type; a right one blocks or evades and opens the
// counter window, a wrong or missing one lets the punch land. Both counts are
// kept here, with the warnings one punch from the floor and the knockdowns.
#include "career/attack_tables.h"
#include "career/career_game.h"

namespace ringcall::career {

namespace {
constexpr int kBlowBeforeCheerMs = 150;
constexpr int kNoCounterMs = 250;
// A wrong counter made with these modifiers is evaded at the miss sound's own rate.
constexpr std::int16_t kEvadedAtOwnRate1 = mask::kShift, kEvadedAtOwnRate2 = mask::kCtrl | mask::kAlt;
}  // namespace

void CareerGame::ResolveDefence() {
  const Punch& punch = PunchOf(GPunchType);
  // The modifiers must be exactly the chord's: Ctrl+Shift+G does not defend Ctrl+G's punch.
  if (GShift == punch.defence.modifier && GKeyCode == punch.defence.key) {
    GHitFlag = 0;
    LoadSound(GCue, punch.defended);
    if (punch.defended_pitched) SetFrequency(GCue, kBodyPunchHz);
    PlayOnce(GCue);
    WaitWhilePlaying(GCue);
  } else {
    GHitFlag = 1;
  }
  if (GHitFlag == 1) {
    TakeHit();
  } else {
    TryCounter();
  }
}

void CareerGame::LandBlow(std::string_view sound, bool hold, int cheer_wait, int draw) {
  if (draw == 1) {
    // One time in four the crowd cheers: the blow sounds on under the cheer.
    LoadSound(GCue, sound);
    if (hold) {
      HoldPlaying({&GCue}, kBlowBeforeCheerMs);
    } else {
      PlayFor(GCue, kBlowBeforeCheerMs);
    }
    CrowdCheer(cheer_wait);
  } else {
    CueAndWait(GCue, sound);
  }
}

void CareerGame::TakeHit() {
  const int draw = RandomInt(4);
  const Punch& punch = PunchOf(GPunchType);
  const Start start = rules_.hit_start[static_cast<std::size_t>(GPunchType)];
  LandBlow(punch.hit, start == Start::kHoldPlaying, punch.hit_cheer_wait, draw);

  const std::int16_t thr = Threshold();
  const std::int16_t dmg = HitDamage[static_cast<std::size_t>(GLevel)];
  GDamage = static_cast<std::int16_t>(GDamage + dmg);
  if (GDamage >= thr) GStandRatio = StandRatio::Of(GLanded, GDamage);
  if (GDamage < thr && GDamage >= thr - dmg) CueAndWait(GCue, "dizzy.wav");
  // A player who has dealt no more than half of what he took stays down; the bout ends after this pass.
  if (GDamage >= thr && GStandRatio.AboveHalf()) KnockdownAndRise(Floored::kPlayer);
}

void CareerGame::TryCounter() {
  GCounterWindow = rules_.counter_window[static_cast<std::size_t>(GLevel)];
  GKeyCode = 0;
  GShift = 0;
  LoadSound(GCue, "defense.wav");
  if (GCounterWindow > 0) {
    PlayFor(GCue, GCounterWindow, Skip{KeyTest::Chord(), {&GCue}});
  } else {
    PlayOnce(GCue);
    WaitWhilePlaying(GCue, KeyTest::Chord());
  }

  // Only the last key-down counts, and only a real chord.
  if (GShift == 0 || vk::IsModifierKey(GKeyCode)) {
    GShift = 0;
    GKeyCode = 0;
  }
  const Chord counter = PunchOf(GPunchType).counter;
  if (GShift != 0 && GKeyCode != 0) GCounterResult = CounterResult::kWrong;
  if (GShift == counter.modifier && GKeyCode == counter.key) GCounterResult = CounterResult::kLanded;
  if (GShift == 0 || GKeyCode == 0) GCounterResult = CounterResult::kNone;

  if (GCounterResult == CounterResult::kLanded) {
    // One time in four the crowd cheers the blow.
    int draw = RandomInt(4);
    // The counter's modifier tells the kind of blow (Shift the head, Ctrl the
    // body); Shift+H is the uppercut.
    landed_blow = GShift == mask::kCtrl ? BlowKind::kBody : BlowKind::kHead;
    if (GShift == kShiftH.modifier && GKeyCode == kShiftH.key) landed_blow = BlowKind::kUppercut;
    // A blow to the body or an uppercut draws the cheer a second time and
    // keeps the second draw: the random stream moves on twice for them.
    if (landed_blow == BlowKind::kBody || landed_blow == BlowKind::kUppercut) draw = RandomInt(4);
    const auto kind = static_cast<std::size_t>(landed_blow);
    const std::size_t set = GLevel <= kLastLightLevel ? 0 : 1;
    const LandedSound& blow = kLandedSounds[kind][set];
    const Start start = rules_.landed_start[kind][set];
    LandBlow(blow.sound, start == Start::kHoldPlaying, blow.cheer_wait, draw);

    const std::int16_t thr = Threshold();
    ++GLanded;
    if (GLanded == thr) GStandRatio = StandRatio::Of(GDamage, GLanded);
    if (GLanded + 1 == thr) CueAndWait(GCue, "dizzy.wav");
    if (GLanded == thr && GStandRatio.AboveHalf()) KnockdownAndRise(Floored::kOpponent);
  } else if (GCounterResult == CounterResult::kWrong) {
    // The opponent blocks or evades the wrong counter.
    if (RandomInt(2) == 1) {
      CueAndWait(GCue, "block.wav");
    } else {
      LoadSound(GCue, "misshead.wav");
      if (GShift != kEvadedAtOwnRate1 && GShift != kEvadedAtOwnRate2) SetFrequency(GCue, kBodyPunchHz);
      PlayOnce(GCue);
      WaitWhilePlaying(GCue);
    }
  } else {
    TimedWait(kNoCounterMs);
  }
}

void CareerGame::CrowdCheer(int ms) {
  StereoPair(GCheerRight, GCheerLeft, "cheer4.wav", PairOptions{.gap_ms = 1});
  TimedWait(ms);
}

}  // namespace ringcall::career
