#pragma once
// The player's volume levels and the small text file that keeps them from one
// start to the next, one per user (never in the program folder):
//
//   # Ringcall: the player's volume levels in dB (0 is full, steps of 3)
//   background=-12
//   all=0
//
// The background (music and crowd beds) goes from 0 down to -30 dB and then to
// silent ("background=silent"); all sound goes from 0 down to -30 dB.
#include <string>
#include <string_view>

namespace ringcall {

struct PlayerLevels {
  static constexpr int kStepDb = 3;
  static constexpr int kLowestStep = 10;           // -30 dB
  static constexpr int kSilent = kLowestStep + 1;  // the background only

  int background = 0;  // steps of kStepDb down from full, or kSilent
  int all = 0;         // steps of kStepDb down from full

  friend bool operator==(const PlayerLevels&, const PlayerLevels&) = default;
};

// The linear gain of a level: 1 exactly at full, 0 when silent.
float GainOfLevel(int steps);

struct SettingsRead {
  PlayerLevels levels;
  std::string problem;  // empty: the file was read, or there is none yet
};

// Reads settings text. Values outside their range are clamped and others are
// rounded to the nearest step; names this version does not know are left
// alone. Anything else that cannot be read gives the defaults and a problem.
SettingsRead ParsePlayerSettings(std::string_view text);
std::string FormatPlayerSettings(const PlayerLevels& levels);

// Reads the file at `path`. A missing file gives the defaults without a problem.
SettingsRead ReadPlayerSettings(const std::string& path);
// Replaces the file at `path`; returns what failed, or an empty string.
std::string WritePlayerSettings(const std::string& path, const PlayerLevels& levels);

}  // namespace ringcall
