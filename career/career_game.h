#pragma once
// The career bout engine that drives both korlu and vennor. One program object
// holds the whole career state for the life of the process, under the names
// the games use; the operations are spread over the files named beside them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "career/punch_table.h"
#include "career/ruleset.h"
#include "career/save_file.h"
#include "career/stand_ratio.h"
#include "runtime/program.h"

namespace ringcall::testing {
class BoutHarness;
}  // namespace ringcall::testing

namespace ringcall::career {

// Who went down in a knockdown.
enum class Floored { kPlayer, kOpponent };

inline constexpr std::int16_t kLastRound = 12;
// GRound after the last bell: the bout went the distance.
inline constexpr std::int16_t kWentTheDistance = 13;

class CareerGame final : public Program {
 public:
  CareerGame(Runtime& runtime, const Ruleset& rules);

  int BufferFlags() const override { return buffer_flags::kAll; }
  void Run() override;               // career_frame.cpp: start-up, then OuterLoop forever
  void OnKey(KeyDown key) override;  // career_frame.cpp: the latch, then Ctrl+X

  const Ruleset& rules() const { return rules_; }

  // ---- Career and bout state ------------------------------------------------
  std::int16_t GLevel = 0;
  std::int16_t GRound = 0;
  std::int16_t GLanded = 0;
  std::int16_t GDamage = 0;
  StandRatio GStandRatio;
  std::int16_t GHitFlag = 0;
  std::int16_t GCounterResult = 0;
  std::int16_t GPunchType = 0;
  std::int16_t GAttackSide = 0;
  Tick GRoundStart = 0;
  std::int16_t GLostBout = 0;
  std::int16_t GMenuChoice = 0;
  std::int16_t GCounterWindow = 0;     // korlu
  std::int16_t GReactionWindow = 0;    // vennor
  std::int16_t GRoundMinutes = 0;      // vennor; saved
  std::int32_t GRoundLength = 0;       // vennor: GRoundMinutes x 60000
  Tick GSwingStart = 0;                // vennor
  std::int16_t GRestart = 0;
  // vennor's side swing: start, end and step of its pan sweep.
  std::int16_t GSwingFrom = 0, GSwingTo = 0, GSwingStep = 0;

  // ---- Per-level tables, refilled by FillRuleset ----------------------------
  LevelTable<std::int16_t> KnockoutThreshold{};
  LevelTable<std::int16_t> HitDamage{};
  LevelTable<std::int16_t> KnockdownRecovery{};
  LevelTable<std::string_view> LaughSound{};    // vennor
  LevelTable<std::string_view> LevelWord{};     // vennor
  std::array<std::int16_t, 4> MinuteKey{};      // vennor
  std::array<std::string_view, 4> MinuteWord{}; // vennor

  // ---- Channels ------------------------------------------------------------
  SoundChannel GCue{runtime().sound(), "GCue"};
  SoundChannel GEcho{runtime().sound(), "GEcho"};
  SoundChannel GCrowdRight{runtime().sound(), "GCrowdRight"};
  SoundChannel GCrowdLeft{runtime().sound(), "GCrowdLeft"};
  SoundChannel GArena{runtime().sound(), "GArena"};
  SoundChannel GCheerRight{runtime().sound(), "GCheerRight"};
  SoundChannel GCheerLeft{runtime().sound(), "GCheerLeft"};
  SoundChannel GBell{runtime().sound(), "GBell"};
  std::optional<SoundChannel> GVoice;      // vennor only
  std::optional<SoundChannel> GFinalBell;  // vennor only

