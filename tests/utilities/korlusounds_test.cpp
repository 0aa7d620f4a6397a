// korlusounds: the ring of thirteen entries, driven by Up, Down and Enter, as
// the simulator's trace shows it.
//
// Tones at 48000 Hz so that sound ends fall on whole milliseconds: the opening
// announcement 500 ms, the other announcements 300 ms, every effect 200 ms, the
// bell 400 ms. Without keys: "fx00.wav" 0-500, "fx01.wav" 500-800, "step.wav"
// 800-1000, then the browser waits for a key.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/sim_run.h"
#include "tests/support/sound_folder.h"
#include "utilities/sound_browser.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;

// The 500 ms opening, the 300 ms announcement and the 200 ms effect add up to this. A key sent
// later finds the browser waiting, with nothing left to cut.
constexpr Tick kEntry1Done = 1000;

// Overwrites the two digits in place, so 7 gives "fx07.wav" and 13 gives "fx13.wav". The entry
// must lie in 0..99, or the tens are no longer a digit.
std::string Announcement(int entry) {
  std::string name = "fx00.wav";
  name[2] = static_cast<char>('0' + entry / 10);
  name[3] = static_cast<char>('0' + entry % 10);
  return name;
}

// rfind with position 0 can match only at the start of the text, which makes it a prefix test. The
// opening "fx00.wav" counts as an announcement too.
bool IsAnnouncement(const Event& e) { return e.kind == Kind::kLoad && e.text.rfind("fx", 0) == 0; }

class Korlusounds : public ::testing::Test {
 protected:
  // The loop over the whole list comes first, because names added again below must end up with
  // their own lengths. Every expected time in these tests rests on those lengths.
  Korlusounds() {
    const ToneSpec effect{.ms = 200, .rate = 48000};
    for (const std::string& name : utilities::SoundBrowserSounds()) folder_.AddTone(name, effect);
    for (int entry = 1; entry <= 13; ++entry) folder_.AddTone(Announcement(entry), ToneSpec{.ms = 300, .rate = 48000});
    folder_.AddTone("fx00.wav", ToneSpec{.ms = 500, .rate = 48000});
    folder_.AddTone("bell.wav", ToneSpec{.ms = 400, .rate = 48000});
  }

  SimRun Run(const std::string& keys, Tick max_ms = 60'000) const {
    return RunSim(
        SimSetup{.program = "korlusounds", .folder = folder_.path(), .keys = keys, .max_ms = max_ms, .agents = {}});
  }

  // "T fxNN.wav" for every announcement loaded.
  static std::vector<std::string> Announcements(const SimRun& run) {
    std::vector<std::string> out;
    for (const Event& e : run.events) {
      if (IsAnnouncement(e)) out.push_back(std::to_string(e.time) + " " + e.text);
    }
    return out;
  }

  // The trace lines at tick `t`, sweeps left out.
  static std::vector<std::string> LinesAt(const SimRun& run, Tick t) {
    // Key lines stay in, so a test can check that the key comes before its effects. Pans are
    // dropped because a single sweep would add 1801 lines to one tick.
    std::vector<std::string> out;
    for (const Event& e : run.events) {
      if (e.time == t && e.kind != Kind::kPan) out.push_back(e.line);
    }
    return out;
  }

  SoundFolder folder_;
};

TEST_F(Korlusounds, TheOpeningAnnouncementLeadsToTheFirstOrTheLastEntry) {
  const struct {
    const char* name;
    const char* keys;
    std::string first;  // the first entry's announcement, as "T file"
    bool stopped;       // the opening was cut short at 100
  } cases[] = {
      {"no key", "", "500 fx01.wav", false},
      {"Down stops it", "100 down", "100 fx01.wav", true},
      {"Up stops it", "100 up", "100 fx13.wav", true},
      {"Shift+Up acts as Up", "100 shift+up", "100 fx13.wav", true},
      {"Enter does nothing, and is forgotten", "100 enter", "500 fx01.wav", false},
      {"another key does nothing", "100 esc", "500 fx01.wav", false},
  };
  // The size check guards the index into announced[1]. The stop is looked up at exactly tick 100,
  // so one at any other time does not count as cutting the opening.
  for (const auto& c : cases) {
    const SimRun run = Run(c.keys, 3000);
    const std::vector<std::string> announced = Announcements(run);
    ASSERT_GE(announced.size(), 2u) << c.name;
    EXPECT_EQ(announced[0], "0 fx00.wav") << c.name;
    EXPECT_EQ(announced[1], c.first) << c.name;
    const bool stopped = run.Find([](const Event& e) { return e.Is(Kind::kStop) && e.time == 100; }).has_value();
    EXPECT_EQ(stopped, c.stopped) << c.name;
  }
  // After the forgotten Enter, entry 1 plays through: announcement, then effect.
  const SimRun enter = Run("100 enter", 3000);
  // An Enter kept from the opening would play entry 1 again and put a second "fx01.wav" in this
  // list.
  EXPECT_EQ(enter.Loads(), (std::vector<std::string>{"fx00.wav", "fx01.wav", "step.wav"}));
  // Leaving through the last entry gives status 0; here nothing leaves, and the run capped at 3000
  // ms gives 3.
  EXPECT_EQ(enter.result.exit_status, 3) << "the browser waits for a key after the entry";
}

