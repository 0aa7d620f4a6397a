// The waits and cue patterns: the order of the steps in a pass, the end test,
// skip rules and stop keys, and the latch that no wait clears.
//
// On the virtual host the tick advances 1 ms at a time, so a wait of ms that
// starts at S ends at the first tick greater than S + ms: S + ms + 1.
#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>

#include "tests/runtime/probe_program.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;

// A key test keeps four codes and a skip rule stops three channels: a longer
// list is a compile-time error, not a silently shortened one.
static_assert(std::constructible_from<KeyTest, std::int16_t, std::int16_t, std::int16_t, std::int16_t>);
static_assert(!std::constructible_from<KeyTest, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t>);
static_assert(std::constructible_from<Skip, KeyTest, SoundChannel* const (&)[3]>);
static_assert(!std::constructible_from<Skip, KeyTest, SoundChannel* const (&)[4]>);

// The returned test keeps a view of the channel name, not a copy, so the name must outlive it; the
// string literals passed here do.
auto Of(Kind kind, std::string_view channel = {}) {
  return [kind, channel](const Event& e) { return e.Is(kind, channel); };
}

class Waits : public ::testing::Test {
 protected:
  // Ends the program after the script, so a test's body can simply return. The run is over when
  // this returns, which lets a script write to the test's locals by reference. The added end event
  // falls in the script's last tick, so a test that lists everything in that tick has to filter it
  // out.
  ProbeRun Run(const std::string& keys, const std::function<void(ProbeProgram&)>& script) {
    ProbeSetup setup;
    setup.keys = keys;
    setup.script = [script](ProbeProgram& p) {
      script(p);
      p.EndProgram();
    };
    return folder_.Run(setup);
  }

  ProbeFolder folder_;
};

TEST_F(Waits, ATimedWaitEndsAtTheFirstTickPastItsStartPlusMs) {
  const int lengths[] = {0, 1, 40, 1000};
  const ProbeRun run = Run("", [&](ProbeProgram& p) {
    for (int ms : lengths) {
      p.Mark("start");
      p.TimedWait(ms);
      p.Mark("end");
    }
  });
  ASSERT_EQ(run.marks.size(), 2 * std::size(lengths));
  // Marks come in pairs, the start of wait i at 2i and its end at 2i + 1. The lengths 0, 1, 40 and
  // 1000 take 1, 2, 41 and 1001 ms, so even a wait of zero costs one tick.
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    EXPECT_EQ(run.marks[2 * i + 1].time - run.marks[2 * i].time, lengths[i] + 1) << "TimedWait(" << lengths[i] << ")";
  }
}

TEST_F(Waits, ASkipRuleActsInThePassThatDeliversItsKey) {
  const struct {
    const char* name;
    const char* keys;
    KeyTest test;
    bool ends_wait;
    // A key that ends the wait gives its own tick, with no extra millisecond; otherwise the wait
    // runs its full length to 501.
    Tick end;                  // when TimedWait(500) is over
    std::optional<Tick> stop;  // when channel A is stopped
  } cases[] = {
      {"key at tick 0", "0 esc", KeyTest{vk::kEscape}, true, 0, 0},
      {"key mid-wait", "30 esc", KeyTest{vk::kEscape}, true, 30, 30},
      {"other key", "30 space", KeyTest{vk::kEscape}, true, 501, std::nullopt},
      {"one of a key set", "30 enter", KeyTest{vk::kUp, vk::kDown, vk::kEnter}, true, 30, 30},
      {"any key", "30 space", KeyTest::Any(), true, 30, 30},
      {"chord", "30 ctrl+x", KeyTest::Chord(), true, 30, 30},
      {"modifier alone is no chord", "30 ctrl", KeyTest::Chord(), true, 501, std::nullopt},
      {"stops without ending", "30 esc", KeyTest{vk::kEscape}, false, 501, 30},
  };
  for (const auto& c : cases) {
    const ProbeRun run = Run(c.keys, [&](ProbeProgram& p) {
      p.LoadSound(p.A, "t1000.wav");
      p.PlayOnce(p.A);
      p.TimedWait(500, Skip{c.test, {&p.A}, c.ends_wait});
      p.Mark("end");
    });
    EXPECT_EQ(run.At("end").time, c.end) << c.name;
    const std::vector<Tick> stops = run.Times(Of(Kind::kStop, "A"));
    if (c.stop) {
      // Only the first stop is compared. With a rule that stops without ending the wait, the key
      // stays latched while the wait goes on, so later passes may match it again. The list must
      // hold something before front is read.
      ASSERT_FALSE(stops.empty()) << c.name;
      EXPECT_EQ(stops.front(), *c.stop) << c.name;
    } else {
      EXPECT_TRUE(stops.empty()) << c.name;
    }
  }
}

