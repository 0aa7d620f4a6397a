// The punch drills: both ways in, the questions, the defence and counter
// chords with their feedback, the speeds, and the next round.
#include <gtest/gtest.h>

#include <optional>

#include "tests/trainer/trainer_fixture.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;
using Lines = std::vector<std::string>;

// The scan starts at 100 ms; `entry` is pressed 100 ms into its announcement.
SimRun Drill(const std::string& entry, const std::string& keys, Tick max_ms = 30000) {
  static const TrainerFixture fixture;
  return fixture.Run("100 ctrl+p\nonce on load punchscan.wav +100 " + entry + "\n" + keys, max_ms);
}

bool IsPunch(const Event& e) {
  return e.Is(Kind::kLoad, "GEffect") && (e.text == "jabhead.wav" || e.text == "hookhead.wav");
}

// The index of the nth (from 0) punch thrown; SIZE_MAX if there is none.
std::size_t PunchIndex(const SimRun& run, int nth) {
  std::size_t i = 0;
  for (int n = 0; n <= nth; ++n) {
    const std::optional<std::size_t> found = run.Find(IsPunch, n == 0 ? 0 : i + 1);
    if (!found) return SIZE_MAX;
    i = *found;
  }
  return i;
}

// Where the nth punch's events end: the next punch or the call for more.
std::size_t PunchEnd(const SimRun& run, int nth) {
  const std::size_t more = run.FindLoad("morepunches.wav", "GPrompt", PunchIndex(run, nth)).value_or(SIZE_MAX);
  return std::min(PunchIndex(run, nth + 1), more);
}

// The files loaded into GPrompt for the nth punch: its feedback.
Lines Feedback(const SimRun& run, int nth = 0) {
  Lines loads;
  for (std::size_t i = PunchIndex(run, nth); i < PunchEnd(run, nth) && i < run.events.size(); ++i) {
    if (run.events[i].Is(Kind::kLoad, "GPrompt")) loads.push_back(run.events[i].text);
  }
  return loads;
}

Tick TimeOf(const SimRun& run, std::size_t index) { return index < run.events.size() ? run.events[index].time : -1; }

// The first event from `from` on that stops or starts `channel`.
std::size_t Next(const SimRun& run, Kind kind, const std::string& channel, std::size_t from) {
  return run.Find([&](const Event& e) { return e.Is(kind, channel); }, from).value_or(SIZE_MAX);
}

TEST(Drill, ShiftAltWithAPunchKeyThrowsThreeOfThatPunchAtTheSlowestSpeed) {
  const SimRun run = Drill("shift+alt+l", "once on load morepunches.wav +100 enter", 40000);
  ASSERT_NE(run.result.outcome, SimulationOutcome::kFailed) << run.result.failure;
  EXPECT_EQ(LoadCount(run, "numberofpunches.wav"), 0);
  // 750 ms after the key, the call to defend.
  EXPECT_EQ(LoadTime(run, "defendyourself.wav") - 200, 751);
  const std::size_t first = PunchIndex(run, 0);
  ASSERT_NE(first, SIZE_MAX);
  // The left hook to the body: "hookhead" at 14000 Hz, swept to the left, then
  // the swing stepping in from the left; no key, so it lands.
  Lines expected{"GEffect load hookhead.wav", "GEffect freq 14000", "GEffect play once",
                 "GEffect pan 800..-1000 (1801)", "GEffect load swing75.wav"};
  for (int pan = -1500; pan <= -300; pan += 150) {
    expected.insert(expected.end(), {"GEffect pan " + std::to_string(pan), "GEffect play once"});
  }
  expected.insert(expected.end(),
                  {"GPrompt load poke.wav", "GPrompt play once", "GPrompt load tooslow.wav", "GPrompt play once"});
  EXPECT_EQ(Actions(run, first, PunchEnd(run, 0)), expected);
  // Speed 1: 2000 ms to react after the punch sound (316 ms at 14000 Hz).
  const std::size_t swing = LoadIndex(run, "swing75.wav");
  EXPECT_NEAR(TimeOf(run, swing) - TimeOf(run, first), 316 + 2001, 2);
  // The swing steps every 51 ms and is heard out before the feedback.
  EXPECT_NEAR(LoadTime(run, "poke.wav") - TimeOf(run, swing), 9 * 51 + 201, 2);

  // Three punches a round, every one the same; Enter gives the same round again.
  const std::size_t more = LoadIndex(run, "morepunches.wav");
  ASSERT_NE(more, SIZE_MAX);
  EXPECT_EQ(PunchIndex(run, 3) > more, true);
  EXPECT_EQ(LoadTime(run, "defendyourself.wav", "GPrompt", 1), TimeOf(run, more) + 100);
  for (int n = 0; n < 6; ++n) {
    ASSERT_NE(PunchIndex(run, n), SIZE_MAX) << n;
    EXPECT_EQ(run.events[PunchIndex(run, n)].text, "hookhead.wav");
    EXPECT_EQ(Feedback(run, n), (Lines{"poke.wav", "tooslow.wav"}));
  }
}

