// How a run ends: EndProgram, a failure, the simulator's time limit; hot-key
// sequences that replace what they interrupted; and repeatable runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "tests/runtime/probe_program.h"

namespace ringcall::testing {
namespace {

// Trailing newlines go first, because the search would otherwise stop at the final one and return
// an empty string: "50 key\n60 end\n" gives "60 end".
std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const std::size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

class ProgramRun : public ::testing::Test {
 protected:
  ProbeFolder folder_;
};

TEST_F(ProgramRun, AHotKeyHeldForThousandsOfRepeatsKeepsTheStackBounded) {
  constexpr int kRepeats = 10'000;
  // The first X comes at 100 and each later one 1 ms after the one before, far sooner than the 300
  // ms sound can end, so each repeat interrupts the sequence that the previous key started.
  std::string keys = "100 x\n";
  for (int i = 1; i < kRepeats; ++i) keys += "+1 x\n";

  std::vector<std::uintptr_t> frames;
  int started = 0;
  ProbeSetup setup;
  setup.keys = keys;
  setup.script = [](ProbeProgram& p) {
    p.LoadSound(p.A, "t1000.wav");
    p.PlayLoop(p.A);
    p.WaitForKey(KeyTest{vk::kEscape});
    p.Mark("script resumed");
  };
  setup.on_key = [&](ProbeProgram& p, KeyDown k) {
    // Keys other than X start no sequence; the handler has already latched them by the time this
    // runs.
    if (k.code != vk::Letter('X')) return;
    p.StartSequence([&p, &frames, &started] {
      // The frame address stands in for the stack depth. Sequences nested inside each other's
      // waits would start ever deeper, while sequences that replace each other start at nearly the
      // same place.
      frames.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
      ++started;
      p.LoadSound(p.B, "t300.wav");
      p.PlayOnce(p.B);
      p.WaitWhilePlaying(p.B);  // pumps: the next repeat arrives in here
      p.Mark("sequence finished");
      p.EndProgram();
    });
  };
  const ProbeRun run = folder_.Run(setup);

  EXPECT_EQ(run.result.exit_status, 0);
  EXPECT_EQ(started, kRepeats);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(kRepeats));
  // The spread allowed is 65,536 bytes over 10,000 repeats, about 6.5 bytes for each. That is less
  // than even the smallest nested call would take, so nesting cannot slip under the limit.
  const auto [low, high] = std::minmax_element(frames.begin(), frames.end());
  EXPECT_LT(*high - *low, 64u * 1024) << "each repeat must replace the sequence, not nest inside it";
  // Only the last sequence runs to its end; nothing it replaced resumes.
  EXPECT_FALSE(run.Has("script resumed"));
  ASSERT_EQ(
      std::count_if(run.marks.begin(), run.marks.end(), [](const Mark& m) { return m.label == "sequence finished"; }),
      1);
  // The keys run from 100 to 10,099. The last one loads and starts the 300 ms sound anew, so its
  // sequence finishes at 10,399, and the program ends in that same tick.
  const Tick last_key = 100 + kRepeats - 1;
  EXPECT_EQ(run.At("sequence finished").time, last_key + 300);
  EXPECT_EQ(LastLine(run.trace), std::to_string(last_key + 300) + " end");
}

TEST_F(ProgramRun, EndProgramEndsAtOnceWhereverItIsCalled) {
  const struct {
    const char* name;
    const char* keys;
    // From the script the end is 101, since TimedWait(100) started at tick 0 ends at the first
    // tick past 100. With the key, the handler ends the run at 50, from inside that wait.
    Tick end;
  } cases[] = {
      {"from the script", "", 101},
      {"from a key handler inside a wait", "50 q", 50},
  };
  for (const auto& c : cases) {
    ProbeSetup setup;
    setup.keys = c.keys;
    setup.on_key = [](ProbeProgram& p, KeyDown k) {
      if (k.code == vk::Letter('Q')) p.EndProgram();
    };
    setup.script = [](ProbeProgram& p) {
      p.LoadSound(p.A, "t1000.wav");
      p.PlayLoop(p.A);
      p.TimedWait(100);
      p.EndProgram();
      // Recorded only if EndProgram returned to its caller, so the check for an empty mark list
      // shows that it does not.
      p.Mark("after EndProgram");
    };
    const ProbeRun run = folder_.Run(setup);
    EXPECT_EQ(run.result.outcome, SimulationOutcome::kEnded) << c.name;
    EXPECT_EQ(run.result.exit_status, 0) << c.name;
    EXPECT_EQ(run.result.end_time, c.end) << c.name;
    EXPECT_EQ(LastLine(run.trace), std::to_string(c.end) + " end") << c.name;
    EXPECT_TRUE(run.marks.empty()) << c.name;
  }
}

TEST_F(ProgramRun, AFailureEndsTheRunWithStatus1AndAOneLineReport) {
  folder_.sounds().AddFile("text.wav", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n', 'n',
                                        'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'});
  std::vector<std::uint8_t> cut = ToneWav(ToneSpec{.ms = 100});
  // Half the file still holds the whole header, which goes on declaring the full length of the
  // samples. The loader therefore finds a data chunk longer than the bytes that are left.
  cut.resize(cut.size() / 2);
  folder_.sounds().AddFile("cut.wav", cut);
  // The load reports name the sound by its full path, so the expected texts are built from this
  // run's folder.
  const std::string folder = folder_.path();
  const struct {
    const char* name;
    // The controls the program's sounds are given. In the volume case pan is allowed, so SetPan
    // passes and the failure comes from SetVolume alone.
    int flags;
    std::function<void(ProbeProgram&)> act;
    std::string report;
  } cases[] = {
      // clang-format off
      {"missing file", buffer_flags::kAll, [](ProbeProgram& p) { p.LoadSound(p.A, "missing.wav"); },
       "cannot load sound file " + folder + "/missing.wav: file not found"},
      {"not a sound file", buffer_flags::kAll, [](ProbeProgram& p) { p.LoadSound(p.A, "text.wav"); },
       "cannot load sound file " + folder + "/text.wav: not a RIFF WAVE file"},
      {"data cut short", buffer_flags::kAll, [](ProbeProgram& p) { p.LoadSound(p.A, "cut.wav"); },
       "cannot load sound file " + folder + "/cut.wav: data chunk runs past the end of the file"},
      {"volume without volume control", buffer_flags::kCtrlPan,
       [](ProbeProgram& p) { p.LoadSound(p.A, "t100.wav"); p.SetPan(p.A, 2000); p.SetVolume(p.A, -600); },
       "cannot set the volume of channel A: the program's sounds have no volume control"},
      {"frequency without frequency control", buffer_flags::kCtrlPan | buffer_flags::kCtrlVolume,
       [](ProbeProgram& p) { p.LoadSound(p.A, "t100.wav"); p.SetFrequency(p.A, 14000); },
       "cannot set the frequency of channel A: the program's sounds have no frequency control"},
      {"play on an empty channel", buffer_flags::kAll, [](ProbeProgram& p) { p.PlayOnce(p.B); },
       "play on channel B, which holds no sound"},
      {"status of an empty channel", buffer_flags::kAll, [](ProbeProgram& p) { (void)p.IsPlaying(p.C); },
       "status on channel C, which holds no sound"},
      {"stop on an empty channel", buffer_flags::kAll, [](ProbeProgram& p) { p.StopSound(p.C); },
       "stop on channel C, which holds no sound"},
      // clang-format on
  };
  for (const auto& c : cases) {
    ProbeSetup setup;
    setup.flags = c.flags;
    setup.script = [&](ProbeProgram& p) {
      c.act(p);
      // Must not be reached: a failing primitive ends the run instead of returning to the script,
      // which leaves the mark list empty.
      p.Mark("went on");
      p.EndProgram();
    };
    const ProbeRun run = folder_.Run(setup);
    EXPECT_EQ(run.result.outcome, SimulationOutcome::kFailed) << c.name;
    EXPECT_EQ(run.result.exit_status, 1) << c.name;
    EXPECT_EQ(run.result.failure, c.report) << c.name;
    EXPECT_EQ(run.result.failure.find('\n'), std::string::npos) << c.name;
    EXPECT_TRUE(run.marks.empty()) << c.name;
  }
}