// "step.wav" loads at 800, so Up comes at 1100; "fx13.wav" loads then, so Down comes at 1500,
// after the announcement has ended at 1400. The "once" matters: entry 1 loads "step.wav" again at
// 1800, which would otherwise send another Up at 2100 and add an announcement.
TEST_F(Korlusounds, UpAndDownWrapAroundTheRing) {
  const SimRun run =
      Run("once on load step.wav +300 up\n"     // entry 1, played: Up gives 13
          "once on load fx13.wav +400 down\n",  // entry 13, played: Down gives 1
          3000);
  EXPECT_EQ(Announcements(run),
            (std::vector<std::string>{"0 fx00.wav", "500 fx01.wav", "1100 fx13.wav", "1500 fx01.wav"}));
}

TEST_F(Korlusounds, AKeyDuringAnAnnouncementCutsTheWholeEntryShortInOnePass) {
  const SimRun run =
      Run("once on load step.wav +300 down\n"   // to entry 2 at 1100
          "once on load fx02.wav +100 down\n",  // Down during entry 2's announcement
          5000);
  // Down does not skip the effect of entry 2. The announcement is stopped, the effect is loaded,
  // started and swept, and only then stopped in its turn, all at tick 1200, before entry 3 is
  // announced. 40 is the key code of Down.
  EXPECT_EQ(LinesAt(run, 1200),
            (std::vector<std::string>{"1200 key 40 0", "1200 GClip stop", "1200 GClip load jabhead.wav",
                                      "1200 GClip play once", "1200 GClip stop", "1200 GClip load fx03.wav",
                                      "1200 GClip play once"}));
  // The effect's sweep still ran, all of it in that same pass.
  const auto pans = std::count_if(run.events.begin(), run.events.end(),
                                  [](const Event& e) { return e.Is(Kind::kPan) && e.time == 1200; });
  // One pan for each value from 800 down to -1000, both ends included: 800 + 1000 + 1.
  EXPECT_EQ(pans, 1801);
}

TEST_F(Korlusounds, EnterPlaysTheSameEntryAgainFromItsAnnouncement) {
  const struct {
    const char* name;
    const char* keys;
    Tick at;
    bool cut_short;
  } cases[] = {
      {"during the announcement", "once on load fx01.wav +100 enter", 600, true},
      {"during the effect", "once on load step.wav +50 enter", 850, true},
      {"after the entry", "once on load step.wav +300 enter", 1100, false},
  };
  // What lies between the key and the replay depends on what was cut, so only the first line and
  // the last two places are relied on: the replay ends the tick with a load and a start, which
  // puts the load at size - 2. When nothing is cut, the key, the load and the start are all there
  // is, hence the minimum of three.
  for (const auto& c : cases) {
    const SimRun run = Run(c.keys, 3000);
    const std::vector<std::string> at = LinesAt(run, c.at);
    ASSERT_GE(at.size(), 3u) << c.name;
    EXPECT_EQ(at.front(), std::to_string(c.at) + " key 13 0") << c.name;
    EXPECT_EQ(std::count(at.begin(), at.end(), std::to_string(c.at) + " GClip stop") > 0, c.cut_short) << c.name;
    EXPECT_EQ(at[at.size() - 2], std::to_string(c.at) + " GClip load fx01.wav") << c.name;
    EXPECT_EQ(Announcements(run).size(), 3u) << c.name;  // fx00, fx01, fx01 again
  }
}

