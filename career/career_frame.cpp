// The frame of both career games: the title, the career start from the save
// file, the loop of bouts, and the Ctrl+X farewell that ends the game from
// anywhere.
#include <string>

#include "career/career_game.h"

namespace ringcall::career {

namespace {

constexpr KeyTest kEscape{vk::kEscape};
// Ctrl+X alone, not with Shift or Alt.
constexpr KeyTest kLeave = KeyTest::Exactly(vk::Letter('X'), mask::kCtrl);
constexpr std::int16_t kResume = vk::Letter('R');
constexpr std::int16_t kNewCareer = vk::Letter('C');
constexpr KeyTest kResumeOrNew{kResume, kNewCareer};

}  // namespace

void CareerGame::Run() { OuterLoop(); }

void CareerGame::OnKey(KeyDown key) {
  GKeyCode = key.code;
  GShift = key.mask;
  // Ctrl+X leaves. The farewell never returns, so it replaces whatever the
  // key interrupted; held down, each auto-repeat starts it anew.
  if (Latched(kLeave)) StartSequence([this] { Farewell(); });
}

PlayerKeyFacts CareerGame::FactsForPlayerKeys() const {
  return {HelpClipOf(rules_.program), CareerBackgroundSounds(), kLeave};
}

void CareerGame::OuterLoop() {
  do {
    GRestart = 0;
    ResetBout();
    FillRuleset();
    GKeyCode = 0;
    TitleSequence();
    CareerStart();
    CareerLoop();
  } while (GRestart != 1);
}

// One Escape ends the whole title: the latch is not cleared between the steps,
// so each later step sees it and ends after one pass.
void CareerGame::TitleSequence() {
  StereoPair(GCue, GEcho, "introduction.wav", {.gap_ms = 1, .loop = true, .skip = Skip(kEscape, {&GCue})});
  TimedWait(7000, Skip(kEscape, {&GEcho, &GCue}));
  CueAndWait(GCrowdRight, "quellbrand.wav", kEscape);
  TimedWait(1300, Skip(kEscape));
  CueAndWait(GCrowdRight, "torvane.wav", kEscape);
  TimedWait(rules_.title_pause_ms, Skip(kEscape));
  if (!rules_.title_last_word.empty()) CueAndWait(GCrowdRight, rules_.title_last_word, kEscape);
  FadePair(GCue, GEcho, 50, -2500, kEscape);
  GKeyCode = 0;
}

void CareerGame::CareerStart() {
  // A missing save file, or one that holds no valid career, starts a new career.
  if (ReadSaveFile() != SaveRead::kLoaded) GLevel = 1;

  if (GLevel > 1) {
    // "Saved game": R resumes it, C starts a new career; during the prompt or after it.
    LoadSound(GCue, "savedgame.wav");
    PlayOnce(GCue);
    WaitWhilePlaying(GCue, kResumeOrNew);
    WaitForKey(kResumeOrNew);
    if (GKeyCode == kNewCareer) {
      GLevel = 1;
    } else if (rules_.player_chooses_round_length) {
      GRoundLength = GRoundMinutes * kMinuteMs;
      AnnounceCareer();
    }
  }

  if (rules_.player_chooses_round_length && GLevel == 1) {
    // The round length: the keys 1, 2 and 3 of the main keyboard.
    LoadSound(GCue, "mr.wav");
    PlayOnce(GCue);
    WaitForKey({MinuteKey[1], MinuteKey[2], MinuteKey[3]});
    for (std::int16_t n = 1; n <= 3; ++n) {
      if (GKeyCode != MinuteKey[n]) continue;
      GRoundMinutes = n;
      GRoundLength = n * kMinuteMs;
      StopSound(GCue);
    }
    CueAndWait(*GVoice, WavName(MinuteWord[GRoundMinutes]));
    CueAndWait(*GVoice, "minuterounds.wav");
  }

  TimedWait(1000);
}

void CareerGame::CareerLoop() {
  while (GLevel <= rules_.championship) {
    CheckLevel("begin the next bout");
    BoutIntroduction();
    BoutLoop();
    EndBout();
    BoutResult();
  }
}

// vennor: "starting at level", the level, "with", the minutes, "minute rounds".
void CareerGame::AnnounceCareer() {
  CheckLevel("announce the career");
  CueAndWait(*GVoice, "startingatlevel.wav");
  CueAndWait(*GVoice, WavName(LevelWord[GLevel]));
  CueAndWait(*GVoice, "with.wav");
  CueAndWait(*GVoice, WavName(MinuteWord[GRoundMinutes]));
  CueAndWait(*GVoice, "minuterounds.wav");
}

// "Leaving", on the voice channel after silencing the announcer where the game
// has one, else on the announcer's channel. The crowd plays on to the end.
void CareerGame::Farewell() {
  if (rules_.own_voice_channels) {
    StopSound(GCue);
    LoadSound(*GVoice, "leaving.wav");
    PlayOnce(*GVoice);
    WaitWhilePlaying(*GVoice);
  } else {
    LoadSound(GCue, "leaving.wav");
    PlayOnce(GCue);
    WaitWhilePlaying(GCue);
  }
  EndProgram();
}

std::vector<std::string> FrameSounds(const Ruleset& rules) {
  std::vector<std::string> names{"introduction.wav", "quellbrand.wav", "torvane.wav", "savedgame.wav", "leaving.wav"};
  if (!rules.title_last_word.empty()) names.emplace_back(rules.title_last_word);
  if (rules.player_chooses_round_length) {
    names.insert(names.end(), {"mr.wav", "startingatlevel.wav", "with.wav", "minuterounds.wav"});
    for (std::int16_t level = 1; level <= rules.championship; ++level)
      names.push_back(WavName(rules.level_word[level]));
    for (std::size_t n = 1; n < rules.minute_word.size(); ++n) names.push_back(WavName(rules.minute_word[n]));
  }
  return names;
}

}  // namespace ringcall::career