TEST_F(Waits, OneLatchedKeyEndsEveryLaterWaitThatTestsItUntilConsumed) {
  const ProbeRun run = Run("50 esc", [](ProbeProgram& p) {
    const KeyTest esc{vk::kEscape};
    p.LoadSound(p.A, "t1000.wav");
    p.LoadSound(p.B, "t100.wav");
    // The key at 50 ends this wait. Nothing clears the latch afterwards, so the waits down to
    // WaitForKey find Escape in their first pass and end at 50 too, without the clock moving on.
    p.TimedWait(1000, Skip{esc});
    p.Mark("TimedWait");
    p.TimedWait(1000, Skip{esc});
    p.Mark("second TimedWait");
    p.PlayFor(p.A, 1000, Skip{esc, {&p.A}});
    p.Mark("PlayFor");
    p.HoldPlaying({&p.B}, 1000, esc);
    p.Mark("HoldPlaying");
    p.CueAndWait(p.C, "t1000.wav", esc);
    p.Mark("CueAndWait");
    // The gap obeys the same latch: its 1000 ms are skipped, and the left copy starts in the same
    // tick as the right one.
    p.StereoPair(p.A, p.B, "t500.wav", PairOptions{.gap_ms = 1000, .skip = Skip{esc}});
    p.Mark("StereoPair");
    p.WaitForKey(esc);
    p.Mark("WaitForKey");
    p.GKeyCode = 0;  // consumed: the next wait runs its full length
    p.TimedWait(100, Skip{esc});
    p.Mark("after consuming");
  });
  for (const char* label :
       {"TimedWait", "second TimedWait", "PlayFor", "HoldPlaying", "CueAndWait", "StereoPair", "WaitForKey"}) {
    EXPECT_EQ(run.At(label).time, 50) << label;
  }
  // The full length from 50: the first tick past 50 + 100 is 151.
  EXPECT_EQ(run.At("after consuming").time, 151);
}

TEST_F(Waits, AWaitCanBeMeasuredFromAnEarlierStart) {
  const ProbeRun run = Run("", [](ProbeProgram& p) {
    // Sets the start that ContinueTimedWait measures from. The 300 ms sound counts towards the
    // 500, so the continued wait ends at 501 and not at 801.
    p.GWaitStart = p.GetTickCount();
    p.LoadSound(p.A, "t300.wav");
    p.PlayOnce(p.A);
    p.BusyWaitWhilePlaying(p.A);
    p.Mark("sound over");
    p.ContinueTimedWait(500);
    p.Mark("continued");
    const Tick start = p.GetTickCount();
    p.TimedWait(100);  // overwrites GWaitStart: the wait below keeps its own start
    p.WaitUntilPast(start, 300);
    p.Mark("until past");
  });
  EXPECT_EQ(run.At("sound over").time, 300);
  EXPECT_EQ(run.At("continued").time, 501);
  // The start was taken at 501 and the TimedWait in between ran to 602. Measured from that start
  // the wait ends at 802; measured from its own call it would have ended at 903.
  EXPECT_EQ(run.At("until past").time, 501 + 301);
}

