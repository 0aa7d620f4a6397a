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

namespace ringcall::career {

// Who went down in a knockdown.
enum class Floored { kPlayer, kOpponent };

inline constexpr std::int16_t kLastRound = 12;
// A minute of round length, in ms.
inline constexpr std::int32_t kMinuteMs = 60000;
// GRound after the last bell: the bout went the distance.
inline constexpr std::int16_t kWentTheDistance = 13;

// What the counter chord did (GCounterResult).
enum class CounterResult : std::int16_t {
  kWrong = 0,   // a chord, but not the counter: the opponent blocks or evades it
  kLanded = 1,  // the punch's counter chord: the player's blow lands
  kNone = 2,    // no chord at all
};

// The kind of the player's landed blow, which chooses its sound: a punch to
// the head (a Shift counter), to the body (a Ctrl counter), or the uppercut (Shift+H).
enum class BlowKind : std::int16_t { kNone = 0, kHead = 1, kBody = 2, kUppercut = 3 };

// The career's state, kept for the life of the program: the level, the round
// length, the options menu's, and the ruleset's per-level tables.
struct CareerState {
  std::int16_t GLevel = 0;
  std::int16_t GRoundMinutes = 0;  // where the player chooses the round length; saved
  std::int32_t GRoundLength = 0;   // GRoundMinutes x kMinuteMs
  std::int16_t GLostBout = 0;      // 1 after a lost bout, for the options menu
  std::int16_t GMenuChoice = 0;    // the options menu's entry
  std::int16_t GRestart = 0;       // 1 ends the frame's loop

  // Refilled from the ruleset by FillRuleset at every pass of the frame.
  LevelTable<std::int16_t> KnockoutThreshold{};
  LevelTable<std::int16_t> HitDamage{};
  LevelTable<std::int16_t> KnockdownRecovery{};
  LevelTable<std::string_view> LaughSound{};
  LevelTable<std::string_view> LevelWord{};
  std::array<std::int16_t, 4> MinuteKey{};
  std::array<std::string_view, 4> MinuteWord{};
};

// One bout's state: the counts, the round clock and the attack being played.
// ResetBout clears the counts and the round between bouts.
struct BoutState {
  std::int16_t GRound = 0;
  std::int16_t GLanded = 0;  // the player's landed counters
  std::int16_t GDamage = 0;  // the damage the player has taken
  StandRatio GStandRatio;    // decides whether a floored boxer rises
  Tick GRoundStart = 0;      // 0 until the round's bell

  // The attack.
  std::int16_t GPunchType = 0;   // 1..9, the shared punch table's row
  std::int16_t GAttackSide = 0;  // kLeftSide, kRightSide or kCentre
  std::int16_t GHitFlag = 0;     // 1: the punch landed on the player
  CounterResult GCounterResult = CounterResult::kWrong;
  BlowKind landed_blow = BlowKind::kNone;  // the kind of the last counter that landed
  std::int16_t GCounterWindow = 0;         // ms; 0 where the window is "defense.wav" itself
  std::int16_t GReactionWindow = 0;        // ms, where the windows are fixed from the punch's start
  // The side swing where it is cut at the end of the window: its start, and
  // the start, end and step of its pan sweep.
  Tick GSwingStart = 0;
  std::int16_t GSwingFrom = 0, GSwingTo = 0, GSwingStep = 0;
};

struct GameState : CareerState, BoutState {};

// The game owns its state; the scripts in the files named below read and
// change it. A test harness derives from the game to set the state and drive
// the single steps of a bout (the protected part); nothing else reaches in.
class CareerGame : public Program, protected GameState {
 public:
  CareerGame(Runtime& runtime, const Ruleset& rules);

  int BufferFlags() const override { return buffer_flags::kAll; }
  void Run() override;                                 // career_frame.cpp: start-up, then OuterLoop forever
  void OnKey(KeyDown key) override;                    // career_frame.cpp: the latch, then Ctrl+X
  PlayerKeyFacts FactsForPlayerKeys() const override;  // career_frame.cpp

  const Ruleset& rules() const { return rules_; }

 protected:
  GameState& state() { return *this; }

  // ---- Channels ------------------------------------------------------------
  SoundChannel GCue{runtime().sound(), "GCue"};
  SoundChannel GEcho{runtime().sound(), "GEcho"};
  SoundChannel GCrowdRight{runtime().sound(), "GCrowdRight"};
  SoundChannel GCrowdLeft{runtime().sound(), "GCrowdLeft"};
  SoundChannel GArena{runtime().sound(), "GArena"};
  SoundChannel GCheerRight{runtime().sound(), "GCheerRight"};
  SoundChannel GCheerLeft{runtime().sound(), "GCheerLeft"};
  SoundChannel GBell{runtime().sound(), "GBell"};
  std::optional<SoundChannel> GVoice;      // where the ruleset has its own voice channels
  std::optional<SoundChannel> GFinalBell;  // where the ruleset has its own voice channels

