#include "runtime/player/player_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/support/sound_folder.h"

namespace ringcall {
namespace {

using testing::TempFolder;

constexpr int kSilent = PlayerLevels::kSilent;

TEST(PlayerSettings, ParsesClampsAndRejects) {
  const struct {
    const char* text;
    PlayerLevels levels;
    bool damaged;
  } cases[] = {
      {"background=-12\nall=-6\n", {4, 2}, false},
      {"# a comment\r\n\r\n  all = -30 \r\nbackground=silent\r\n", {kSilent, 10}, false},
      {"", {0, 0}, false},
      // Out of range: clamped. Between steps: the nearest step.
      {"background=-45\nall=7\n", {10, 0}, false},
      {"background=-4\nall=-5\n", {1, 2}, false},
      {"background=-99999999999\n", {10, 0}, false},
      // A later version's settings are left alone.
      {"speech=fast\nall=-3\n", {0, 1}, false},
      // Damaged: the defaults, whatever else the file held.
      {"all=-6\nbackground=loud\n", {0, 0}, true},
      {"all=silent\n", {0, 0}, true},
      {"background=-6\nall\n", {0, 0}, true},
      {"all=-6dB\n", {0, 0}, true},
      {"all=\n", {0, 0}, true},
      {"\x89PNG\r\n\x1a\n\x00\x00", {0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SettingsRead read = ParsePlayerSettings(c.text);
    EXPECT_EQ(read.levels, c.levels);
    EXPECT_EQ(!read.problem.empty(), c.damaged) << read.problem;
  }
}

TEST(PlayerSettings, WrittenLevelsReadBack) {
  TempFolder folder;
  const std::string path = folder.PathOf("settings.txt");
  for (const PlayerLevels levels : {PlayerLevels{0, 0}, PlayerLevels{kSilent, 10}, PlayerLevels{5, 3}}) {
    ASSERT_EQ(WritePlayerSettings(path, levels), "");
    const SettingsRead read = ReadPlayerSettings(path);
    EXPECT_EQ(read.levels, levels);
    EXPECT_EQ(read.problem, "");
  }
}

TEST(PlayerSettings, MissingUnreadableAndOversizedFiles) {
  TempFolder folder;
  // None yet: the defaults, and nothing to report.
  EXPECT_EQ(ReadPlayerSettings(folder.PathOf("settings.txt")).problem, "");
  // A folder in its place cannot be read.
  std::filesystem::create_directory(folder.PathOf("folder.txt"));
  const SettingsRead unreadable = ReadPlayerSettings(folder.PathOf("folder.txt"));
  EXPECT_EQ(unreadable.levels, PlayerLevels{});
  EXPECT_NE(unreadable.problem, "");
  // A large file that starts like settings is not one.
  std::ofstream(folder.PathOf("large.txt")) << "all=-6\n" << std::string(10000, '#');
  const SettingsRead large = ReadPlayerSettings(folder.PathOf("large.txt"));
  EXPECT_EQ(large.levels, PlayerLevels{});
  EXPECT_NE(large.problem, "");
}

TEST(PlayerSettings, GainsOfTheLevels) {
  EXPECT_EQ(GainOfLevel(0), 1.0f);  // exactly: the mix at full level is the mix without levels
  EXPECT_EQ(GainOfLevel(kSilent), 0.0f);
  EXPECT_NEAR(20 * std::log10(GainOfLevel(4)), -12.0, 1e-4);
  EXPECT_NEAR(20 * std::log10(GainOfLevel(10)), -30.0, 1e-4);
}

}  // namespace
}  // namespace ringcall