TEST_F(Waits, PlayForLeavesTheSoundPlayingUnlessItsSkipStopsIt) {
  bool playing_after = false;
  const ProbeRun plain = Run("", [&](ProbeProgram& p) {
    p.LoadSound(p.A, "t500.wav");
    p.PlayFor(p.A, 200);
    p.Mark("time up");
    // Read before the busy wait below, which returns only once the sound has ended. That the sound
    // then ends at 500 shows that PlayFor let it run on undisturbed after its 200 ms.
    playing_after = p.IsPlaying(p.A);
    p.BusyWaitWhilePlaying(p.A);
    p.Mark("sound over");
  });
  EXPECT_EQ(plain.At("time up").time, 201);
  EXPECT_TRUE(playing_after);
  EXPECT_EQ(plain.At("sound over").time, 500);

  const ProbeRun skipped = Run("80 esc", [&](ProbeProgram& p) {
    p.LoadSound(p.A, "t500.wav");
    p.PlayFor(p.A, 200, Skip{KeyTest{vk::kEscape}, {&p.A}});
    p.Mark("time up");
    playing_after = p.IsPlaying(p.A);
  });
  // The skip both ends the wait and stops A in the pass that delivers Escape, so the time is 80
  // instead of 201 and the sound is silent with 420 ms unplayed.
  EXPECT_EQ(skipped.At("time up").time, 80);
  EXPECT_FALSE(playing_after);
}

TEST_F(Waits, HoldPlayingRepeatsAShortSoundUntilTheTimeIsUp) {
  const ProbeRun run = Run("", [](ProbeProgram& p) {
    p.LoadSound(p.A, "t100.wav");
    p.HoldPlaying({&p.A}, 250);
    p.Mark("held");
    p.BusyWaitWhilePlaying(p.A);
    p.Mark("sound over");
  });
  // Every pass starts A; only the starts at 0, 100 and 200 find it ended and
  // play it from the beginning, so the last copy runs on to 300.
  EXPECT_EQ(run.Times(Of(Kind::kPlayOnce, "A")), (std::vector<Tick>{0, 100, 200, 251}));
  // The start at 251 belongs to the pass that ends the hold. It finds A still playing and does not
  // begin it again, so the sound ends at 300 and not at 351.
  EXPECT_EQ(run.At("held").time, 251);
  EXPECT_EQ(run.At("sound over").time, 300);
}

TEST_F(Waits, HoldPlayingStopKeyStopsEveryChannelAndEndsInTheSamePass) {
  std::vector<bool> playing;
  const ProbeRun run = Run("120 enter", [&](ProbeProgram& p) {
    p.LoadSound(p.A, "t100.wav");
    p.LoadSound(p.B, "t1000.wav");
    p.HoldPlaying({&p.A, &p.B}, 250, KeyTest{vk::kEnter});
    p.Mark("held");
    playing = {p.IsPlaying(p.A), p.IsPlaying(p.B)};
  });
  EXPECT_EQ(run.At("held").time, 120);
  EXPECT_EQ(playing, (std::vector<bool>{false, false}));
  // Shows the order inside one pass: the key is delivered, both channels are started, and only
  // then does the stop key act. If the stop came before the starts, the channels would be left
  // playing after the hold.
  EXPECT_EQ(
      run.Lines([](const Event& e) { return e.time == 120 && e.kind != Kind::kEnd; }),
      (std::vector<std::string>{"120 key 13 0", "120 A play once", "120 B play once", "120 A stop", "120 B stop"}));
}

TEST_F(Waits, WaitWhilePlayingOnASoundThatIsNotPlayingOnceReturnsAfterOnePass) {
  const struct {
    const char* name;
    std::function<void(ProbeProgram&)> prepare;
  } cases[] = {
      // clang-format off
      {"ended", [](ProbeProgram& p) { p.PlayOnce(p.A); p.BusyWaitWhilePlaying(p.A); }},
      {"looping", [](ProbeProgram& p) { p.PlayLoop(p.A); }},
      {"stopped", [](ProbeProgram& p) { p.PlayOnce(p.A); p.StopSound(p.A); }},
      {"never started", [](ProbeProgram&) {}},
      // clang-format on
  };
  for (const auto& c : cases) {
    const ProbeRun run = Run("", [&](ProbeProgram& p) {
      p.LoadSound(p.A, "t100.wav");
      c.prepare(p);
      p.Mark("before");
      // A looping sound does not end by itself, and no key is scripted here. If the wait took a
      // loop for a sound still playing once, that case would run into the simulator's time limit
      // instead of returning.
      p.WaitWhilePlaying(p.A, KeyTest{vk::kEscape});
      p.Mark("after");
    });
    // Every further pass would move the virtual clock on.
    EXPECT_EQ(run.At("after").time, run.At("before").time) << c.name;
  }
}

