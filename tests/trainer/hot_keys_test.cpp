// The trainer's frame: the two hot keys, which act only with their exact
// modifier mask, and the leaving sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/trainer/trainer_fixture.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;

// What the leaving sequence does, from its first load to the end.
std::vector<std::string> FullLeaving() {
  std::vector<std::string> lines{"GPrompt load lightstep.wav", "GEffect load end.wav"};
  // The volume falls by 150 a step, from -150 to -1500, while the same pan and volume are set
  // again on GEffect each time.
  for (int n = 1; n <= 10; ++n) {
    lines.push_back("GPrompt volume " + std::to_string(-150 * n));
    lines.push_back("GEffect pan 2000");
    lines.push_back("GEffect volume -1000");
    lines.push_back("GPrompt play once");
    // "end.wav" is loaded before the first step but starts only in the second, after that step's
    // footstep.
    if (n == 2) lines.push_back("GEffect play once");
  }
  for (const char* line : {"GEffect load dooropen.wav", "GEffect volume -1500", "GEffect play once", "end"}) {
    lines.emplace_back(line);
  }
  return lines;
}

// One key press and what it should set off. With both flags false, the key must leave the
// introduction running as it was.
struct HotKeyCase {
  const char* keys;
  bool leaves;
  bool scans;
};

// Shown by its keys when a case fails.
void PrintTo(const HotKeyCase& c, std::ostream* os) { *os << c.keys; }

class HotKeys : public ::testing::TestWithParam<HotKeyCase> {};

TEST_P(HotKeys, ActOnlyWithTheirExactMask) {
  const HotKeyCase c = GetParam();
  const TrainerFixture fixture;
  // Pressed during the pause after the opening sound.
  const SimRun run = fixture.Run(std::string("1000 ") + c.keys, 8000);
  // A run that does not leave stops at the 8000 ms limit, so only a failure is ruled out here; the
  // outcome is compared with `leaves` below.
  ASSERT_NE(run.result.outcome, SimulationOutcome::kFailed) << run.result.failure;
  EXPECT_EQ(LoadCount(run, "end.wav"), c.leaves ? 1 : 0);
  EXPECT_EQ(run.result.outcome == SimulationOutcome::kEnded, c.leaves);
  EXPECT_EQ(LoadCount(run, "punchscan.wav"), c.scans ? 1 : 0);
  // The channel matters in the door check: the introduction opens its door on GPrompt, the leaving
  // sequence on GEffect.
  if (!c.leaves && !c.scans) {
    // The key is only latched: the introduction goes on undisturbed.
    EXPECT_EQ(LoadCount(run, "dooropen.wav", "GPrompt"), 1);
    EXPECT_EQ(run.Find([](const Event& e) { return e.Is(Kind::kStop); }), std::nullopt);
  }
}

// Only Shift+Escape and Ctrl+P act. The other cases drop the modifier, swap it or add a second
// one, so a test for "at least this modifier" would fail.
INSTANTIATE_TEST_SUITE_P(Trainer, HotKeys,
                         ::testing::Values(HotKeyCase{"shift+esc", true, false}, HotKeyCase{"esc", false, false},
                                           HotKeyCase{"ctrl+esc", false, false},
                                           HotKeyCase{"ctrl+shift+esc", false, false},
                                           HotKeyCase{"shift+alt+esc", false, false}, HotKeyCase{"ctrl+p", false, true},
                                           HotKeyCase{"p", false, false}, HotKeyCase{"shift+p", false, false},
                                           HotKeyCase{"ctrl+shift+p", false, false},
                                           HotKeyCase{"ctrl+alt+p", false, false}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "ctrl+shift+p" becomes "ctrl_shift_p".
                           std::string name = info.param.keys;
                           std::replace(name.begin(), name.end(), '+', '_');
                           return name;
                         });

TEST(Leaving, FadingStepsOverEndSoundThenTheDoorAndTheNarrationPlaysOn) {
  // Left during the third narration, which is not stopped.
  const TrainerFixture fixture(200, {{"intro3.wav", 30000}});
  // The narration starts about 5000 ms after its load, so the key comes some 3000 ms into its
  // 30000 ms.
  const SimRun run = fixture.Run("on load intro3.wav +8000 shift+esc");
  ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.result.failure;
  const std::size_t leaving = LoadIndex(run, "end.wav");
  ASSERT_NE(leaving, SIZE_MAX);
  // The sequence loads "lightstep.wav" just before "end.wav", so the comparison starts one event
  // earlier.
  EXPECT_EQ(Actions(run, leaving - 1), FullLeaving());
  EXPECT_EQ(run.Find([](const Event& e) { return e.Is(Kind::kStop, "GNarration"); }), std::nullopt);
  // Ten 200 ms steps, then the 200 ms door.
  const Tick start = run.events[leaving].time;
  // The tolerance allows one millisecond over for each of the ten steps.
  EXPECT_NEAR(LoadTime(run, "dooropen.wav", "GEffect") - start, 2000, 10);
  EXPECT_NEAR(run.result.end_time - start, 2200, 12);
}

