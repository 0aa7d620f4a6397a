#pragma once
// The two career rulesets side by side: korlu (the challenger climbs nine
// levels) and vennor (the champion defends the title against eight). Every
// difference between the games lives here: the values, and for the few steps
// that differ, a property named for what the step does. The bout scripts
// never ask which game they play.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/key_latch.h"

namespace ringcall::career {

// Tables indexed by level from 1; slot 0 is unused.
template <class T>
using LevelTable = std::array<T, 10>;

// The championship bout's single sounds, which replace the chain of words,
// level number and name.
struct ChampionshipSounds {
  std::string_view titleholder_introduced;  // black corner
  std::string_view titleholder_keeps;
  std::string_view challenger_takes;
};

// How a boxer is called into his corner in the bout introduction: his name
// held a while on the announcer's channel, the crowd's cheer, then his laugh
// and a pause where the game has them.
struct CornerCall {
  std::string_view name{};
  int name_ms = 0;           // held this long
  std::string_view cheer{};  // on the arena channel
  int cheer_ms = 0;          // held this long; 0: to its end
  std::string_view laugh{};  // to its end; empty: none
  int pause_ms = 0;          // a pause that Escape skips; 0: none
};

// How a landed blow's sound is started for the 150 ms before a cheer: held
// playing, or played for the time.
enum class Start { kHoldPlaying, kPlayFor };
inline constexpr Start kHold = Start::kHoldPlaying, kFor = Start::kPlayFor;

// The opponent's swing after the reaction window: its sound and the pan steps
// on the left side (the right side mirrors them), and the sound of a swing
// from the centre.
struct Swing {
  std::string_view sound;
  std::string_view centre;
  int from = 0, to = 0, step = 0;
};

// How the player's reaction is timed after the punch starts.
enum class ReactionTiming {
  // A chord cuts the punch short; the window follows the punch sound and a
  // chord ends it; the swing plays to its end.
  kAfterThePunch,
  // The window runs from the punch's start and always to its end (a chord
  // only silences the punch), then once more unless a chord ends it; the
  // swing is cut when the window is over.
  kFixedFromTheStart,
};

// The pause before each attack: RandomInt(draw, or the level when draw is 0)
// + first steps of step_ms; one point from the floor, near_knockout_steps
// instead (0: no change).
struct AttackPause {
  int step_ms = 0;
  int draw = 0;
  int first = 0;
  int near_knockout_steps = 0;
};

// How long the names are held when the winner is announced.
struct ResultHolds {
  int championship_ms = 0;        // the championship's single sound
  int player_ms = 0;              // the player's name
  LevelTable<int> opponent_ms{};  // the opponent's name, by level
};

struct Ruleset {
  std::string_view program;    // "korlu"
  std::string_view save_file;  // opened by its bare name, in the current directory
  std::int16_t championship;   // the last level: 9 or 8
  // A level past the championship: options entry 6 sets it so that the
  // pass's increment ends the career loop and the title follows.
  std::int16_t career_over_level;

  // Who holds the title: korlu's player is the challenger, vennor's the champion.
  bool player_holds_title;
  // The player chooses the round length (1 to 3 minutes) for a new career,
  // and it is saved and announced with the level; otherwise rounds last round_ms.
  bool player_chooses_round_length;
  std::int32_t round_ms;
  // The game has a voice channel and a final-bell channel of its own: the
  // fall, the farewell and the career words are spoken on GVoice (the
  // announcer falls silent for the farewell), and the last bell rings short on GFinalBell.
  bool own_voice_channels;
  // Leaving from the options menu says "leaving" first.
  bool menu_exit_says_leaving;

  // The title: after "torvane.wav", this pause, then this word (empty: none).
  int title_pause_ms;
  std::string_view title_last_word;

  // The attack.
  AttackPause attack_pause;
  ReactionTiming reaction_timing;
  LevelTable<int> reaction_window;          // ms, by level
  LevelTable<std::int16_t> counter_window;  // ms; 0: as long as "defense.wav" plays
  LevelTable<Swing> swing;
  // How the opponent's landed punch starts, by punch type 1..9.
  std::array<Start, 10> hit_start;
  // How the player's landed counter starts, by kind of blow (1 head, 2 body,
  // 3 uppercut) and set of sounds (0 up to the last light level, 1 above).
  std::array<std::array<Start, 2>, 4> landed_start;
  // Between rounds the player's damage is cleared and the opponent's count
  // is set to the rounds behind him (the champion starts every round fresh).
  bool round_break_resets_counts;
  // At the end of a bout the crowd's roar rises ("endcrowdstart.wav") before its loop.
  bool end_crowd_rises;

  // The result and the conquest.
  ResultHolds result_holds;
  std::string_view conquest;

  LevelTable<std::int16_t> knockout_threshold;
  LevelTable<std::int16_t> hit_damage;
  LevelTable<std::int16_t> knockdown_recovery;

  std::string_view player;                // "dane.wav" / "dangerous.wav"
  LevelTable<std::string_view> opponent;  // the level's champion (korlu) or challenger (vennor)
  LevelTable<std::string_view> laugh;     // the opponent's laugh
  ChampionshipSounds championship_sounds;

  // vennor's word tables (empty in korlu).
  LevelTable<std::string_view> laugh_sound;     // LaughSound, names without ".wav"
  LevelTable<std::string_view> level_word;      // LevelWord
  std::array<std::int16_t, 4> minute_key;       // MinuteKey[1..3]
  std::array<std::string_view, 4> minute_word;  // MinuteWord[1..3]

  // The bout introduction: the right copy of the crowd loop is set to this
  // volume before it starts (vennor); the boxer called into the blue corner
  // (the challenger) and into the black corner (the titleholder), by level.
  // At the championship the black corner's name is the single sound that
  // also stands for the words and the level number before it.
  std::optional<std::int16_t> crowd_right_volume;
  LevelTable<CornerCall> blue_corner;
  LevelTable<CornerCall> black_corner;
};

const Ruleset& KorluRules();
const Ruleset& VennorRules();

// The level number "1.wav" ... "8.wav": held this long (ms) at levels 2 and 4,
// played to its end (0) at the others. The same in both games.
inline constexpr LevelTable<int> kLevelNumberHold{0, 0, 1840, 0, 2190, 0, 0, 0, 0, 0};
inline constexpr LevelTable<std::string_view> kLevelNumber{"",      "1.wav", "2.wav", "3.wav", "4.wav",
                                                           "5.wav", "6.wav", "7.wav", "8.wav", ""};

}  // namespace ringcall::career
