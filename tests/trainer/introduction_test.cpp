// The guided introduction: the scene that one Enter skips, Space's one use,
// and the lesson clips stepped through with Enter and repeated with Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/trainer/trainer_fixture.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;

// The scene as written, from the opening sound to the first lesson clip; the
// ten approaching footsteps are random among "step1" to "step3" ("step?").
std::vector<std::string> Scene() {
  std::vector<std::string> s{"GEffect load intro.wav", "GEffect play once"};
  for (int p = -2700; p <= 0; p += 300) {
    s.insert(s.end(), {"GPrompt load step?.wav", "GPrompt pan " + std::to_string(p),
                       "GPrompt volume " + std::to_string(p), "GPrompt play once"});
  }
  s.insert(s.end(), {"GPrompt load dooropen.wav", "GPrompt play once", "GPrompt load step3.wav", "GPrompt play once",
                     "GPrompt load lightstep.wav"});
  for (int p = 300; p <= 900; p += 300) {
    s.insert(s.end(), {"GPrompt volume -500", "GPrompt pan " + std::to_string(p), "GPrompt play once"});
  }
  s.insert(s.end(), {"GPrompt load intro1.wav", "GEffect load heavystep.wav"});
  for (int v = -1500; v <= 0; v += 300) {
    s.insert(s.end(), {"GPrompt volume " + std::to_string(v), "GEffect volume " + std::to_string(v),
                       "GPrompt play once", "GEffect play once"});
  }
  s.insert(s.end(),
           {"GPrompt load crunch.wav", "GPrompt volume -300", "GPrompt pan 450", "GPrompt play once",
            "GEffect load scream.wav", "GEffect pan 900", "GEffect play once", "GPrompt load question.wav",
            "GPrompt play once", "GPrompt load intro2.wav", "GPrompt play once", "GPrompt load heavystep.wav",
            "GEffect load lightstep.wav", "GNarration load intro3.wav", "GEffect pan 900", "GEffect volume -500"});
  return s;
}

// The run's actions from the opening sound to the walkers' set-up, with the
// random footsteps folded to "step?".
std::vector<std::string> SceneOf(const SimRun& run) {
  const std::size_t narration = LoadIndex(run, "intro3.wav", "GNarration");
  std::vector<std::string> out;
  if (narration == SIZE_MAX) return out;
  bool door = false;
  for (const std::string& line : Actions(run, 0, narration + 3)) {
    door = door || line == "GPrompt load dooropen.wav";
    const bool footstep =
        line == "GPrompt load step1.wav" || line == "GPrompt load step2.wav" || line == "GPrompt load step3.wav";
    out.push_back(footstep && !door ? "GPrompt load step?.wav" : line);
  }
  return out;
}

Tick TimeOf(const SimRun& run, std::size_t index) { return index < run.events.size() ? run.events[index].time : -1; }

// The first event at or after `from` that is a stop of `channel`.
std::size_t StopIndex(const SimRun& run, const std::string& channel, std::size_t from) {
  return run.Find([&](const Event& e) { return e.Is(Kind::kStop, channel); }, from).value_or(SIZE_MAX);
}