TEST_F(Waits, WaitWhilePlayingStopKeyStopsTheSoundWhereItIsAndRunsTheFurtherEffect) {
  const ProbeRun run = Run("50 esc", [](ProbeProgram& p) {
    p.LoadSound(p.A, "t1000.wav");
    p.PlayOnce(p.A);
    // The effect runs in the pass that stops the sound, before the wait returns, so both marks
    // carry tick 50.
    p.WaitWhilePlaying(p.A, KeyTest{vk::kEscape}, [&p] { p.Mark("further effect"); });
    p.Mark("stopped");
    p.PlayOnce(p.A);  // resumes where it stopped
    p.BusyWaitWhilePlaying(p.A);
    p.Mark("rest played");
  });
  EXPECT_EQ(run.At("further effect").time, 50);
  EXPECT_EQ(run.At("stopped").time, 50);
  EXPECT_EQ(run.Times(Of(Kind::kStop, "A")), std::vector<Tick>{50});
  // The sound had played 50 ms when it was stopped and was resumed in the same tick, so its other
  // 950 ms end at 1000. Playing from the beginning again would end at 1050.
  EXPECT_EQ(run.At("rest played").time, 1000);
}

TEST_F(Waits, WaitForKeyDoesNotClearTheLatchFirst) {
  const struct {
    const char* name;
    std::int16_t latched;
    KeyTest keys;
    Tick end;
  } cases[] = {
      {"matching key already latched", vk::kDown, KeyTest{vk::kUp, vk::kDown}, 0},
      {"other key latched", vk::kEscape, KeyTest{vk::kUp, vk::kDown}, 70},
      {"any key, latch empty", 0, KeyTest::Any(), 70},
      {"any key, key latched", vk::kEscape, KeyTest::Any(), 0},
  };
  for (const auto& c : cases) {
    const ProbeRun run = Run("70 up", [&](ProbeProgram& p) {
      // Fills the latch before the wait begins. A latched key that matches ends the wait at once,
      // at 0; Escape is not among Up and Down, so that case waits for the scripted Up at 70.
      p.GKeyCode = c.latched;
      p.WaitForKey(c.keys);
      p.Mark("key");
    });
    EXPECT_EQ(run.At("key").time, c.end) << c.name;
  }
}

TEST_F(Waits, SweepPanSetsEveryPanAtOnceWithoutPumping) {
  const struct {
    // The first pan is `from`, and the sweep goes on while the next value does not pass `to`. From
    // 0 to 10 by 3 it sets 0, 3, 6 and 9, since 12 would be too far; with equal ends it sets one
    // pan.
    int from, to, step;
    std::size_t calls;
    int last;
  } cases[] = {
      {800, -1000, -1, 1801, -1000},
      {-800, 1000, 1, 1801, 1000},
      {0, 10, 3, 4, 9},  // stops before passing `to`
      {0, -10, -4, 3, -8},
      {5, 5, 1, 1, 5},
  };
  for (const auto& c : cases) {
    // Escape is due at tick 0, so the first pump would deliver it. A latch that is still empty
    // after the sweep therefore shows that the sweep did not pump.
    const ProbeRun run = Run("0 esc", [&](ProbeProgram& p) {
      p.LoadSound(p.A, "t1000.wav");
      p.PlayOnce(p.A);
      p.SweepPan(p.A, c.from, c.to, c.step);
      p.Mark("swept");
    });
    std::vector<int> pans;
    for (const Event& e : run.events) {
      if (e.Is(Kind::kPan, "A")) pans.push_back(e.value);
    }
    // The size is asserted, not just expected, because front and back below need at least one pan.
    ASSERT_EQ(pans.size(), c.calls) << c.from << " to " << c.to;
    EXPECT_EQ(pans.front(), c.from);
    EXPECT_EQ(pans.back(), c.last);
    EXPECT_EQ(run.At("swept").time, 0);
    EXPECT_EQ(run.At("swept").latch.GKeyCode, 0) << "the sweep must not pump";
  }
}