TEST(Drill, SpaceAsksForTheCountAndTheSpeed) {
  const SimRun run = Drill("space", "on load numberofpunches.wav +100 k\non load speed.wav +100 u");
  const Lines questions = Actions(run, KeyIndex(run, 200), LoadIndex(run, "defendyourself.wav"));
  EXPECT_EQ(questions,
            (Lines{"GPrompt stop", "GPrompt load numberofpunches.wav", "GPrompt play once", "GPrompt stop",
                   "GPrompt load button.wav", "GPrompt play once", "GEffect load buttonsnd.wav", "GEffect play once",
                   "GPrompt load 2.wav", "GPrompt play once", "GPrompt load speed.wav", "GPrompt play once",
                   "GPrompt stop", "GPrompt load button.wav", "GPrompt play once", "GEffect load buttonsnd.wav",
                   "GEffect play once", "GPrompt load 4.wav", "GPrompt play once"}));
  // 300 ms after the first answer's number, the second question.
  EXPECT_NEAR(LoadTime(run, "speed.wav") - LoadTime(run, "2.wav"), 201 + 301, 2);
  // Two punches a round, at speed 4: 500 ms to react after the punch sound.
  EXPECT_NE(PunchIndex(run, 1), SIZE_MAX);
  EXPECT_GT(PunchIndex(run, 2), LoadIndex(run, "morepunches.wav"));
  for (int n = 0; n < 2; ++n) {
    const std::size_t punch = PunchIndex(run, n);
    const int length = run.events[punch + 1].value == 14000 ? 316 : 201;
    EXPECT_NEAR(TimeOf(run, Next(run, Kind::kLoad, "GEffect", punch + 1)) - TimeOf(run, punch), length + 501, 2);
  }
}

// A drill opened in the first second, before the introduction first reseeds,
// draws its punches from where the run's random source started: each start
// (here, each seed) throws its own punches, and the same start the same ones.
TEST(Drill, AnEarlyDrillThrowsNewPunchesAtEachStart) {
  static const TrainerFixture fixture;
  const auto punches = [](std::uint64_t seed) {
    const SimRun run = fixture.Run(
        "100 ctrl+p\nonce on load punchscan.wav +100 space\n"
        "on load numberofpunches.wav +100 9\non load speed.wav +100 u",
        30000, seed);
    // Every sound and setting from the first punch to the call for more, without times.
    return Actions(run, PunchIndex(run, 0), LoadIndex(run, "morepunches.wav"));
  };
  const Lines first = punches(1);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(punches(1), first);
  EXPECT_NE(punches(2), first);
  EXPECT_NE(punches(3), first);
}