TEST(Scene, PlaysInOrderWithItsPauses) {
  const TrainerFixture fixture;
  const SimRun run = fixture.Run("", 40000);
  ASSERT_EQ(run.result.outcome, SimulationOutcome::kTimedOut) << run.result.failure;
  EXPECT_EQ(SceneOf(run), Scene());
  // No key: nothing is stopped before the walkers are done.
  const std::size_t narration = run.FindLoad("intro3.wav").value();
  EXPECT_EQ(run.Find([](const Event& e) { return e.Is(Kind::kStop); }),
            run.Find([](const Event& e) { return e.Is(Kind::kStop, "GPrompt"); }, narration));
  // The crunch is not waited for: the scream follows 750 ms after it.
  EXPECT_EQ(LoadTime(run, "scream.wav") - LoadTime(run, "crunch.wav"), 751);
  // 200 ms "step3", then 200 ms without pumping.
  const std::size_t step3 = run.FindLoad("step3.wav", "GPrompt", LoadIndex(run, "dooropen.wav")).value();
  EXPECT_NEAR(LoadTime(run, "lightstep.wav") - TimeOf(run, step3), 402, 2);
  // 200 ms question, 1000 ms pause; the walkers wait 500 ms after the second narration.
  EXPECT_NEAR(LoadTime(run, "intro2.wav") - LoadTime(run, "question.wav"), 1202, 2);
  // The walkers step together for 5000 ms, then 9950 ms under the narration.
  const std::size_t narration_starts =
      run.Find([](const Event& e) { return e.Is(Kind::kPlayOnce, "GNarration"); }).value();
  EXPECT_EQ(TimeOf(run, narration_starts) - LoadTime(run, "intro3.wav"), 5001);
  EXPECT_EQ(TimeOf(run, StopIndex(run, "GPrompt", narration_starts)) - TimeOf(run, narration_starts), 9950);
  EXPECT_EQ(LoadTime(run, "intro3a.wav") - TimeOf(run, narration_starts), 9950);
}

TEST(Scene, EnterDuringTheOpeningSoundEndsOnlyIt) {
  const TrainerFixture fixture;
  const SimRun run = fixture.Run("100 enter", 40000);
  EXPECT_EQ(Actions(run, 0, 4),
            (std::vector<std::string>{"GEffect load intro.wav", "GEffect play once", "GEffect stop"}));
  EXPECT_EQ(TimeOf(run, StopIndex(run, "GEffect", 0)), 100);
  // The Enter is consumed: the pause runs in full and the scene plays on.
  EXPECT_EQ(TimeOf(run, run.Find([](const Event& e) { return e.Is(Kind::kLoad, "GPrompt"); }).value()), 2101);
  EXPECT_EQ(StopIndex(run, "GPrompt", 0), StopIndex(run, "GPrompt", LoadIndex(run, "intro3.wav")));
  EXPECT_NE(LoadIndex(run, "intro3a.wav"), SIZE_MAX);
}

TEST(Scene, OneEnterSkipsTheRestButNotTheBusyPause) {
  const TrainerFixture fixture;
  const SimRun run = fixture.Run("2300 enter", 10000);
  ASSERT_EQ(run.result.outcome, SimulationOutcome::kTimedOut) << run.result.failure;
  // Every later sound of the scene starts and stops at once; only the 200 ms
  // without pumping after "step3" still passes.
  const std::size_t clip = LoadIndex(run, "intro3a.wav");
  ASSERT_NE(clip, SIZE_MAX);
  for (std::size_t i = KeyIndex(run, 2300); i < clip; ++i) {
    EXPECT_TRUE(run.events[i].time == 2300 || run.events[i].time == 2501) << run.events[i].line;
  }
  EXPECT_EQ(LoadTime(run, "lightstep.wav"), 2501);
  EXPECT_EQ(TimeOf(run, clip), 2501);
  // The scene's sounds all come, in order, each stopped.
  std::vector<std::string> scene;
  for (const std::string& line : SceneOf(run)) {
    if (line.find(" stop") == std::string::npos) scene.push_back(line);
  }
  EXPECT_EQ(scene, Scene());
  // The Enter is consumed before the clips: the first clip plays on.
  EXPECT_EQ(StopIndex(run, "GPrompt", clip), SIZE_MAX);
}

struct SpaceCase {
  const char* name;
  const char* keys;
  std::optional<Tick> cut;  // when "intro1.wav" is stopped, after its load; none: it plays out
};

// Shown by name when a case fails.
void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.name; }