// Up at 100 cuts the opening and announces entry 13, so Enter comes at 200, inside the
// announcement, or at 500, after its end at 400. The bell then sounds for 400 ms, to 600 or 900,
// and the Down at 300 or 700 falls within it.
TEST_F(Korlusounds, EnterOnTheLastEntryRingsTheBellToItsEndAndLeaves) {
  const struct {
    const char* name;
    const char* keys;
    Tick at;
  } cases[] = {
      {"during its announcement", "100 up\nonce on load fx13.wav +100 enter\n300 down", 200},
      {"after its announcement", "100 up\nonce on load fx13.wav +400 enter\n700 down", 500},
  };
  for (const auto& c : cases) {
    const SimRun run = Run(c.keys);
    EXPECT_EQ(run.result.exit_status, 0) << c.name;
    const auto bell = run.FindLoad("bell.wav", "GClip");
    ASSERT_TRUE(bell) << c.name;
    std::vector<std::string> from_bell;
    // Key lines are kept on purpose: a Down delivered during the bell would show up here and break
    // the comparison.
    for (std::size_t i = *bell; i < run.events.size(); ++i) from_bell.push_back(run.events[i].line);
    const std::string t = std::to_string(c.at);
    // The bell is waited for without pumping: the later Down never arrives.
    EXPECT_EQ(from_bell, (std::vector<std::string>{t + " GClip load bell.wav", t + " GClip play once",
                                                   std::to_string(c.at + 400) + " end"}))
        << c.name;
  }
}

// The presses run from 1100 to 1727, 33 ms apart. That is far less than the 300 ms of an
// announcement, so each press after the first cuts the entry before it. The full comparison
// catches a skipped repeat as well as a doubled one.
TEST_F(Korlusounds, HeldDownMovesOnOneEntryForEachRepeat) {
  std::string keys;
  constexpr int kRepeats = 20;
  for (int k = 0; k < kRepeats; ++k) keys += std::to_string(kEntry1Done + 100 + 33 * k) + " down\n";
  const SimRun run = Run(keys, 5000);
  std::vector<std::string> expected{"0 fx00.wav", "500 fx01.wav"};
  int entry = 1;
  for (int k = 0; k < kRepeats; ++k) {
    // Steps 1 to 2 and so on, and 13 back to 1. Twelve presses reach 13, the thirteenth returns to
    // 1 and the twentieth ends on 8.
    entry = entry % 13 + 1;
    expected.push_back(std::to_string(kEntry1Done + 100 + 33 * k) + " " + Announcement(entry));
  }
  EXPECT_EQ(Announcements(run), expected);
}

TEST_F(Korlusounds, ModifiersWithAnArrowActAsTheArrowAndAreNeverLatched) {
  // Static because the local struct below cannot use the function's automatic variables. The
  // factory sets it anew for each simulation, and it is read only from trace callbacks while that
  // simulation runs.
  static Runtime* runtime = nullptr;
  const auto make = [](Runtime& rt) {
    runtime = &rt;
    return utilities::MakeSoundBrowser(rt);
  };
  // Checks the latch's modifier mask at every traced step.
  struct ShiftWatch : SimulationAgent {
    int max_shift = 0;
    void OnTrace(const TraceEvent&) override { max_shift = std::max<int>(max_shift, runtime->latch.GShift); }
  };
  // Calls Simulate directly because the test needs its own factory to get at the Runtime, which
  // the fixture's Run does not offer. Key lines are not recorded, since chords and plain arrows
  // differ there by design.
  const auto run = [&](const char* keys, ShiftWatch* watch) {
    std::vector<std::string> lines;
    struct Lines : SimulationAgent {
      std::vector<std::string>* out;
      void OnTrace(const TraceEvent& e) override {
        if (e.kind != Kind::kKey) out->push_back(FormatTraceLine(e));
      }
    } recorder;
    recorder.out = &lines;
    SimulationOptions options;
    options.host.folder = folder_.path();
    options.host.max_ms = 4000;
    options.keys = ParseKeyScript(keys);
    options.agents = {&recorder, watch};
    Simulate(make, options);
    return lines;
  };
  ShiftWatch plain_watch, chord_watch;
  // The arrows arrive in different states: during the opening, while waiting after entry 13,
  // during the announcement of entry 1, and during the effect of entry 2 (1400 to 1600). The last
  // Up is bare in both scripts, so a modifier left over from the chords would show in what follows
  // it.
  const std::vector<std::string> plain = run("100 up\n1000 down\n1100 down\n1500 up\n2500 up", &plain_watch);
  const std::vector<std::string> chords =
      run("100 shift+up\n1000 ctrl+down\n1100 alt+down\n1500 shift+ctrl+up\n2500 up", &chord_watch);
  EXPECT_EQ(chords, plain);
  EXPECT_EQ(chord_watch.max_shift, 0);
}