 private:
  // career_state.cpp: the tables, the reset between bouts, the save file.
  void FillRuleset();
  void ResetBout();
  // Reads the save file ("korlu.com" / "vennor.com" in the current directory)
  // into GLevel, and in vennor GRoundMinutes; it sets nothing else (not
  // GRoundLength). Only a valid career is taken: a level of 1 to the
  // championship level and, in vennor, 1 to 3 minutes. Unless the result is
  // kLoaded, GLevel and GRoundMinutes are left as they were, so options entry 5
  // can call it as it stands: the career simply goes on as it is. A file that
  // cannot be read or holds no valid career (kBad) has already been reported
  // with a one-line note naming the file and the fault; a missing file
  // (kMissing: nothing was ever saved) is reported by nothing.
  SaveRead ReadSaveFile();
  // Saves GLevel (vennor: and GRoundMinutes) so that the save file is never
  // left half written: true once the new file is in place. On false the
  // failure has been reported on stderr and in a message box, the old save
  // file is untouched, and the caller simply goes on (a "save and exit" still
  // exits).
  bool WriteSaveFile();

  // career_frame.cpp: the frame, title and career start, and Ctrl+X.
  void OuterLoop();
  void TitleSequence();
  void CareerStart();
  void CareerLoop();
  void AnnounceCareer();  // "startingatlevel", level, "with", minutes, "minuterounds"
  void Farewell();

  // bout_introduction.cpp
  void BoutIntroduction();
  void CallIntoCorner(const CornerCall& call);
  void AnnounceBlackCornerLevel();

  // bout_loop.cpp: the round clock and the attack cycle.
  void BoutLoop();
  void StartRound();
  void AttackCycle();
  std::int32_t RoundLength() const;  // korlu 180000 ms, vennor GRoundLength

  // defence.cpp: defence, counter and scoring.
  void ResolveDefence();
  void TakeHit();
  void TryCounter();
  void CrowdCheer(int ms);
  // A landed blow's sound: with the crowd's cheer when `draw` is 1, started by HoldPlaying or PlayFor.
  void LandBlow(std::string_view sound, bool hold, int cheer_wait, int draw);

  // knockdowns.cpp: knockdowns, counts and the end of a bout.
  void KnockdownAndRise(Floored floored);
  void RoundBreak();
  void LastRoundBell();
  bool BoutOver() const;
  void EndBout();
  std::int16_t Threshold() const;  // KnockoutThreshold[GLevel]
  SoundChannel& FallChannel();     // where "hitcanvas.wav" sounds
  void Count(int to);              // "one.wav" .. the word for `to`, 250 ms apart

  // bout_result.cpp: the result announcements and the conquest.
  void BoutResult();
  void AnnounceWords(const std::array<std::string_view, 4>& words);
  void AnnounceLevelNumber();
  void CheerPair(std::string_view sound);
  void FadeEndCrowd(int step);
  void LowerLevelAfterLoss();
  void Conquest();

  // options_menu.cpp: the options menu and its entries.
  void OptionsMenu();
  void CarryOutMenuEntry();
  [[noreturn]] void LeaveFromMenu();

  // career_cues.cpp: cue patterns the career scripts share.
  // LoadSound, then PlayFor `ms` with the skip rule (the sound is not stopped when the time is up).
  void HoldCue(SoundChannel& channel, std::string_view name, int ms, const Skip& skip = {});

  const Ruleset& rules_;

  // Tests drive single steps of a bout from a given state.
  friend class testing::BoutHarness;
};

std::unique_ptr<Program> MakeKorlu(Runtime& runtime);
std::unique_ptr<Program> MakeVennor(Runtime& runtime);

// Every sound file each game can load: the union of what its scripts and
// tables name. Each part of the engine lists its own (the functions below).
std::vector<std::string> KorluSounds();
std::vector<std::string> VennorSounds();

std::vector<std::string> FrameSounds(const Ruleset& rules);         // career_frame.cpp
std::vector<std::string> IntroductionSounds(const Ruleset& rules);  // bout_introduction.cpp
std::vector<std::string> BoutSounds(const Ruleset& rules);          // bout_loop.cpp, defence.cpp, knockdowns.cpp
std::vector<std::string> ResultSounds(const Ruleset& rules);        // bout_result.cpp, with MenuSounds
std::vector<std::string> MenuSounds(const Ruleset& rules);          // options_menu.cpp

}  // namespace ringcall::career