TEST(Drill, QuestionsAcceptOnlyTheirPunchKeys) {
  const SimRun run = Drill("space",
                           "on load numberofpunches.wav +100 space\non load numberofpunches.wav +150 1\n"
                           "on load numberofpunches.wav +200 g\non load numberofpunches.wav +250 enter\n"
                           "on load numberofpunches.wav +300 7\n"
                           "on load speed.wav +100 i\non load speed.wav +150 9\non load speed.wav +200 space\n"
                           "on load speed.wav +250 l");
  EXPECT_EQ(LoadTime(run, "button.wav"), LoadTime(run, "numberofpunches.wav") + 300);
  EXPECT_EQ(LoadTime(run, "button.wav", "GPrompt", 1), LoadTime(run, "speed.wav") + 250);
  EXPECT_EQ(LoadCount(run, "7.wav"), 1);
  EXPECT_EQ(LoadCount(run, "3.wav"), 1);
  // The ignored keys leave the question playing.
  const std::size_t asked = LoadIndex(run, "numberofpunches.wav");
  EXPECT_EQ(TimeOf(run, Next(run, Kind::kStop, "GPrompt", asked)), LoadTime(run, "button.wav"));
  // Seven punches a round, at speed 3.
  EXPECT_NE(PunchIndex(run, 6), SIZE_MAX);
  EXPECT_GT(PunchIndex(run, 7), LoadIndex(run, "morepunches.wav"));
}

struct ChordCase {
  const char* name;
  const char* punch_key;  // with Shift+Alt: the drill's one punch type
  const char* keys;
  Lines feedback;  // GPrompt loads for the first punch
};

// Shown by name when a case fails.
void PrintTo(const ChordCase& c, std::ostream* os) { *os << c.name; }

class Chords : public ::testing::TestWithParam<ChordCase> {};

TEST_P(Chords, GiveTheirFeedback) {
  const ChordCase& c = GetParam();
  const SimRun run = Drill(std::string("shift+alt+") + c.punch_key, c.keys);
  ASSERT_NE(run.result.outcome, SimulationOutcome::kFailed) << run.result.failure;
  EXPECT_EQ(Feedback(run, 0), c.feedback);
}

const Lines kBlocked{"block.wav", "niceblock.wav", "defense.wav"};
const Lines kMissed{"misshead.wav", "imissed.wav", "defense.wav"};

Lines Then(Lines first, const Lines& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

INSTANTIATE_TEST_SUITE_P(
    Trainer, Chords,
    ::testing::Values(
        // clang-format off
        ChordCase{"RightChordDuringThePunch", "j", "once on load jabhead.wav +50 ctrl+g", Then(kBlocked, {"tooslow.wav"})},
        ChordCase{"RightChordInThePauseBefore", "j", "once on load defendyourself.wav +400 ctrl+g",
                  Then(kBlocked, {"tooslow.wav"})},
        ChordCase{"RightChordInTheReactionTime", "o", "once on load jabhead.wav +1000 shift+j",
                  Then(kBlocked, {"tooslow.wav"})},
        ChordCase{"RightChordDuringTheSwing", "o", "once on load swing75.wav +300 shift+j", Then(kBlocked, {"tooslow.wav"})},
        ChordCase{"NoKeyBodyPunch", "j", "", {"poke.wav", "tooslow.wav"}},
        ChordCase{"NoKeyHeadPunch", "k", "", {"tweak.wav", "tooslow.wav"}},
        ChordCase{"NoKeyUppercut", "9", "", {"tweak.wav", "tooslow.wav"}},
        ChordCase{"WrongChord", "j", "once on load jabhead.wav +50 shift+g",
                  {"poke.wav", "incorrectkeystroke.wav", "dla.wav", "ctrlg.wav"}},
        ChordCase{"WrongChordAgainstTheUppercut", "9", "once on load jabhead.wav +50 ctrl+y",
                  {"tweak.wav", "incorrectkeystroke.wav", "thub.wav", "shfty.wav"}},
        ChordCase{"ModifierAloneIsNoChord", "j", "once on load jabhead.wav +50 shift", {"poke.wav", "tooslow.wav"}},
        ChordCase{"RightChordUndoneByShift", "j", "once on load jabhead.wav +50 ctrl+g\nonce on load swing75.wav +100 shift",
                  {"poke.wav", "tooslow.wav"}},
        ChordCase{"HookIsMadeToMiss", "7", "once on load hookhead.wav +50 ctrl+v", Then(kMissed, {"tooslow.wav"})},
        ChordCase{"CounterThatHits", "9", "once on load jabhead.wav +50 shift+y\nonce on load defense.wav +100 shift+h",
                  Then(kMissed, {"hit.wav", "ouch.wav"})},
        ChordCase{"WrongCounter", "9", "once on load jabhead.wav +50 shift+y\nonce on load defense.wav +100 ctrl+h",
                  Then(kMissed, {"incorrectkeystroke.wav", "uc.wav", "shfth.wav"})},
        // The defence chord, still held down, is not a counter.
        ChordCase{"NoCounter", "9", "once on load jabhead.wav +50 shift+y", Then(kMissed, {"tooslow.wav"})},
        ChordCase{"ModifierAloneIsNoCounter", "9",
                  "once on load jabhead.wav +50 shift+y\nonce on load defense.wav +100 shift",
                  Then(kMissed, {"tooslow.wav"})},
        ChordCase{"CounterToTheRightJab", "i", "once on load jabhead.wav +50 ctrl+j\nonce on load defense.wav +100 shift+g",
                  Then(kBlocked, {"hit.wav", "ouch.wav"})}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.name); });