class SpaceInTheScene : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(SpaceInTheScene, CutsOnlyTheFirstNarrationOnceTheHeavyStepsAreDone) {
  const SpaceCase c = GetParam();
  const TrainerFixture fixture(200, {{"intro1.wav", 3000}});
  const SimRun run = fixture.Run(c.keys, 12000);
  const std::size_t narration = LoadIndex(run, "intro1.wav");
  const std::size_t crunch = LoadIndex(run, "crunch.wav");
  ASSERT_NE(crunch, SIZE_MAX);
  const Tick start = TimeOf(run, narration);
  // Six heavy steps, never shortened.
  EXPECT_GT(StopIndex(run, "GEffect", narration), crunch);
  const std::size_t stop = StopIndex(run, "GPrompt", narration);
  if (c.cut) {
    ASSERT_LT(stop, crunch);
    EXPECT_NEAR(TimeOf(run, stop) - start, *c.cut, 6);
    EXPECT_EQ(TimeOf(run, crunch), TimeOf(run, stop));
  } else {
    EXPECT_GT(stop, crunch);
    EXPECT_NEAR(TimeOf(run, crunch) - start, 3000, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trainer, SpaceInTheScene,
    ::testing::Values(SpaceCase{"DuringTheHeavySteps", "once on load intro1.wav +100 space", 1206},
                      SpaceCase{"AfterTheHeavySteps", "once on load intro1.wav +1500 space", 1500},
                      SpaceCase{"LongBefore", "once on load lightstep.wav +50 space", 1206},
                      SpaceCase{"NotTheLatestKey", "once on load intro1.wav +100 space\nonce on load intro1.wav +300 j",
                                std::nullopt},
                      SpaceCase{"EnterDoesNotCutIt", "once on load intro1.wav +1500 enter", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scene, EscapeChangesNothingAndTheClipsStartWithTheFirst) {
  const TrainerFixture fixture;
  const SimRun plain = fixture.Run("", 40000);
  const SimRun escaped = fixture.Run("5000 esc\non load intro3a.wav +100 enter", 40000);
  const std::size_t clip = LoadIndex(escaped, "intro3a.wav");
  ASSERT_NE(clip, SIZE_MAX);
  EXPECT_EQ(Actions(escaped, 0, clip), Actions(plain, 0, LoadIndex(plain, "intro3a.wav")));
  // The Escape still latched finds no clip before the first: "intro3a" plays,
  // and Enter moves on to the next.
  EXPECT_EQ(StopIndex(escaped, "GPrompt", clip + 1), clip + 3);  // load, play once, then stopped by the Enter
  EXPECT_EQ(TimeOf(escaped, clip + 3) - TimeOf(escaped, clip), 100);
  EXPECT_EQ(LoadIndex(escaped, "intro4.wav"), clip + 4);
}

const char* const kClips[] = {"intro3a", "intro4",  "intro5",  "intro6",  "intro7",  "intro8",
                              "intro9",  "intro10", "intro11", "intro12", "intro13", "intro15"};

struct ClipCase {
  const char* name;
  std::vector<std::string> own;    // clips that get no plain Enter
  const char* keys;                // the case's own keys
  std::vector<std::string> loads;  // GPrompt loads from the first clip on
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class ClipSequence : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipSequence, FollowsEnterAndEscape) {
  const ClipCase& c = GetParam();
  // Enter skips the scene; then Enter 50 ms into each clip but the case's own.
  std::string keys = "2300 enter\n";
  for (const char* clip : kClips) {
    if (std::find(c.own.begin(), c.own.end(), clip) == c.own.end()) {
      keys += "on load " + std::string(clip) + ".wav +50 enter\n";
    }
  }
  keys += c.keys;
  const TrainerFixture fixture;
  const SimRun run = fixture.Run(keys, 60000);
  ASSERT_EQ(run.result.outcome, SimulationOutcome::kTimedOut) << run.result.failure;
  const std::size_t first = LoadIndex(run, "intro3a.wav");
  std::vector<std::string> loads;
  for (std::size_t i = first; i < run.events.size(); ++i) {
    if (run.events[i].Is(Kind::kLoad, "GPrompt")) loads.push_back(run.events[i].text);
  }
  EXPECT_EQ(loads, c.loads);
}

std::vector<std::string> Clips(std::vector<std::string> middle, std::vector<std::string> interlude, bool last = true) {
  std::vector<std::string> loads{"intro3a.wav", "intro4.wav", "intro5.wav"};
  loads.insert(loads.end(), middle.begin(), middle.end());
  for (const char* clip :
       {"intro6", "intro7", "intro8", "intro9", "intro10", "intro11", "intro12", "intro13", "intro14"}) {
    loads.push_back(std::string(clip) + ".wav");
  }
  loads.insert(loads.end(), interlude.begin(), interlude.end());
  if (last) loads.push_back("intro15.wav");
  return loads;
}

const std::vector<std::string> kPowerOn{"button.wav", "poweron.wav", "post.wav", "selftest.wav"};

INSTANTIATE_TEST_SUITE_P(
    Trainer, ClipSequence,
    ::testing::Values(
        // clang-format off
        // After the last clip the program idles: only Ctrl+P does anything.
        ClipCase{"EnterThroughAllThenIdle", {}, "on load intro15.wav +500 esc\non load intro15.wav +600 enter\n"
                 "on load intro15.wav +700 j\non load intro15.wav +800 ctrl+p",
                 [] { auto l = Clips({}, kPowerOn); l.push_back("punchscan.wav"); return l; }()},
        ClipCase{"EscapeRepeatsAClip", {"intro5"}, "once on load intro5.wav +50 esc\nonce on load intro5.wav +100 enter",
                 Clips({"intro5.wav"}, kPowerOn)},
        ClipCase{"EscapeOnTheLastClipEndsTheSequence", {"intro15"},
                 "on load intro15.wav +50 esc\non load intro15.wav +300 enter", Clips({}, kPowerOn)},
        ClipCase{"OtherKeysDoNotEndAClip", {"intro4"},
                 "on load intro4.wav +50 j\non load intro4.wav +100 space\non load intro4.wav +150 down\n"
                 "on load intro4.wav +400 enter",
                 Clips({}, kPowerOn)},
        ClipCase{"EnterDuringIntro14EndsTheInterlude", {"intro15"}, "on load intro14.wav +50 enter",
                 Clips({}, {"button.wav"})},
        ClipCase{"EnterDuringAPowerOnSoundEndsTheInterlude", {"intro15"}, "on load poweron.wav +50 enter",
                 Clips({}, {"button.wav", "poweron.wav"})},
        ClipCase{"EscapeDuringTheInterludeDoesNotEndIt", {"intro15"}, "on load intro14.wav +50 esc", Clips({}, kPowerOn)}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipSequence, TheInterludePausesAndTheKeyThatEndsItCutsTheLastClip) {
  std::string keys = "2300 enter\n";
  for (const char* clip : kClips) keys += "on load " + std::string(clip) + ".wav +50 enter\n";
  const TrainerFixture fixture;
  const SimRun full = fixture.Run(keys, 60000);
  // 200 ms sounds: a second before "post", half a second before "selftest".
  EXPECT_NEAR(LoadTime(full, "post.wav") - LoadTime(full, "poweron.wav"), 1202, 2);
  EXPECT_NEAR(LoadTime(full, "selftest.wav") - LoadTime(full, "post.wav"), 702, 2);

  // Enter during a power-on sound, still latched, stops "intro15" at once.
  const SimRun cut = fixture.Run(keys + "on load poweron.wav +50 enter\n", 60000);
  const std::size_t last = LoadIndex(cut, "intro15.wav");
  ASSERT_NE(last, SIZE_MAX);
  EXPECT_EQ(TimeOf(cut, StopIndex(cut, "GPrompt", last)), TimeOf(cut, last));
  EXPECT_EQ(TimeOf(cut, last), LoadTime(cut, "poweron.wav") + 50);
}

}  // namespace
}  // namespace ringcall::testing
