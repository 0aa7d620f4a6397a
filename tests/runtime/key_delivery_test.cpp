// Key-downs reach the latch only inside a pump, in arrival order, and stay
// there until the script consumes them.
#include <gtest/gtest.h>

#include "tests/runtime/probe_program.h"

namespace ringcall::testing {
namespace {

class KeyDelivery : public ::testing::Test {
 protected:
  ProbeFolder folder_;
};

TEST_F(KeyDelivery, KeysBetweenTwoPumpsAllReachTheHandlerAndTheLatchHoldsTheLast) {
  const struct {
    const char* keys;
    std::vector<KeyDown> handled;
  } cases[] = {
      {"10 a\n20 b", {{65, 0}, {66, 0}}},
      {"10 ctrl+x", {{17, 2}, {88, 2}}},   // Ctrl pressed first, then X with Ctrl held
      {"10 b\n10 a", {{66, 0}, {65, 0}}},  // same tick: arrival order
  };
  for (const auto& c : cases) {
    std::vector<KeyDown> handled;
    ProbeSetup setup;
    setup.keys = c.keys;
    setup.on_key = [&](ProbeProgram&, KeyDown k) { handled.push_back(k); };
    setup.script = [](ProbeProgram& p) {
      p.BusyWait(50);  // no pump: the keys wait in the queue
      p.Mark("before pump");
      p.PumpEvents();
      p.Mark("after pump");
      p.EndProgram();
    };
    const ProbeRun run = folder_.Run(setup);
    EXPECT_EQ(handled, c.handled) << c.keys;
    EXPECT_EQ(run.At("before pump").latch.GKeyCode, 0) << c.keys;
    const Mark& after = run.At("after pump");
    EXPECT_EQ(after.time, 51) << c.keys;
    EXPECT_EQ(after.latch.GKeyCode, c.handled.back().code) << c.keys;
    EXPECT_EQ(after.latch.GShift, c.handled.back().mask) << c.keys;
  }
}

TEST_F(KeyDelivery, AKeyPressedDuringABusyWaitActsAtTheNextPump) {
  ProbeSetup setup;
  setup.keys = "100 esc";
  setup.script = [](ProbeProgram& p) {
    p.LoadSound(p.A, "t1000.wav");
    p.PlayOnce(p.A);
    p.StepPan(p.A, -1500, -1200, 150, 50);  // busy too: no pump
    p.BusyWait(600);
    p.Mark("busy over");
    p.TimedWait(1000, Skip{KeyTest{vk::kEscape}});
    p.Mark("skipped");
    p.EndProgram();
  };
  const ProbeRun run = folder_.Run(setup);
  const Tick busy_over = 3 * 51 + 601;
  EXPECT_EQ(run.At("busy over").time, busy_over);
  EXPECT_EQ(run.At("busy over").latch.GKeyCode, 0);
  const auto key = run.Find([](const Event& e) { return e.kind == TraceEvent::Kind::kKey; });
  ASSERT_TRUE(key);
  EXPECT_EQ(run.events[*key].line, std::to_string(busy_over) + " key 27 0");
  EXPECT_EQ(run.At("skipped").time, busy_over);
}

TEST_F(KeyDelivery, AConsumedLatchStaysZeroUntilTheNextKeyDown) {
  ProbeSetup setup;
  setup.keys = "10 down\n+500 down";  // a held key: its auto-repeat comes later
  setup.script = [](ProbeProgram& p) {
    p.WaitForKey(KeyTest::Any());
    p.Mark("first");
    p.GKeyCode = 0;
    p.GShift = 0;
    p.TimedWait(200);
    p.Mark("still consumed");
    p.WaitForKey(KeyTest::Any());
    p.Mark("repeat");
    p.EndProgram();
  };
  const ProbeRun run = folder_.Run(setup);
  EXPECT_EQ(run.At("first").time, 10);
  EXPECT_EQ(run.At("still consumed").time, 211);
  EXPECT_EQ(run.At("still consumed").latch.GKeyCode, 0);
  EXPECT_EQ(run.At("repeat").time, 510);
  EXPECT_EQ(run.At("repeat").latch.GKeyCode, vk::kDown);
}

TEST_F(KeyDelivery, AHandlerThatWaitsReceivesLaterKeysAndTheScriptResumesAfterIt) {
  ProbeSetup setup;
  setup.keys = "10 a\n50 b";
  setup.on_key = [](ProbeProgram& p, KeyDown k) {
    if (k.code != vk::Letter('A')) return;
    p.Mark("handler A starts");
    p.TimedWait(100);  // pumps: B arrives in here, nested
    p.Mark("handler A ends");
  };
  setup.script = [](ProbeProgram& p) {
    p.TimedWait(1000, Skip{KeyTest{vk::Letter('B')}});
    p.Mark("script");
    p.EndProgram();
  };
  const ProbeRun run = folder_.Run(setup);
  EXPECT_EQ(run.At("handler A starts").time, 10);
  EXPECT_EQ(run.At("handler A ends").time, 111);
  EXPECT_EQ(run.At("handler A ends").latch.GKeyCode, vk::Letter('B'));
  // The script's pass resumes after the handler and tests the newer key at once.
  EXPECT_EQ(run.At("script").time, 111);
  EXPECT_EQ(run.Lines([](const Event& e) { return e.kind == TraceEvent::Kind::kKey; }),
            (std::vector<std::string>{"10 key 65 0", "50 key 66 0"}));
}

}  // namespace
}  // namespace ringcall::testing