TEST_F(ProgramRun, TheSameSeedAndKeysGiveTheSameTraceByteForByte) {
  ProbeSetup setup;
  setup.keys = "130 esc\n+250 space\n+5 esc\n";
  setup.script = [](ProbeProgram& p) {
    p.LoadSound(p.A, "t1000.wav");
    for (int i = 0; i < 20; ++i) {
      p.Reseed();
      // RandomInt(2000) gives 1 to 2000, so the pan lies between -999 and 1000. The length below
      // is likewise 10 to 100 ms and never zero.
      p.SetPan(p.A, p.RandomInt(2000) - 1000);
      p.PlayFor(p.A, 10 * p.RandomInt(10), Skip{KeyTest{vk::kEscape}, {&p.A}});
      // No wait clears the latch, so an Escape left in it would cut short every later PlayFor.
      // Clearing it here limits each press to one round.
      if (p.GKeyCode == vk::kEscape) p.GKeyCode = 0;
    }
    p.EndProgram();
  };
  setup.seed = 7;
  const ProbeRun first = folder_.Run(setup);
  const ProbeRun second = folder_.Run(setup);
  setup.seed = 8;
  const ProbeRun other_seed = folder_.Run(setup);
  ASSERT_EQ(first.result.exit_status, 0);
  EXPECT_EQ(first.trace, second.trace);
  EXPECT_NE(first.trace, other_seed.trace) << "the seed must reach the random source";
}

TEST_F(ProgramRun, TheTimeLimitEndsARunThatWaitsForeverWithStatus3) {
  ProbeSetup setup;
  // Replaces the default limit of 600,000 virtual ms. No key is scripted and the sound loops, so
  // nothing but this limit can end the run.
  setup.max_ms = 5000;
  setup.script = [](ProbeProgram& p) {
    p.LoadSound(p.A, "t300.wav");
    p.PlayLoop(p.A);
    p.WaitForKey(KeyTest{vk::kEscape});
  };
  const ProbeRun run = folder_.Run(setup);
  EXPECT_EQ(run.result.outcome, SimulationOutcome::kTimedOut);
  EXPECT_EQ(run.result.exit_status, 3);
  EXPECT_EQ(run.result.end_time, 5000);
  EXPECT_EQ(LastLine(run.trace), "5000 timeout");
}

}  // namespace
}  // namespace ringcall::testing
