// The player's own keys on a probe program: the pause holds the program's
// clock and channels, only the leave keys get through it, the keys never reach
// the program, the help stops at any key, and the levels stay in the settings.
#include "runtime/player/player_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/audio/sound_loader.h"
#include "tests/runtime/probe_program.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;

// The keys, pauses and resumes of a run, as trace lines.
std::vector<std::string> KeysAndPauses(const ProbeRun& run) {
  return run.Lines(
      [](const Event& e) { return e.kind == Kind::kKey || e.kind == Kind::kPause || e.kind == Kind::kResume; });
}

ProbeSetup WaitForAnyKey() {
  ProbeSetup setup;
  setup.script = [](ProbeProgram& p) {
    p.WaitForKey(KeyTest::Any());
    p.Mark("key");
    p.EndProgram();
  };
  setup.facts.leave = KeyTest::Exactly(vk::Letter('X'), mask::kCtrl);
  return setup;
}

TEST(PlayerKeys, WhilePausedOnlyTheLeaveKeysAndThePlayersOwnActs) {
  ProbeFolder folder;
  const struct {
    const char* name;
    const char* keys;
    KeyDown latched;
    Tick at;  // on the program's clock
    std::vector<std::string> trace;
  } cases[] = {
      {"other keys are ignored",
       "100 f2\n200 esc\n+0 space\n300 f2\n400 enter",
       {13, 0},
       200,
       {"100 pause", "300 resume", "400 key 13 0"}},
      {"a leave key goes on, then reaches the program",
       "100 f2\n200 ctrl+x",
       {88, 2},
       100,
       {"100 pause", "200 resume", "200 key 88 2"}},
      {"Ctrl+Shift+X does not leave",
       "100 f2\n200 ctrl+shift+x\n300 f2\n400 j",
       {74, 0},
       200,
       {"100 pause", "300 resume", "400 key 74 0"}},
      {"volume, help and levels while paused; the key that stops the help is taken",
       "100 f2\n200 f5\n+0 f6\n+0 f3\n250 f1\n300 enter\n400 f7\n+0 f4\n500 f2\n600 z",
       {90, 0},
       200,
       {"100 pause", "500 resume", "600 key 90 0"}},
      {"a leave key stops the help and reaches the program",
       "100 f1\n600 vk88/2",
       {88, 2},
       100,
       {"100 pause", "600 resume", "600 key 88 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeSetup setup = WaitForAnyKey();
    setup.keys = c.keys;
    const ProbeRun run = folder.Run(setup);
    EXPECT_EQ(run.At("key").latch.GKeyCode, c.latched.code);
    EXPECT_EQ(run.At("key").latch.GShift, c.latched.mask);
    EXPECT_EQ(run.At("key").time, c.at);
    EXPECT_EQ(KeysAndPauses(run), c.trace);
  }
}

// Mashed and held, the player's keys change nothing the program sees: no
// latch, no wait ended, not one pass more or less.
TEST(PlayerKeys, NeverReachTheProgram) {
  ProbeFolder folder;
  ProbeSetup setup;
  setup.script = [](ProbeProgram& p) {
    p.LoadSound(p.A, "t100.wav");
    p.HoldPlaying({&p.A}, 1000, KeyTest::Any());
    p.Mark("held");
    p.TimedWait(1000, Skip(KeyTest::Any()));
    p.Mark("waited");
    p.EndProgram();
  };
  const ProbeRun plain = folder.Run(setup);
  std::string keys;
  for (int t = 50; t < 2000; t += 33) keys += std::to_string(t) + " f" + std::to_string(3 + t % 4) + "\n";
  // Help and levels stopped at once, a pause of no length, and the keys with
  // Shift or Ctrl held (their modifiers' own key-downs left out here).
  keys += "300 f1\n+0 f1\n700 f7\n+0 f2\n900 f2\n+0 f2\n1200 vk116/1\n1500 vk112/2\n+0 f7\n";
  setup.keys = keys;
  const ProbeRun mashed = folder.Run(setup);
  EXPECT_EQ(mashed.At("held").time, 1001);
  EXPECT_EQ(mashed.At("waited").time, 2002);
  EXPECT_EQ(mashed.At("waited").latch.GKeyCode, 0);
  const auto is_program = [](const Event& e) { return e.kind != Kind::kPause && e.kind != Kind::kResume; };
  EXPECT_EQ(mashed.Lines(is_program), plain.Lines());
}

TEST(PlayerKeys, HelpHoldsTheProgramUntilItEndsOrAKey) {
  ProbeFolder folder;
  const struct {
    const char* keys;
    Tick resume;  // on the host's clock
    std::int16_t latched;
  } cases[] = {
      {"100 f1", 2100, 0},           // the whole 2000 ms clip
      {"100 f1\n600 x", 600, 0},     // cut short: the X is taken
      {"100 f7\n+100 esc", 200, 0},  // the levels, cut short the same way
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ProbeSetup setup;
    setup.script = [](ProbeProgram& p) {
      p.TimedWait(1000);
      p.Mark("waited");
      p.EndProgram();
    };
    setup.keys = c.keys;
    const ProbeRun run = folder.Run(setup);
    EXPECT_EQ(run.At("waited").time, 1001);
    EXPECT_EQ(run.At("waited").latch.GKeyCode, c.latched);
    EXPECT_EQ(KeysAndPauses(run), (std::vector<std::string>{"100 pause", std::to_string(c.resume) + " resume"}));
    EXPECT_EQ(run.result.end_time, 1001 + c.resume - 100);
  }
}

TEST(PlayerKeys, PauseHoldsTheClockAndTheChannels) {
  ProbeFolder folder;
  ProbeSetup setup;
  setup.script = [](ProbeProgram& p) {
    p.LoadSound(p.A, "t1000.wav");
    p.PlayOnce(p.A);
    p.WaitWhilePlaying(p.A);
    p.Mark("ended");
    p.TimedWait(500);
    p.Mark("waited");
    p.EndProgram();
  };
  setup.keys = "400 f2\n3400 f2";
  setup.wav = folder.sounds().PathOf("run.wav");
  const ProbeRun run = folder.Run(setup);
  // The sound kept its remaining 600 ms through the pause; the program's
  // clock never saw the 3000 ms, the trace (the host's clock) does.
  EXPECT_EQ(run.At("ended").time, 1000);
  EXPECT_EQ(run.At("waited").time, 1501);
  EXPECT_EQ(run.trace, "0 A load t1000.wav\n0 A play once\n400 pause\n3400 resume\n4501 end\n");
  // Heard: the tone, silence under "paused", then "resumed" and the tone again.
  const std::shared_ptr<const SoundData> wav = LoadSoundFile(setup.wav);
  const double tone = ToneLevel(*wav, 440, 100, 350);
  EXPECT_GT(tone, -12);
  EXPECT_LT(ToneLevel(*wav, 440, 450, 3350), tone - 60);
  EXPECT_NEAR(ToneLevel(*wav, 440, 3450, 3950), tone, 0.1);
  EXPECT_GT(ToneLevel(*wav, kPlayerKeyHz, 410, 590), tone - 1);    // "paused"
  EXPECT_GT(ToneLevel(*wav, kPlayerKeyHz, 3410, 3590), tone - 1);  // "resumed"
  EXPECT_LT(ToneLevel(*wav, kPlayerKeyHz, 100, 350), tone - 60);
}

class PlayerSettingsRun : public ::testing::Test {
 protected:
  ProbeRun Run(const std::string& keys) {
    ProbeSetup setup;
    setup.script = [](ProbeProgram& p) {
      p.TimedWait(5000);
      p.EndProgram();
    };
    setup.keys = keys;
    setup.settings = settings_;
    return folder_.Run(setup);
  }
  PlayerLevels Saved() const { return ReadPlayerSettings(settings_).levels; }

  ProbeFolder folder_;
  std::string settings_ = folder_.sounds().PathOf("settings.txt");
};

TEST_F(PlayerSettingsRun, LevelsStepClampAndStay) {
  Run("100 f3\n200 f3\n300 f3\n400 f3\n500 f6\n600 f5");
  EXPECT_EQ(Saved(), (PlayerLevels{4, 1}));
  // The next start reads them and steps on from there.
  Run("100 f4");
  EXPECT_EQ(Saved(), (PlayerLevels{3, 1}));
  // Held down, the keys go no further than the limits.
  std::string held;
  for (int t = 100; t < 1500; t += 33) held += std::to_string(t) + " f3\n" + std::to_string(t) + " f5\n";
  Run(held);
  EXPECT_EQ(Saved(), (PlayerLevels{PlayerLevels::kSilent, PlayerLevels::kLowestStep}));
}

TEST_F(PlayerSettingsRun, ADamagedFileGivesTheDefaultsAndAWarningNamingIt) {
  std::ofstream(settings_) << "background=very loud\n";
  const ProbeRun run = Run("100 f5");
  ASSERT_EQ(run.warnings.size(), 1u);
  EXPECT_NE(run.warnings[0].find(settings_), std::string::npos) << run.warnings[0];
  EXPECT_EQ(run.result.outcome, SimulationOutcome::kEnded);
  // The step starts from the defaults, and the file is whole again.
  EXPECT_EQ(Saved(), (PlayerLevels{0, 1}));
}

TEST_F(PlayerSettingsRun, LevelsThatCannotBeKeptAreReportedOnce) {
  settings_ = folder_.sounds().PathOf("missing/folder/settings.txt");
  const ProbeRun run = Run("100 f5\n200 f5\n300 f6");
  ASSERT_EQ(run.warnings.size(), 1u);
  EXPECT_NE(run.warnings[0].find(settings_), std::string::npos) << run.warnings[0];
  EXPECT_EQ(run.result.outcome, SimulationOutcome::kEnded);
}

}  // namespace
}  // namespace ringcall::testing
