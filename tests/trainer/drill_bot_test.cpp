// The simulator's drill bot: it hears each punch in the trace and answers
// with the defence and counter chords as often as its skill says.
#include <gtest/gtest.h>

#include <algorithm>

#include "apps/programs.h"
#include "tests/trainer/trainer_fixture.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;

// Tallies taken from one round's trace. Each punch should give one good defence or one landed
// punch, and each good defence opens a counter window that ends in a hit or in too slow.
struct Outcome {
  int punches = 0;
  int good_defences = 0;
  int hits = 0;
  int landed = 0;
  int too_slow = 0;
  std::vector<Tick> windows;  // from each "defense.wav" to the feedback after it
};

// Runs one drill round with the bot, then leaves; counts the trainer's answers.
Outcome BotRound(const std::string& entry, double skill, double counter_skill = -1, std::uint64_t seed = 1,
                 const std::string& more_keys = {}) {
  // Built once and shared by every call, so rounds differ only in the bot's options, the seed and
  // the keys.
  static const TrainerFixture fixture;
  BotOptions options;
  options.enabled = true;
  options.skill = skill;
  options.counter_skill = counter_skill;
  options.seed = seed;
  auto agents = FindProgram("draxil")->agents(options);
  // Run takes plain pointers while `agents` keeps ownership, so `agents` has to outlive the run.
  std::vector<SimulationAgent*> raw;
  raw.reserve(agents.size());
  for (auto& a : agents) raw.push_back(a.get());
  // `more_keys` must be empty or end in a newline, because the line that leaves at the first call
  // for more punches is appended straight after it.
  const SimRun run = fixture.Run("100 ctrl+p\nonce on load punchscan.wav +100 " + entry + "\n" + more_keys +
                                     "once on load morepunches.wav +100 shift+esc\n",
                                 120000, seed, raw);
  EXPECT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.result.failure;
  Outcome o;
  // -1 means that no counter window is open.
  Tick window_opened = -1;
  for (const Event& e : run.events) {
    // Body punches are counted too: they open with the same two files, at another frequency.
    if (e.Is(Kind::kLoad, "GEffect") && (e.text == "jabhead.wav" || e.text == "hookhead.wav")) ++o.punches;
    if (e.kind != Kind::kLoad || e.channel != "GPrompt") continue;
    // Whatever GPrompt loads next closes the window: "defense.wav" at 5000 and "tooslow.wav" at
    // 5501 give 501.
    if (window_opened >= 0) o.windows.push_back(e.time - window_opened);
    window_opened = e.text == "defense.wav" ? e.time : -1;
    o.good_defences += e.text == "block.wav" || e.text == "misshead.wav";
    o.hits += e.text == "hit.wav";
    o.landed += e.text == "tweak.wav" || e.text == "poke.wav";
    o.too_slow += e.text == "tooslow.wav";
  }
  return o;
}

// The answer 9 sets nine punches a round and U picks speed 4. Both questions come up only when the
// drill is entered with Space.
constexpr const char* kNinePunchesAtSpeed4 = "on load numberofpunches.wav +100 9\non load speed.wav +100 u\n";

// The seed changes which punches are drawn, so a perfect score must not depend on one lucky
// sequence.
TEST(DrillBot, AtSkillOneDefendsAndCountersEveryPunch) {
  for (std::uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    const Outcome o = BotRound("space", 1, -1, seed, kNinePunchesAtSpeed4);
    EXPECT_EQ(o.punches, 9);
    EXPECT_EQ(o.good_defences, 9);
    EXPECT_EQ(o.hits, 9);
    EXPECT_EQ(o.landed, 0);
  }
}

// An unanswered punch counts twice, once as landed and once as too slow, hence nine of each.
TEST(DrillBot, AtSkillZeroPressesNothing) {
  const Outcome o = BotRound("space", 0, -1, 1, kNinePunchesAtSpeed4);
  EXPECT_EQ(o.punches, 9);
  EXPECT_EQ(o.good_defences, 0);
  EXPECT_EQ(o.hits, 0);
  EXPECT_EQ(o.landed, 9);
  EXPECT_EQ(o.too_slow, 9);
}

// Shift+Alt with a punch key skips the questions and throws three punches of that one type, so a
// type the bot misheard would show up under its own key.
TEST(DrillBot, HearsEveryPunchType) {
  for (const char* key : {"j", "k", "l", "u", "i", "o", "7", "8", "9"}) {
    SCOPED_TRACE(key);
    const Outcome o = BotRound(std::string("shift+alt+") + key, 1);
    EXPECT_EQ(o.punches, 3);
    EXPECT_EQ(o.good_defences, 3);
    EXPECT_EQ(o.hits, 3);
  }
}

TEST(DrillBot, CounterSkillOfItsOwn) {
  // Every punch defended, no counter: each window at speed 4 runs its 500 ms out.
  const Outcome o = BotRound("space", 1, 0, 1, kNinePunchesAtSpeed4);
  EXPECT_EQ(o.good_defences, 9);
  EXPECT_EQ(o.hits, 0);
  EXPECT_EQ(o.too_slow, 9);
  // Comparing the whole vector also checks that exactly nine windows opened, one for each defence.
  EXPECT_EQ(o.windows, std::vector<Tick>(9, 501));
}

TEST(DrillBot, LeavesThePunchScanToTheKeyScript) {
  static const TrainerFixture fixture;
  BotOptions options;
  options.enabled = true;
  // At full skill the bot would answer anything it took for a punch, so a stray press would raise
  // the key count.
  options.skill = 1;
  auto agents = FindProgram("draxil")->agents(options);
  const SimRun run = fixture.Run("100 ctrl+p\n1000 j\n2000 9", 5000, 1, {agents.front().get()});
  const auto keys =
      std::count_if(run.events.begin(), run.events.end(), [](const Event& e) { return e.Is(Kind::kKey); });
  EXPECT_EQ(keys, 4);  // Ctrl, P, J, 9
}

}  // namespace
}  // namespace ringcall::testing
