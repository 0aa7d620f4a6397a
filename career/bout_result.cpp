// The end of a bout's pass: the announcer names the winner, the career level
// moves, a won championship ends the career with the conquest, and otherwise
// the options menu follows. The pass ends by raising GLevel.
#include <array>
#include <initializer_list>
#include <string>

#include "career/career_game.h"

namespace ringcall::career {

namespace {
constexpr std::array<std::string_view, 4> kTitleKept{"thewinner.wav", "andstill.wav", "thechampionof.wav", "level.wav"};
constexpr std::array<std::string_view, 4> kTitleTaken{"thewinner.wav", "andnew.wav", "championof.wav", "level.wav"};

constexpr std::int16_t kQuit = vk::Letter('Q'), kReturn = vk::Letter('R');
}  // namespace

void CareerGame::AnnounceWords(const std::array<std::string_view, 4>& words) {
  for (std::string_view w : words) CueAndWait(GCue, w);
}

void CareerGame::AnnounceLevelNumber() {
  const auto level = static_cast<std::size_t>(GLevel);
  if (kLevelNumberHold[level] > 0) {
    HoldCue(GCue, kLevelNumber[level], kLevelNumberHold[level]);
  } else {
    CueAndWait(GCue, kLevelNumber[level]);
  }
}

// The winner: at the championship its single sound, elsewhere the words and the level number.
void CareerGame::AnnounceWinner(bool title_kept) {
  if (GLevel == rules_.championship) {
    const ChampionshipSounds& sounds = rules_.championship_sounds;
    HoldCue(GCue, title_kept ? sounds.titleholder_keeps : sounds.challenger_takes, rules_.result_holds.championship_ms);
  } else {
    AnnounceWords(title_kept ? kTitleKept : kTitleTaken);
    AnnounceLevelNumber();
  }
}

void CareerGame::CheerPair(std::string_view sound) {
  StereoPair(GCheerRight, GCheerLeft, sound, PairOptions{.gap_ms = 1});
  WaitWhilePlaying(GCheerLeft);
}

void CareerGame::FadeEndCrowd(int step) { FadePair(GArena, GEcho, step, -3000); }

void CareerGame::LowerLevelAfterLoss() {
  GLevel = GLevel < 3 ? std::int16_t{1} : static_cast<std::int16_t>(GLevel - 2);
}

void CareerGame::BoutResult() {
  const bool championship = GLevel == rules_.championship;
  const bool player_lost = GDamage >= Threshold();
  const ResultHolds& holds = rules_.result_holds;
  const int opponent_hold = holds.opponent_ms[static_cast<std::size_t>(GLevel)];

  // The sequences differ by who holds the title and who wins it.
  if (!rules_.player_holds_title && player_lost) {
    // The champion keeps the title.
    if (GRound == kWentTheDistance) TimedWait(2010);
    AnnounceWinner(/*title_kept=*/true);
    if (!championship) HoldCue(GCue, rules_.opponent[static_cast<std::size_t>(GLevel)], opponent_hold);
    CheerPair("cheer4.wav");
    TimedWait(2000);
    FadeEndCrowd(300);
    GLostBout = 1;
    LowerLevelAfterLoss();
    GKeyCode = 0;
  } else if (!rules_.player_holds_title) {
    // The player takes the title.
    GLostBout = 0;
    AnnounceWinner(/*title_kept=*/false);
    if (championship) {
      CueAndWait(GBell, "cheer3.wav");
    } else {
      HoldCue(GCue, rules_.player, holds.player_ms);
    }
    GKeyCode = 0;
    if (championship) {
      Conquest();
    } else {
      CueAndWait(GBell, "cheer3.wav");
      TimedWait(2000);
      FadeEndCrowd(300);
    }
  } else {
    if (!player_lost) {
      // The player keeps the title.
      if (GRound == kWentTheDistance) TimedWait(2010);
      AnnounceWinner(/*title_kept=*/true);
      HoldCue(GCue, rules_.player, holds.player_ms);
      CheerPair("cheer3.wav");
      TimedWait(2000);
      GLostBout = 0;
    } else {
      // The challenger takes the title, and laughs.
      GLostBout = 1;
      AnnounceWinner(/*title_kept=*/false);
      if (!championship) HoldCue(GCue, rules_.opponent[static_cast<std::size_t>(GLevel)], opponent_hold);
      HoldCue(GBell, "cheer4.wav", 1750);
      CueAndWait(*GVoice, WavName(LaughSound[static_cast<std::size_t>(GLevel)]));
      LowerLevelAfterLoss();
    }
    GKeyCode = 0;
    if (championship && !player_lost) Conquest();
    TimedWait(2000);
    FadeEndCrowd(300);
  }

  if (GLevel < rules_.championship) OptionsMenu();
  ++GLevel;
}

void CareerGame::Conquest() {
  TimedWait(4000);
  FadeEndCrowd(100);
  CueAndWait(GCue, "endsong.wav", KeyTest{vk::kEscape});
  GKeyCode = 0;
  LoadSound(GCue, rules_.conquest);
  PlayOnce(GCue);
  // Only Q and R answer, during the sound or after it.
  WaitWhilePlaying(GCue, KeyTest{kQuit, kReturn});
  WaitForKey(KeyTest{kQuit, kReturn});
  if (GKeyCode == kQuit) EndProgram();
  // R: the level stays at the championship, so the pass's increment ends the career.
}

std::vector<std::string> ResultSounds(const Ruleset& rules) {
  std::vector<std::string> names{"cheer3.wav", "cheer4.wav", "endsong.wav"};
  for (const auto* words : {&kTitleKept, &kTitleTaken}) {
    for (std::string_view w : *words) names.emplace_back(w);
  }
  names.emplace_back(rules.player);
  names.emplace_back(rules.championship_sounds.titleholder_keeps);
  names.emplace_back(rules.championship_sounds.challenger_takes);
  for (std::int16_t level = 1; level < rules.championship; ++level) {
    names.emplace_back(kLevelNumber[static_cast<std::size_t>(level)]);
    names.emplace_back(rules.opponent[static_cast<std::size_t>(level)]);
  }
  names.emplace_back(rules.conquest);
  for (std::int16_t level = 1; level <= rules.championship; ++level) {
    const std::string_view laugh = rules.laugh_sound[static_cast<std::size_t>(level)];
    if (!laugh.empty()) names.push_back(WavName(laugh));
  }
  std::vector<std::string> menu = MenuSounds(rules);
  names.insert(names.end(), menu.begin(), menu.end());
  return names;
}

}  // namespace ringcall::career
