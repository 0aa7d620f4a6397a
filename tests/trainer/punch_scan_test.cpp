// The punch scan: demonstrations, explanations, the keys that cut them, and
// the keys it ignores.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/trainer/trainer_fixture.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;
using Lines = std::vector<std::string>;

// Ctrl+P during the opening sound starts the scan at 100 ms; "punchscan.wav"
// (200 ms) is over by the time the case's keys come, from 1000 ms on.
constexpr const char* kScan = "100 ctrl+p\n";

SimRun Scan(const std::string& keys, Tick max_ms = 8000) {
  static const TrainerFixture fixture;
  return fixture.Run(kScan + keys, max_ms);
}

// The actions from the key-down at `at` (and any at the same moment) on.
Lines From(const SimRun& run, Tick at) { return Actions(run, KeyIndex(run, at)); }

struct Demonstration {
  const char* key;
  const char* sound;
  int hz;
  const char* sweep;
  const char* name;
};

// Shown by key when a case fails.
void PrintTo(const Demonstration& d, std::ostream* os) { *os << d.key; }

class Demonstrations : public ::testing::TestWithParam<Demonstration> {};

TEST_P(Demonstrations, PlayThePunchOnItsSideThenItsName) {
  const Demonstration d = GetParam();
  const SimRun run = Scan(std::string("1000 ") + d.key);
  EXPECT_EQ(From(run, 1000), (Lines{"GPrompt stop", std::string("GEffect load ") + d.sound,
                                    "GEffect freq " + std::to_string(d.hz), "GEffect play once", d.sweep,
                                    std::string("GEffect load ") + d.name, "GEffect freq 0", "GEffect play once"}));
}

INSTANTIATE_TEST_SUITE_P(
    Trainer, Demonstrations,
    ::testing::Values(Demonstration{"j", "jabhead.wav", 14000, "GEffect pan 800..-1000 (1801)", "ljm.wav"},
                      Demonstration{"k", "jabhead.wav", 0, "GEffect pan 800..-1000 (1801)", "ljh.wav"},
                      Demonstration{"l", "hookhead.wav", 14000, "GEffect pan 800..-1000 (1801)", "lhm.wav"},
                      Demonstration{"u", "hookhead.wav", 0, "GEffect pan 800..-1000 (1801)", "lhh.wav"},
                      Demonstration{"i", "jabhead.wav", 14000, "GEffect pan -800..1000 (1801)", "rjm.wav"},
                      Demonstration{"o", "jabhead.wav", 0, "GEffect pan -800..1000 (1801)", "rjh.wav"},
                      Demonstration{"7", "hookhead.wav", 14000, "GEffect pan -800..1000 (1801)", "rhm.wav"},
                      Demonstration{"8", "hookhead.wav", 0, "GEffect pan -800..1000 (1801)", "rhh.wav"},
                      Demonstration{"9", "jabhead.wav", 0, "GEffect pan 1", "uc.wav"}),
    [](const auto& info) { return std::string("Key_") + info.param.key; });

struct Explanation {
  const char* keys;
  const char* move;
  const char* chord;
};

void PrintTo(const Explanation& x, std::ostream* os) { *os << x.keys; }

class Explanations : public ::testing::TestWithParam<Explanation> {};

TEST_P(Explanations, NameTheMoveThenItsKeystroke) {
  const Explanation x = GetParam();
  const SimRun run = Scan(std::string("1000 ") + x.keys);
  EXPECT_EQ(From(run, 1000),
            (Lines{"GPrompt stop", std::string("GEffect load ") + x.move, "GEffect freq 0", "GEffect play once",
                   std::string("GEffect load ") + x.chord, "GEffect freq 0", "GEffect play once"}));
}

INSTANTIATE_TEST_SUITE_P(
    Trainer, Explanations,
    ::testing::Values(Explanation{"shift+j", "dla.wav", "ctrlg.wav"}, Explanation{"ctrl+j", "rph.wav", "shftj.wav"},
                      Explanation{"shift+9", "thub.wav", "shfty.wav"}, Explanation{"ctrl+9", "uc.wav", "shfth.wav"},
                      Explanation{"shift+8", "duck.wav", "ctrly.wav"}, Explanation{"ctrl+i", "lph.wav", "shftg.wav"}),
    [](const auto& info) {
      std::string name = info.param.keys;
      std::replace(name.begin(), name.end(), '+', '_');
      return name;
    });