TEST_F(Waits, StepPanMovesOneStepPerBusyWaitAndStartsTheSoundAfterTheFirst) {
  const ProbeRun run = Run("", [](ProbeProgram& p) {
    p.LoadSound(p.A, "t100.wav");
    p.StepPan(p.A, -1500, -200, 150, 50);
    p.Mark("stepped");
    p.BusyWaitWhilePlaying(p.A);
    p.Mark("sound over");
  });
  std::vector<std::string> expected;
  // Nine steps: the pans run from -1500 to -300, and the next, -150, would pass -200. Each step
  // sets its pan, waits 51 ms and then starts the sound, so a start shares its tick with the next
  // step's pan and comes before it.
  for (int i = 0; i < 9; ++i) {
    const Tick t = 51 * i;
    expected.push_back(std::to_string(t) + " A pan " + std::to_string(-1500 + 150 * i));
    expected.push_back(std::to_string(t + 51) + " A play once");
  }
  EXPECT_EQ(run.Lines([](const Event& e) { return e.channel == "A" && e.kind != Kind::kLoad; }), expected);
  EXPECT_EQ(run.At("stepped").time, 9 * 51);
  // The 100 ms sound ended during the steps and was started again by a later
  // step: its last start was at the last step.
  EXPECT_EQ(run.At("sound over").time, 9 * 51 + 100);
}

TEST_F(Waits, FadePairStepsBothVolumesEvery100MsThenStopsBoth) {
  const struct {
    // The fade begins at -50 and goes down by `step` as long as the volume is not below `floor`.
    // With 300 the tenth volume is -2750 and the next would be -3050; with 50 the last is -2500,
    // so the floor itself is still used.
    int step, floor;
    int steps;
  } cases[] = {
      {300, -3000, 10},  // -50 ... -2750
      {100, -3000, 30},  // -50 ... -2950
      {50, -2500, 50},   // -50 ... -2500
  };
  for (const auto& c : cases) {
    const ProbeRun run = Run("", [&](ProbeProgram& p) {
      p.LoadSound(p.A, "t1000.wav");
      p.LoadSound(p.B, "t1000.wav");
      p.PlayLoop(p.A);
      p.PlayLoop(p.B);
      p.FadePair(p.A, p.B, c.step, c.floor);
      p.Mark("faded");
    });
    std::vector<std::string> expected;
    for (int i = 0; i < c.steps; ++i) {
      const std::string at = std::to_string(101 * i);
      const std::string v = std::to_string(-50 - c.step * i);
      expected.push_back(at + " A volume " + v);
      expected.push_back(at + " B volume " + v);
    }
    // Each volume is held for a 100 ms wait, which takes 101 ticks, and the last one is held too.
    // Ten steps therefore stop both channels at 1010, in the order A, B.
    const std::string end = std::to_string(101 * c.steps);
    expected.push_back(end + " A stop");
    expected.push_back(end + " B stop");
    EXPECT_EQ(run.Lines([](const Event& e) { return e.Is(Kind::kVolume) || e.Is(Kind::kStop); }), expected)
        << "step " << c.step;
  }
}

TEST_F(Waits, FadePairSkipKeyLetsTheCurrentStepRunOutThenStopsBoth) {
  const ProbeRun run = Run("250 esc", [](ProbeProgram& p) {
    p.LoadSound(p.A, "t1000.wav");
    p.LoadSound(p.B, "t1000.wav");
    p.PlayLoop(p.A);
    p.PlayLoop(p.B);
    p.FadePair(p.A, p.B, 50, -2500, KeyTest{vk::kEscape});
    p.Mark("faded");
  });
  // Escape arrives during the third step, which lasts from 202 to 303. That wait is not cut short,
  // but no fourth volume follows it. B's volumes are left out of the lines, while the stops of
  // both channels are kept.
  EXPECT_EQ(run.Lines([](const Event& e) { return e.Is(Kind::kVolume, "A") || e.Is(Kind::kStop); }),
            (std::vector<std::string>{"0 A volume -50", "101 A volume -100", "202 A volume -150", "303 A stop",
                                      "303 B stop"}));
  EXPECT_EQ(run.At("faded").time, 303);
}