TEST(Leaving, EnterEndsTheStepsAndTheDoorAtOnce) {
  const TrainerFixture fixture;
  // The steps last 200 ms each, so 1300 falls in the second one, when both the footstep and
  // "end.wav" are playing and have to be stopped.
  const SimRun run = fixture.Run("1000 shift+esc\n1300 enter");
  ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.result.failure;
  // The Enter still counts when the door starts, so the door is loaded, played and stopped in the
  // same instant instead of being left out.
  EXPECT_EQ(Actions(run, KeyIndex(run, 1300)),
            (std::vector<std::string>{"GPrompt stop", "GEffect stop", "GEffect load dooropen.wav",
                                      "GEffect volume -1500", "GEffect play once", "GEffect stop", "end"}));
  EXPECT_EQ(run.result.end_time, 1300);
}

TEST(Leaving, ShiftEscapeDuringItStartsItAfresh) {
  const TrainerFixture fixture;
  // 1500 is in the third step, so a sequence that merely carried on would end near 3200 instead of
  // 3700.
  const SimRun run = fixture.Run("1000 shift+esc\n1500 shift+esc");
  ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.result.failure;
  EXPECT_EQ(LoadCount(run, "end.wav"), 2);
  // Index 1 is the second "end.wav", counting from 0. From there the whole sequence must follow,
  // beginning again at volume -150.
  EXPECT_EQ(Actions(run, LoadIndex(run, "end.wav", "GEffect", 1) - 1), FullLeaving());
  EXPECT_NEAR(run.result.end_time - 1500, 2200, 12);
}

TEST(Leaving, CtrlPDuringItStartsTheScanAndTheProgramWaitsForTheNextShiftEscape) {
  const TrainerFixture fixture;
  const SimRun run = fixture.Run("1000 shift+esc\n1500 ctrl+p\n20000 shift+esc", 40000);
  ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.result.failure;
  EXPECT_EQ(LoadTime(run, "punchscan.wav", "GPrompt"), 1500);
  // The second "end.wav" comes only with the second Shift+Escape, which shows that the interrupted
  // leaving was dropped and not resumed after the scan.
  EXPECT_EQ(LoadTime(run, "end.wav", "GEffect", 1), 20000);
  EXPECT_GT(run.result.end_time, 22000);
}

// A hot key held down: its auto-repeat delivers thousands of key-downs, each
// starting its sequence afresh. The run must complete, with every repeat heard.
std::string HeldKey(const std::string& first, const std::string& repeat, int count) {
  // `first` is the real press and `repeat` the form its auto-repeats take; the tests expect both
  // to trigger the hot key alike.
  std::ostringstream keys;
  keys << "100 " << first << '\n';
  // Counting from 1 makes the first press part of `count`: 10000 gives one press and 9999 repeats,
  // the last at 100 + 9999 * 30 = 300070 ms. The closing newline lets a caller append more keys.
  for (int i = 1; i < count; ++i) keys << "+30 " << repeat << '\n';
  return keys.str();
}

TEST(HeldHotKeys, TenThousandCtrlPStartTheScanEachTimeAndItStillAnswers) {
  const TrainerFixture fixture;
  // J comes 500 ms after the last repeat, to show that the scan started last still takes an
  // answer, and Shift+Escape then ends the run.
  const SimRun run = fixture.Run(HeldKey("ctrl+p", "vk80/2", 10000) + "+500 j\n+1000 shift+esc", 1'000'000);
  ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.result.failure;
  EXPECT_EQ(LoadCount(run, "punchscan.wav"), 10000);
  EXPECT_EQ(LoadCount(run, "ljm.wav"), 1);
}

// Repeats 30 ms apart never let a 200 ms step finish, so 9999 attempts are cut short in their
// first step.
TEST(HeldHotKeys, TenThousandShiftEscapeRestartTheLeavingThatThenEnds) {
  const TrainerFixture fixture;
  const SimRun run = fixture.Run(HeldKey("shift+esc", "vk27/1", 10000), 1'000'000);
  ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.result.failure;
  EXPECT_EQ(LoadCount(run, "end.wav"), 10000);
  // Index 9999 is the last of the 10000 starts, the only one with time to play through to the end.
  EXPECT_EQ(Actions(run, LoadIndex(run, "end.wav", "GEffect", 9999) - 1), FullLeaving());
}

}  // namespace
}  // namespace ringcall::testing