TEST(PunchScan, APunchKeyCutsTheDemonstrationAndSkipsTheName) {
  const SimRun run = Scan("1000 j\n1100 k");
  EXPECT_EQ(From(run, 1100),
            (Lines{"GEffect stop", "GEffect load ljm.wav", "GEffect freq 0", "GEffect play once", "GEffect stop",
                   "GPrompt stop", "GEffect load jabhead.wav", "GEffect freq 0", "GEffect play once",
                   "GEffect pan 800..-1000 (1801)", "GEffect load ljh.wav", "GEffect freq 0", "GEffect play once"}));
  // The name of J starts and stops in the same moment: it is never heard.
  const std::size_t name = LoadIndex(run, "ljm.wav");
  EXPECT_EQ(run.events[name].time, 1100);
}

TEST(PunchScan, ShiftAloneCutsADemonstrationAndThePunchKeyIsThenExplained) {
  const SimRun run = Scan("1000 j\n1100 shift\n1300 vk75/1");
  // The Shift key-down cuts the punch and its name, and (Shift being latched)
  // the explanation of J that follows is cut at its first test.
  EXPECT_EQ(From(run, 1100),
            (Lines{"GEffect stop", "GEffect load ljm.wav", "GEffect freq 0", "GEffect play once", "GEffect stop",
                   "GEffect load dla.wav", "GEffect freq 0", "GEffect play once", "GEffect stop", "GPrompt stop",
                   "GEffect load rla.wav", "GEffect freq 0", "GEffect play once", "GEffect load shftg.wav",
                   "GEffect freq 0", "GEffect play once"}));
  EXPECT_EQ(LoadTime(run, "rla.wav"), 1300);
}

TEST(PunchScan, KeysItDoesNotKnowOnlyCutWhatPlays) {
  for (const std::string k : {"enter", "esc", "g", "m", "y", "h", "v", "1", "6"}) {
    SCOPED_TRACE(k);
    const SimRun run = Scan("1000 j\n1100 " + k);
    EXPECT_EQ(From(run, 1100),
              (Lines{"GEffect stop", "GEffect load ljm.wav", "GEffect freq 0", "GEffect play once", "GEffect stop"}));
  }
}

TEST(PunchScan, AKeyCuttingTheMoveSkipsTheKeystroke) {
  const SimRun cut_move = Scan("1000 shift+j\n1100 g");
  EXPECT_EQ(From(cut_move, 1100), (Lines{"GEffect stop"}));
  EXPECT_EQ(LoadCount(cut_move, "ctrlg.wav"), 0);

  // Cutting the keystroke itself: the next explanation then plays in full.
  const SimRun cut_chord = Scan("1000 shift+j\non load ctrlg.wav +50 ctrl+j");
  const Tick at = LoadTime(cut_chord, "ctrlg.wav") + 50;
  EXPECT_EQ(From(cut_chord, at),
            (Lines{"GEffect stop", "GPrompt stop", "GEffect load rph.wav", "GEffect freq 0", "GEffect play once",
                   "GEffect load shftj.wav", "GEffect freq 0", "GEffect play once"}));
}

TEST(PunchScan, OtherMasksStopTheAnnouncementAndPlayNothing) {
  for (const char* keys : {"alt+j", "ctrl+shift+j", "ctrl+alt+j", "ctrl+shift+alt+j"}) {
    SCOPED_TRACE(keys);
    // During the announcement, which a recognised key stops at once.
    const SimRun run = Scan(std::string("150 ") + keys);
    EXPECT_EQ(From(run, 150), (Lines{"GPrompt stop"}));
  }
  // An unknown key leaves the announcement alone.
  const SimRun run = Scan("150 enter");
  EXPECT_EQ(From(run, 150), Lines{});
}

TEST(PunchScan, CtrlPStartsItAfresh) {
  const SimRun run = Scan("1000 j\n1100 ctrl+p\n2000 k");
  EXPECT_EQ(Actions(run, KeyIndex(run, 1100), KeyIndex(run, 2000)),
            (Lines{"GEffect stop", "GPrompt load punchscan.wav", "GPrompt play once"}));
  EXPECT_EQ(LoadCount(run, "ljm.wav"), 0);
  EXPECT_EQ(LoadCount(run, "ljh.wav"), 1);
}

}  // namespace
}  // namespace ringcall::testing
