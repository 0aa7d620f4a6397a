// Ctrl+X leaves both career games from wherever they are, after "leaving.wav";
// no other chord of X does anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/career/career_fixture.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;

constexpr int kLeavingMs = 700;
const std::map<std::string, int> kLengths{
    {"introduction.wav", 3000}, {"crowd.wav", 3000}, {"savedgame.wav", 1000}, {"leaving.wav", kLeavingMs}};

// The channel that says "leaving": the announcer's in korlu, the voice channel in vennor.
std::string FarewellChannel(const std::string& game) { return game == "korlu" ? "GCue" : "GVoice"; }

// Checks that the run ended through the farewell begun at `pressed`: "leaving.wav"
// loaded at once, nothing after it, and the end when it has played.
void ExpectFarewell(const CareerRun& run, const std::string& game, Tick pressed) {
  ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.result.failure << '\n' << run.Text();
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < run.events.size(); ++i) {
    if (run.events[i].IsLoad("", "leaving.wav")) last = i;
  }
  ASSERT_TRUE(last) << run.Text();
  const Event& leaving = run.events[*last];
  EXPECT_EQ(leaving.channel, FarewellChannel(game));
  EXPECT_EQ(leaving.time, pressed);
  if (game == "vennor") {
    // The announcer falls silent first.
    EXPECT_EQ(run.events[*last - 1].line, std::to_string(pressed) + " GCue stop");
  }
  EXPECT_EQ(run.events[*last + 1].line, std::to_string(pressed) + " " + leaving.channel + " play once");
  EXPECT_EQ(run.events.back().kind, Kind::kEnd);
  EXPECT_NEAR(run.events.back().time, pressed + kLeavingMs, 2);
  for (std::size_t i = *last + 2; i + 1 < run.events.size(); ++i) {
    EXPECT_FALSE(run.events[i].Is(Kind::kLoad)) << "after the farewell: " << run.events[i].line;
  }
}

class CtrlXTest : public ::testing::TestWithParam<std::string> {};

// Ctrl+X is acted on at the next pump, wherever the script is waiting.
TEST_P(CtrlXTest, LeavesFromAnywhereAfterTheFarewell) {
  const std::string game = GetParam();
  struct Case {
    const char* where;
    const char* save;
    std::string keys;
    std::string after;  // the sound whose load the key follows; empty: `at` is absolute
    Tick at;
  };
  std::vector<Case> cases{
      {"the title music", "", "3000 ctrl+x", "", 3000},
      {"the title's fade", "", "12000 ctrl+x", "", 12000},
      {"the saved-game prompt", " 5  2 \r\n", "100 esc\nonce on load savedgame.wav +300 ctrl+x", "savedgame.wav", 300},
      {"after the saved-game prompt", " 5  2 \r\n", "100 esc\nonce on load savedgame.wav +4000 ctrl+x", "savedgame.wav",
       4000},
      {"the introduction", "", "100 esc\nonce on load mr.wav 2\nonce on load bluecorner.wav +50 ctrl+x",
       "bluecorner.wav", 50},
      {"the introduction's last pause", "", "100 esc\nonce on load mr.wav 2\nonce on load cleanfight.wav +600 ctrl+x",
       "cleanfight.wav", 600},
  };
  if (game == "vennor") {
    cases.push_back({"the round-length prompt", "", "100 esc\nonce on load mr.wav +300 ctrl+x", "mr.wav", 300});
    cases.push_back({"the resume announcement", " 5  2 \r\n",
                     "100 esc\nonce on load savedgame.wav r\nonce on load with.wav +50 ctrl+x", "with.wav", 50});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    CareerFixture fx(game, 200, kLengths);
    if (*c.save != '\0') fx.WriteSave(c.save);
    const CareerRun run = fx.Run(c.keys);
    Tick pressed = c.at;
    if (!c.after.empty()) {
      const auto load = run.FindLoad(c.after);
      ASSERT_TRUE(load) << run.Text();
      pressed += run.events[*load].time;
    }
    ExpectFarewell(run, game, pressed);
  }
}

// A second Ctrl+X during the farewell starts it anew; the game ends once that one has played.
TEST_P(CtrlXTest, SecondCtrlXRestartsTheFarewell) {
  CareerFixture fx(GetParam(), 200, kLengths);
  const CareerRun run = fx.Run("3000 ctrl+x\n3400 ctrl+x");
  std::vector<Tick> farewells;
  for (const Event& e : run.events) {
    if (e.IsLoad("", "leaving.wav")) farewells.push_back(e.time);
  }
  EXPECT_EQ(farewells, (std::vector<Tick>{3000, 3400}));
  ExpectFarewell(run, GetParam(), 3400);
}

// Notes how deep the program's stack is each time a farewell begins: the
// trace is delivered from inside the program's own calls.
class StackDepthProbe : public SimulationAgent {
 public:
  void OnTrace(const TraceEvent& e) override {
    if (e.kind != Kind::kLoad || e.text != "leaving.wav") return;
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    lowest_ = std::min(lowest_, frame);
    highest_ = std::max(highest_, frame);
  }
  std::uintptr_t spread() const { return highest_ - lowest_; }

 private:
  std::uintptr_t lowest_ = UINTPTR_MAX;
  std::uintptr_t highest_ = 0;
};

// Held down, Ctrl+X repeats many times a second; each repeat starts the
// farewell anew, from the same depth of the stack, and the game ends only
// once the last one has played.
TEST_P(CtrlXTest, HeldCtrlXRestartsTheFarewellOnEveryRepeat) {
  constexpr int kRepeats = 5000;
  constexpr Tick kEvery = 10;
  std::string keys = "3000 ctrl+x\n";
  for (int i = 1; i < kRepeats; ++i) keys += "+10 vk88/2\n";
  CareerFixture fx(GetParam(), 200, kLengths);
  StackDepthProbe depth;
  const CareerRun run = fx.Run(keys, 3000 + kRepeats * kEvery + 10'000, 1, {&depth});
  int farewells = 0;
  for (const Event& e : run.events) farewells += e.IsLoad("", "leaving.wav") ? 1 : 0;
  EXPECT_EQ(farewells, kRepeats);
  ExpectFarewell(run, GetParam(), 3000 + (kRepeats - 1) * kEvery);
  EXPECT_LT(depth.spread(), 16u * 1024) << "the stack grew with the repeats";
}

// Only Ctrl alone with X leaves: with Shift or Alt as well, or without Ctrl, X does nothing.
TEST_P(CtrlXTest, OtherChordsOfXDoNothing) {
  for (const char* chord : {"ctrl+shift+x", "shift+ctrl+x", "ctrl+alt+x", "x", "shift+x", "vk88/3"}) {
    SCOPED_TRACE(chord);
    CareerFixture fx(GetParam(), 200, kLengths);
    const CareerRun run = fx.Run(std::string("3000 ") + chord, 12'000);
    EXPECT_EQ(run.result.outcome, SimulationOutcome::kTimedOut);
    EXPECT_FALSE(run.FindLoad("leaving.wav"));
    EXPECT_TRUE(run.FindLoad("torvane.wav")) << "the title goes on";
  }
}

INSTANTIATE_TEST_SUITE_P(BothGames, CtrlXTest, ::testing::Values("korlu", "vennor"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace ringcall::testing
