// Whole bouts and careers through the real program, played by the bot that
// hears only the trace, and summed up by the bout report.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "apps/programs.h"
#include "career/career_bot.h"
#include "tests/career/career_fixture.h"

namespace ringcall::testing {
namespace {

struct Played {
  CareerRun run;
  std::vector<std::string> report;
};

// Plays `game` from its title with the simulator's agents for these bot options.
Played Play(CareerFixture& fixture, BotOptions bot, const std::string& keys, Tick max_ms, std::uint64_t seed = 1) {
  bot.seed = seed;
  bot.report = fixture.work_dir() + "/report.txt";
  std::vector<std::unique_ptr<SimulationAgent>> agents = FindProgram(fixture.game())->agents(bot);
  std::vector<SimulationAgent*> raw;
  raw.reserve(agents.size());
  for (auto& a : agents) raw.push_back(a.get());
  Played played;
  played.run = fixture.Run(keys, max_ms, seed, raw);
  std::ifstream in(bot.report);
  for (std::string line; std::getline(in, line);) played.report.push_back(line);
  return played;
}

BotOptions Bot(double skill, double counter = -1) {
  BotOptions bot;
  bot.enabled = true;
  bot.skill = skill;
  bot.counter_skill = counter;
  return bot;
}

// Escape ends the title; vennor asks for the round length.
std::string Start(const std::string& game, int minutes = 1) {
  std::string keys = "once on load introduction.wav +10 esc\n";
  if (game == "vennor") keys += "once on load mr.wav +10 " + std::to_string(minutes) + "\n";
  return keys;
}

// Leaves at the options menu that follows the first bout.
constexpr const char* kLeaveAtTheMenu = "on load options.wav +10 ctrl+x\n";

TEST(CareerBot, WholeBoutsAtLevelOne) {
  const struct {
    const char* game;
    double skill, counter;
    std::string report;
  } cases[] = {
      // Defends and counters everything: the opponent stays down once his count reaches the threshold.
      {"korlu", 1, -1, "game=korlu level=1 rounds=1 end=knockout result=won landed=6 hits=0 damage=0"},
      {"vennor", 1, -1, "game=vennor level=1 rounds=1 end=knockout result=won landed=16 hits=0 damage=0"},
      // Never defends: floored without having landed a punch, he stays down.
      {"korlu", 0, -1, "game=korlu level=1 rounds=1 end=knockout result=lost landed=0 hits=6 damage=6"},
      {"vennor", 0, -1, "game=vennor level=1 rounds=1 end=knockout result=lost landed=0 hits=8 damage=16"},
      // Defends but never counters: the bout goes the distance, to the titleholder.
      {"korlu", 1, 0, "game=korlu level=1 rounds=12 end=distance result=lost landed=0 hits=0 damage=0"},
      {"vennor", 1, 0, "game=vennor level=1 rounds=12 end=distance result=won landed=0 hits=0 damage=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    CareerFixture fixture(c.game);
    const Played p = Play(fixture, Bot(c.skill, c.counter), Start(c.game) + kLeaveAtTheMenu, 3 * 3'600'000);
    EXPECT_EQ(p.run.result.outcome, SimulationOutcome::kEnded) << p.run.result.failure;
    EXPECT_EQ(p.report, std::vector<std::string>{c.report});
    // Going the distance, the bot ended each of the eleven round breaks with a key.
    if (c.counter == 0) {
      int breaks = 0;
      for (const std::string& s : p.run.Loads("GCue")) breaks += s == "continue.wav";
      EXPECT_EQ(breaks, 11);
    }
  }
}

// A bout that was still going when the run ended is reported as unfinished.
TEST(CareerBot, ReportsAnUnfinishedBout) {
  CareerFixture fixture("korlu");
  const Played p = Play(fixture, Bot(1, 0), Start("korlu"), 60'000);
  EXPECT_EQ(p.run.result.outcome, SimulationOutcome::kTimedOut);
  EXPECT_EQ(p.report, std::vector<std::string>{
                          "game=korlu level=1 rounds=1 end=unfinished result=none landed=0 hits=0 damage=0"});
}

// The same seed plays the same run, byte for byte; another seed plays another.
TEST(CareerBot, RunsRepeatExactly) {
  CareerFixture fixture("vennor");
  const std::string keys = Start("vennor") + kLeaveAtTheMenu;
  const Played a = Play(fixture, Bot(0.7, 0.5), keys, 3'600'000, 11);
  const Played b = Play(fixture, Bot(0.7, 0.5), keys, 3'600'000, 11);
  const Played other = Play(fixture, Bot(0.7, 0.5), keys, 3'600'000, 12);
  EXPECT_EQ(a.run.Text(), b.run.Text());
  EXPECT_EQ(a.report, b.report);
  EXPECT_NE(a.run.Text(), other.run.Text());
}

// A whole career with the bot defending and countering everything and the
// menu always saving and going on: every level won by knockout, the conquest,
// R, and the title again, which finds the saved championship level.
TEST(CareerBot, WholeCareerToTheConquestAndBackToTheTitle) {
  for (const char* game : {"korlu", "vennor"}) {
    SCOPED_TRACE(game);
    CareerFixture fixture(game);
    const bool korlu = std::string(game) == "korlu";
    const std::string keys = Start(game, 3) +
                             "on load options.wav +10 enter\n"
                             "on load " +
                             std::string(korlu ? "conquered.wav" : "vennorconquered.wav") +
                             " +10 r\n"
                             "on load savedgame.wav +10 ctrl+x\n";
    const Played p = Play(fixture, Bot(1), keys, 6 * 3'600'000);
    EXPECT_EQ(p.run.result.outcome, SimulationOutcome::kEnded) << p.run.result.failure;
    const int levels = korlu ? 9 : 8;
    ASSERT_EQ(p.report.size(), static_cast<std::size_t>(levels));
    for (int level = 1; level <= levels; ++level) {
      std::istringstream line(p.report[static_cast<std::size_t>(level - 1)]);
      std::string g, l, rounds, end, result;
      line >> g >> l >> rounds >> end >> result;
      EXPECT_EQ(l, "level=" + std::to_string(level));
      EXPECT_EQ(end, "end=knockout");
      EXPECT_EQ(result, "result=won");
    }
    // The last save was made after the bout below the championship.
    EXPECT_EQ(fixture.ReadSave(), korlu ? " 9 \r\n" : " 8  3 \r\n");
    // Back at the title: its music twice on the announcer's channel, then the saved-game prompt.
    int titles = 0;
    for (const Event& e : p.run.events) titles += e.IsLoad("GCue", "introduction.wav");
    EXPECT_EQ(titles, 2);
    EXPECT_TRUE(p.run.FindLoad("savedgame.wav"));
  }
}

}  // namespace
}  // namespace ringcall::testing
