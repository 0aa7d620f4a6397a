#pragma once
// The two career rulesets side by side: korlu (the challenger climbs nine
// levels) and vennor (the champion defends the title against eight). Every
// per-game difference that is a value lives here; the few that are steps are
// explicit branches on `game` in the scripts.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ringcall::career {

enum class Game { kKorlu, kVennor };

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

struct Ruleset {
  Game game;
  std::string_view program;     // "korlu"
  std::string_view save_file;   // opened by its bare name, in the current directory
  std::int16_t championship;    // the last level: 9 or 8

  LevelTable<std::int16_t> knockout_threshold;
  LevelTable<std::int16_t> hit_damage;
  LevelTable<std::int16_t> knockdown_recovery;

  std::string_view player;                  // "dane.wav" / "dangerous.wav"
  LevelTable<std::string_view> opponent;    // the level's champion (korlu) or challenger (vennor)
  LevelTable<std::string_view> laugh;       // the opponent's laugh
  ChampionshipSounds championship_sounds;

  // vennor's word tables (empty in korlu).
  LevelTable<std::string_view> laugh_sound;   // LaughSound, names without ".wav"
  LevelTable<std::string_view> level_word;    // LevelWord
  std::array<std::int16_t, 4> minute_key;     // MinuteKey[1..3]
  std::array<std::string_view, 4> minute_word;  // MinuteWord[1..3]

  // The bout introduction: the right copy of the crowd loop is set to this
  // volume before it starts (vennor); the boxer called into the blue corner
  // (the challenger) and into the black corner (the titleholder), by level.
  // At the championship the black corner's name is the single sound that
  // also stands for the words and the level number before it.
  std::optional<std::int16_t> crowd_right_volume;
  LevelTable<CornerCall> blue_corner;
  LevelTable<CornerCall> black_corner;

  bool IsKorlu() const { return game == Game::kKorlu; }
  bool IsVennor() const { return game == Game::kVennor; }
};

const Ruleset& KorluRules();
const Ruleset& VennorRules();

// The level number "1.wav" ... "8.wav": held this long (ms) at levels 2 and 4,
// played to its end (0) at the others. The same in both games.
inline constexpr LevelTable<int> kLevelNumberHold{0, 0, 1840, 0, 2190, 0, 0, 0, 0, 0};
inline constexpr LevelTable<std::string_view> kLevelNumber{"", "1.wav", "2.wav", "3.wav", "4.wav",
                                                          "5.wav", "6.wav", "7.wav", "8.wav", ""};

}  // namespace ringcall::career