  // career_state.cpp: the tables and the reset between bouts.
  void FillRuleset();
  void ResetBout();

  // career_frame.cpp: the loop of bouts from the level set.
  void CareerLoop();

  // bout_loop.cpp: the round clock and the attack cycle.
  void BoutLoop();
  void StartRound();
  void AttackCycle();

  // defence.cpp: defence, counter and scoring.
  void ResolveDefence();
  void TakeHit();
  void TryCounter();

  // knockdowns.cpp: knockdowns, counts and the end of a bout.
  void KnockdownAndRise(Floored floored);
  void RoundBreak();
  void LastRoundBell();
  bool BoutOver() const;
  void EndBout();

  // bout_result.cpp and options_menu.cpp: the result and the options menu.
  void BoutResult();
  void OptionsMenu();

 private:
  // career_state.cpp: the save file.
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
  // failure has been reported through Warn (heard and shown), the old save
  // file is untouched, and the caller decides: "save and continue" goes on,
  // "save and exit" offers the menu again. A level the game does not have is
  // never written: the program stops with a report instead.
  bool WriteSaveFile();
  // Stops the program with a report when GLevel is not one of the game's
  // levels (1 to the championship), before it can be saved or pick a bout's
  // sounds. `when` says what was about to happen.
  void CheckLevel(std::string_view when) const;

  // career_frame.cpp: the frame, title and career start, and Ctrl+X.
  void OuterLoop();
  void TitleSequence();
  void CareerStart();
  void AnnounceCareer();  // "startingatlevel", level, "with", minutes, "minuterounds"
  void Farewell();

  // bout_introduction.cpp
  void BoutIntroduction();
  void CallIntoCorner(const CornerCall& call);
  void AnnounceBlackCornerLevel();

  // bout_loop.cpp
  std::int32_t RoundLength() const;  // korlu 180000 ms, vennor GRoundLength

  // defence.cpp
  void CrowdCheer(int ms);
  // A landed blow's sound: with the crowd's cheer when `draw` is 1, started by HoldPlaying or PlayFor.
  void LandBlow(std::string_view sound, bool hold, int cheer_wait, int draw);

  // knockdowns.cpp
  std::int16_t Threshold() const;  // KnockoutThreshold[GLevel]
  SoundChannel& FallChannel();     // where "hitcanvas.wav" sounds
  void Count(int to);              // "one.wav" .. the word for `to`, 250 ms apart

  // bout_result.cpp: the result announcements and the conquest.
  void AnnounceWords(const std::array<std::string_view, 4>& words);
  void AnnounceLevelNumber();
  void AnnounceWinner(bool title_kept);
  void CheerPair(std::string_view sound);
  void FadeEndCrowd(int step);
  void LowerLevelAfterLoss();
  void Conquest();

  // options_menu.cpp: the options menu's entries.
  // Carries out GMenuChoice; false when it could not be (a "save and exit"
  // whose save failed) and the menu must be offered again.
  bool CarryOutMenuEntry();
  [[noreturn]] void LeaveFromMenu();

  // career_cues.cpp: cue patterns the career scripts share.
  // LoadSound, then PlayFor `ms` with the skip rule (the sound is not stopped when the time is up).
  void HoldCue(SoundChannel& channel, std::string_view name, int ms, const Skip& skip = {});

  const Ruleset& rules_;
};

std::unique_ptr<Program> MakeKorlu(Runtime& runtime);
std::unique_ptr<Program> MakeVennor(Runtime& runtime);

// Every sound file each game can load: the union of what its scripts and
// tables name. Each part of the engine lists its own (the functions below).
std::vector<std::string> KorluSounds();
std::vector<std::string> VennorSounds();
// The sounds the player turns down as the background: the title and menu
// music, the crowd beds and the closing song. The cheers and the roar at a
// knockdown tell how a bout goes, so they stay with the other sounds.
std::vector<std::string> CareerBackgroundSounds();

std::vector<std::string> FrameSounds(const Ruleset& rules);         // career_frame.cpp
std::vector<std::string> IntroductionSounds(const Ruleset& rules);  // bout_introduction.cpp
std::vector<std::string> BoutSounds(const Ruleset& rules);          // bout_loop.cpp, defence.cpp, knockdowns.cpp
std::vector<std::string> ResultSounds(const Ruleset& rules);        // bout_result.cpp, with MenuSounds
std::vector<std::string> MenuSounds(const Ruleset& rules);          // options_menu.cpp

}  // namespace ringcall::career