TEST_F(Korlusounds, KeysOtherThanUpDownAndEnterChangeNothing) {
  const std::string moves =
      "once on load step.wav +300 down\n"
      "once on load fx02.wav +100 enter\n"
      "once on load jabhead.wav +100 down\n"
      "once on load fx03.wav +600 up\n";
  // Noise at ticks that end in 7: never in the same pump as a move (those fall on whole 100s).
  std::string noise;
  const char* noise_keys[] = {"esc", "space", "a", "shift", "ctrl+x", "kp5", "left"};
  // Eighty keys from 7 to 3957, one every 50 ms, cycling through seven names, so that they fall
  // into announcements, effects and waits alike.
  for (int i = 0; i < 80; ++i) noise += std::to_string(7 + 50 * i) + " " + noise_keys[i % 7] + "\n";
  const auto without_keys = [](const SimRun& run) {
    std::vector<std::string> lines;
    for (const Event& e : run.events) {
      if (e.kind != Kind::kKey) lines.push_back(e.line);
    }
    return lines;
  };
  const SimRun quiet = Run(moves, 5000);
  const SimRun noisy = Run(moves + noise, 5000);
  EXPECT_EQ(without_keys(noisy), without_keys(quiet));
  // Two runs in which the moves did nothing would also be equal. Five announcements, such as the
  // opening, entries 1 and 2, the replay of 2 and entry 3, show that the moves took effect.
  EXPECT_GE(Announcements(quiet).size(), 5u);
}

TEST_F(Korlusounds, EachEffectIsPlayedWithItsTreatment) {
  std::string keys;
  // An entry lasts 500 ms, 300 for the announcement and 200 for the effect, so a Down 1000 ms
  // after the load never cuts anything. Entry 1 loads at 500 and entry 13 at 12500; Enter at 13500
  // then ends the run well inside the limit of 60 seconds.
  for (int entry = 1; entry <= 12; ++entry) keys += "once on load " + Announcement(entry) + " +1000 down\n";
  keys += "once on load fx13.wav +1000 enter\n";
  const SimRun run = Run(keys);
  ASSERT_EQ(run.result.exit_status, 0);

  const struct {
    const char* effect;
    int frequency;            // 0: the file's own rate, never set
    int first_pan, last_pan;  // 0, 0: no sweep
  } treatments[] = {
      // clang-format off
      {"step.wav", 0, 0, 0},       {"jabhead.wav", 0, 800, -1000},      {"hookhead.wav", 0, -800, 1000},
      {"jabhead.wav", 14000, 800, -1000}, {"hookhead.wav", 14000, -800, 1000}, {"swing75.wav", 0, 0, 0},
      {"block.wav", 0, 0, 0},      {"misshead.wav", 0, 0, 0},           {"misshead.wav", 14000, 0, 0},
      {"defense.wav", 0, 0, 0},    {"dizzy.wav", 0, 0, 0},              {"hitcanvas.wav", 0, 0, 0},
      // clang-format on
  };
  for (int entry = 1; entry <= 12; ++entry) {
    const auto& t = treatments[entry - 1];
    const std::string name = "entry " + std::to_string(entry);
    const auto begin = run.FindLoad(Announcement(entry));
    // The load of the next announcement closes this entry's stretch of the trace; entry 12 is
    // closed by entry 13. The ring is walked only once, so the first load found is the right one.
    const auto end = run.FindLoad(Announcement(entry + 1));
    ASSERT_TRUE(begin && end) << name;
    std::vector<Event> effect;  // everything after the announcement's own load and start
    for (std::size_t i = *begin + 2; i < *end; ++i) {
      if (run.events[i].kind != Kind::kKey) effect.push_back(run.events[i]);
    }
    ASSERT_FALSE(effect.empty()) << name;
    EXPECT_EQ(effect[0].line, std::to_string(run.events[*begin].time + 300) + " GClip load " + t.effect) << name;
    // Walks the effect in its required order: load, frequency if there is one, start, then pans.
    // An entry without its own frequency must have the start straight after the load, so a
    // needless frequency event fails here.
    std::size_t i = 1;
    if (t.frequency != 0) {
      ASSERT_GT(effect.size(), i) << name;
      EXPECT_TRUE(effect[i].Is(Kind::kFrequency) && effect[i].value == t.frequency) << name << ": " << effect[i].line;
      ++i;
    }
    ASSERT_GT(effect.size(), i) << name;
    EXPECT_TRUE(effect[i].Is(Kind::kPlayOnce)) << name << ": " << effect[i].line;
    std::vector<int> pans;
    for (++i; i < effect.size(); ++i) {
      if (effect[i].Is(Kind::kPan)) pans.push_back(effect[i].value);
      else ADD_FAILURE() << name << ": unexpected " << effect[i].line;  // played to its end: no stop
    }
    if (t.first_pan == 0 && t.last_pan == 0) {
      EXPECT_TRUE(pans.empty()) << name << " plays from the centre";
    } else {
      // Both directions span the same number of values, 800 to -1000 or -800 to 1000. The count
      // and the two end values are checked, not each step between them.
      ASSERT_EQ(pans.size(), 1801u) << name;
      EXPECT_EQ(pans.front(), t.first_pan) << name;
      EXPECT_EQ(pans.back(), t.last_pan) << name;
    }
  }
}

}  // namespace
}  // namespace ringcall::testing
