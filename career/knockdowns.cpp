// Knockdowns, the break between rounds, the bells after the last round and the
// closing sequence of a bout: the fall, the crowd, the count and the bells, up
// to the pause before the result is announced.
#include <algorithm>

#include "career/attack_tables.h"
#include "career/career_game.h"

namespace ringcall::career {

namespace {
constexpr int kFallMs = 1200;
constexpr int kEndCrowdVolume = -50;
constexpr int kCountGapMs = 250;
constexpr int kShortBellMs = 250;
}  // namespace

std::int16_t CareerGame::Threshold() const { return KnockoutThreshold[static_cast<std::size_t>(GLevel)]; }

// The fall sounds on the voice channel where the game has one, else on the announcer's.
SoundChannel& CareerGame::FallChannel() { return rules_.own_voice_channels ? *GVoice : GCue; }

void CareerGame::Count(int to) {
  for (int i = 1; i <= to; ++i) {
    CueAndWait(GCue, kCountWords[static_cast<std::size_t>(i)]);
    TimedWait(kCountGapMs);
  }
}

void CareerGame::KnockdownAndRise(Floored floored) {
  // Both counts fall, whoever went down.
  const std::int16_t recovery = KnockdownRecovery[static_cast<std::size_t>(GLevel)];
  GLanded = static_cast<std::int16_t>(std::max(0, GLanded - recovery));
  GDamage = static_cast<std::int16_t>(std::max(0, GDamage - recovery));

  SoundChannel& fall = FallChannel();
  LoadSound(fall, "hitcanvas.wav");
  PlayFor(fall, kFallMs);
  StereoPair(GArena, GEcho, "endcrowdstart.wav", PairOptions{.gap_ms = 1, .volume = kEndCrowdVolume});
  WaitWhilePlaying(GEcho);
  // When the player is down the two copies of the roar start together.
  StereoPair(GArena, GEcho, "endcrowdloop.wav",
             PairOptions{.gap_ms = floored == Floored::kOpponent ? 1 : -1, .volume = kEndCrowdVolume, .loop = true});

  Count(RandomInt(7) + 2);  // up to three at least, nine at most
  FadePair(GArena, GEcho, 300, -3000);
  TimedWait(250);
  CueAndWait(GCue, "fight.wav");
}

void CareerGame::RoundBreak() {
  CueAndWait(GBell, "bell.wav");
  GRoundStart = 0;
  GKeyCode = 0;
  // Any key ends the break, a modifier alone included; there is no time limit.
  LoadSound(GCue, "continue.wav");
  PlayOnce(GCue);
  WaitForKey(KeyTest::Any());
  StopSound(GCue);
  if (rules_.round_break_resets_counts) {
    // The champion starts every round fresh; the challenger carries the rounds behind him.
    GDamage = 0;
    GLanded = GRound;
  }
}

void CareerGame::LastRoundBell() {
  GRound = kWentTheDistance;
  // The bout goes to the titleholder.
  if (rules_.player_holds_title) {
    GDamage = 0;
    GLanded = Threshold();
  } else {
    GLanded = 0;
    GDamage = Threshold();
  }
  for (int i = 0; i < 4; ++i) {
    LoadSound(GCue, "bell.wav");
    PlayFor(GCue, kShortBellMs);
  }
  if (rules_.own_voice_channels) {
    LoadSound(*GFinalBell, "bell.wav");
    PlayFor(*GFinalBell, 175);
  } else {
    CueAndWait(GCue, "bell.wav");
    TimedWait(1370);
  }
}

bool CareerGame::BoutOver() const { return GLanded == Threshold() || GDamage >= Threshold(); }

void CareerGame::EndBout() {
  const bool stayed_down = GRound < kWentTheDistance;
  if (stayed_down) {
    SoundChannel& fall = FallChannel();
    LoadSound(fall, "hitcanvas.wav");
    PlayFor(fall, kFallMs);
  }
  if (rules_.end_crowd_rises) {
    StereoPair(GArena, GEcho, "endcrowdstart.wav", PairOptions{.gap_ms = 1, .volume = kEndCrowdVolume});
    WaitWhilePlaying(GEcho);
  }
  StereoPair(GArena, GEcho, "endcrowdloop.wav", PairOptions{.gap_ms = 1, .volume = kEndCrowdVolume, .loop = true});
  if (stayed_down) {
    Count(9);
    CueAndWait(GCue, kCountWords[10]);
  }

  int pause = 0;
  StopSound(GCrowdRight);
  StopSound(GCrowdLeft);
  if (GDamage >= Threshold()) {
    if (stayed_down) CrowdCheer(750);
  } else {
    pause = 1000;
    LoadSound(GCheerRight, "cheer3.wav");
    PlayFor(GCheerRight, 750);
  }
  if (stayed_down) {
    for (int i = 0; i < 4; ++i) {
      LoadSound(GCue, "bell.wav");
      PlayFor(GCue, kShortBellMs);
    }
    CueAndWait(GCue, "bell.wav");
  }
  TimedWait(pause);
}

}  // namespace ringcall::career