TEST(Drill, AChordDuringThePunchCutsItAndSkipsTheReactionButNotTheSwing) {
  const SimRun run = Drill("shift+alt+j", "once on load jabhead.wav +50 ctrl+g");
  const std::size_t punch = PunchIndex(run, 0);
  const Tick at = TimeOf(run, punch) + 50;
  EXPECT_EQ(TimeOf(run, Next(run, Kind::kStop, "GEffect", punch)), at);
  EXPECT_EQ(LoadTime(run, "swing75.wav"), at);
  // Nine steps of the swing, which is then heard out.
  EXPECT_GT(Next(run, Kind::kStop, "GEffect", LoadIndex(run, "swing75.wav")), LoadIndex(run, "block.wav"));
  EXPECT_NEAR(LoadTime(run, "block.wav") - at, 9 * 51 + 201, 2);
}

TEST(Drill, AChordInThePauseStopsThePunchAtItsFirstTest) {
  const SimRun run = Drill("shift+alt+j", "once on load defendyourself.wav +400 ctrl+g");
  const std::size_t punch = PunchIndex(run, 0);
  EXPECT_EQ(TimeOf(run, Next(run, Kind::kStop, "GEffect", punch)), TimeOf(run, punch));
  EXPECT_EQ(LoadTime(run, "swing75.wav"), TimeOf(run, punch));
}

TEST(Drill, TheCounterWindowOpensAfterTheFeedbackForTheSpeedsCounterTime) {
  // Speed 1 after Shift+Alt: a 1000 ms window, 300 ms after the good-defence
  // feedback. (Speed 4's 500 ms window: see the drill bot's tests.)
  const SimRun run = Drill("shift+alt+j", "once on load jabhead.wav +50 ctrl+g");
  EXPECT_EQ(LoadTime(run, "tooslow.wav") - LoadTime(run, "defense.wav"), 1001);
  EXPECT_NEAR(LoadTime(run, "defense.wav") - LoadTime(run, "niceblock.wav"), 201 + 301, 2);
}

TEST(Drill, OnlyEnterStartsTheNextRound) {
  const SimRun run = Drill("shift+alt+9",
                           "once on load morepunches.wav +100 j\nonce on load morepunches.wav +200 space\n"
                           "once on load morepunches.wav +300 esc\nonce on load morepunches.wav +400 ctrl+g\n"
                           "once on load morepunches.wav +500 enter",
                           40000);
  const std::size_t more = LoadIndex(run, "morepunches.wav");
  ASSERT_NE(more, SIZE_MAX);
  // Half a second after the last punch's feedback, the prompt, which nothing cuts.
  EXPECT_EQ(LoadTime(run, "defendyourself.wav", "GPrompt", 1), TimeOf(run, more) + 500);
  EXPECT_EQ(Next(run, Kind::kStop, "GPrompt", more), SIZE_MAX);
}

}  // namespace
}  // namespace ringcall::testing