TEST_F(Waits, StereoPairPlaysTheRightCopyFirstThenTheLeftAfterTheGap) {
  const struct {
    const char* name;
    const char* keys;
    // A gap above zero is a timed wait, so 1 ms puts the left copy at tick 2 and 40 ms at 41.
    // Without a gap there is no wait at all, and both copies start at 0. Volume lines appear only
    // where a volume is given: `volume` sets both copies, `right_volume` just the right one on A.
    PairOptions options;
    std::vector<std::string> lines;
  } cases[] = {
      // clang-format off
      {"1 ms gap", "", PairOptions{.gap_ms = 1},
       {"0 A load t500.wav", "0 A pan 1800", "0 A play once", "2 B load t500.wav", "2 B pan -1800", "2 B play once"}},
      {"40 ms gap, looping, with volume", "", PairOptions{.gap_ms = 40, .volume = -600, .loop = true},
       {"0 A load t500.wav", "0 A pan 1800", "0 A volume -600", "0 A play loop", "41 B load t500.wav",
        "41 B pan -1800", "41 B volume -600", "41 B play loop"}},
      {"no gap", "", PairOptions{},
       {"0 A load t500.wav", "0 A pan 1800", "0 A play once", "0 B load t500.wav", "0 B pan -1800", "0 B play once"}},
      {"gap cut short by its skip", "10 esc", PairOptions{.gap_ms = 40, .skip = Skip{KeyTest{vk::kEscape}}},
       {"0 A load t500.wav", "0 A pan 1800", "0 A play once", "10 B load t500.wav", "10 B pan -1800",
        "10 B play once"}},
      {"volume for the right copy alone", "", PairOptions{.gap_ms = 1, .right_volume = -300},
       {"0 A load t500.wav", "0 A pan 1800", "0 A volume -300", "0 A play once", "2 B load t500.wav",
        "2 B pan -1800", "2 B play once"}},
      // clang-format on
  };
  for (const auto& c : cases) {
    const ProbeRun run = Run(c.keys, [&](ProbeProgram& p) { p.StereoPair(p.A, p.B, "t500.wav", c.options); });
    // Key and end events carry no channel, so this keeps the channels' own lines and drops the
    // Escape at 10 in the case that skips the gap.
    EXPECT_EQ(run.Lines([](const Event& e) { return !e.channel.empty(); }), c.lines) << c.name;
  }
}

TEST_F(Waits, PumpingLoopsRunTheirPassAfterThePump) {
  const ProbeRun run = Run("50 esc\n200 space", [](ProbeProgram& p) {
    p.LoadSound(p.A, "t1000.wav");
    p.PlayOnce(p.A);
    p.PumpWhilePlaying(p.A, [&p] {
      // The pump latches Escape before this body runs, so the stop falls in the same pass and the
      // loop ends at 50. With the body ahead of the pump, the key would not be seen until the next
      // pass.
      if (p.GKeyCode == vk::kEscape) p.StopSound(p.A);
    });
    p.Mark("while playing");
    p.GWaitStart = p.GetTickCount();
    p.PumpUntilPast(500, [&p] {
      // Moving the start far back makes the elapsed time exceed 500 at once, which ends the loop
      // in the pass that delivers Space. Left alone, the wait begun at 50 would run to 551.
      if (p.GKeyCode == vk::kSpace) p.GWaitStart = kLongAgo;
    });
    p.Mark("until past");
    int passes = 0;
    // The condition is tested five times, at 200, 201, 202, 203 and 204, and the fifth test is
    // false, so the loop takes four ticks.
    p.PumpWhile([&passes] { return ++passes < 5; });
    p.Mark("while");
  });
  EXPECT_EQ(run.At("while playing").time, 50);
  EXPECT_EQ(run.At("until past").time, 200);
  EXPECT_EQ(run.At("while").time, 204);  // PumpWhile looks again 1 ms later
}

}  // namespace
}  // namespace ringcall::testing
