// The career start of both games: the saved-game prompt and its keys, vennor's
// round-length prompt and the announcement of a resumed career.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/career/career_fixture.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;

// The prompts last a second, so keys can fall during them or after them.
const std::map<std::string, int> kLengths{
    {"introduction.wav", 3000}, {"crowd.wav", 3000}, {"savedgame.wav", 1000}, {"mr.wav", 1000}, {"leaving.wav", 300}};

// Escape ends the title at once; Ctrl+X ends the run once the bout's level has been named.
const std::string kSkipTitle = "100 esc\nonce on load introducing.wav ctrl+x\n";

Tick LoadTime(const SimRun& run, std::string_view file, std::string_view channel = {}) {
  const auto i = run.FindLoad(file, channel);
  EXPECT_TRUE(i.has_value()) << file << " never loaded\n" << run.Text();
  return i ? run.events[*i].time : -1;
}

// The level the introduction names: the number after "bout.wav", or "championship".
std::string BoutLevel(const SimRun& run) {
  if (run.FindLoad("thechampionshipbout.wav", "GCue")) return "championship";
  const auto bout = run.FindLoad("bout.wav", "GCue");
  if (!bout) return "none";
  const auto number = run.Find([](const Event& e) { return e.Is(Kind::kLoad, "GCue"); }, *bout + 1);
  return number ? run.events[*number].text : "none";
}

// Whether `channel` was stopped at exactly `at`.
bool StoppedAt(const SimRun& run, std::string_view channel, Tick at) {
  return run.Find([&](const Event& e) { return e.time == at && e.Is(Kind::kStop, channel); }).has_value();
}

TEST(CareerStart, SavedLevelOneSkipsTheSavedGamePrompt) {
  {
    SCOPED_TRACE("korlu: straight to the pause and a bout at level 1");
    CareerFixture fx("korlu", 200, kLengths);
    fx.WriteSave(" 1 \r\n");
    const CareerRun run = fx.Run(kSkipTitle);
    EXPECT_FALSE(run.FindLoad("savedgame.wav"));
    const Tick title_end = LoadTime(run, "crowd.wav") - 1000;
    EXPECT_NEAR(title_end, 201, 1);
    EXPECT_EQ(BoutLevel(run), "1.wav");
    EXPECT_TRUE(run.warnings.empty());
  }
  {
    SCOPED_TRACE("vennor: straight to the round-length prompt");
    CareerFixture fx("vennor", 200, kLengths);
    fx.WriteSave(" 1  2 \r\n");
    const CareerRun run = fx.Run(kSkipTitle + "once on load mr.wav +100 3");
    EXPECT_FALSE(run.FindLoad("savedgame.wav"));
    EXPECT_NEAR(LoadTime(run, "mr.wav", "GCue"), 201, 1);
    EXPECT_EQ(run.Loads("GVoice"), (std::vector<std::string>{"03.wav", "minuterounds.wav", "leaving.wav"}));
    EXPECT_EQ(BoutLevel(run), "1.wav");
  }
}

// R resumes the saved career, C starts a new one at level 1, during the
// prompt or after it; every other key is ignored while the prompt waits.
TEST(CareerStart, SavedGamePromptTakesROrC) {
  struct Case {
    const char* name;
    const char* game;
    const char* save;
    std::string keys;                // relative to the prompt's start
    Tick decided_after;              // ms after the prompt's start at which R or C acts
    bool during;                     // the key cuts the prompt short
    const char* level;               // what the introduction names
    std::vector<std::string> voice;  // vennor's GVoice, up to the farewell
  };
  const std::string other_keys =
      "once on load savedgame.wav +100 x\nonce on load savedgame.wav +300 space\n"
      "once on load savedgame.wav +500 enter\nonce on load savedgame.wav +700 esc\n"
      "once on load savedgame.wav +1300 kp1\nonce on load savedgame.wav +1600 shift+x\n";
  const Case cases[] = {
      // clang-format off
      {"korlu R during", "korlu", " 5 \r\n", "once on load savedgame.wav +400 r", 400, true, "5.wav", {}},
      {"korlu R after", "korlu", " 5 \r\n", "once on load savedgame.wav +1500 r", 1500, false, "5.wav", {}},
      {"korlu C during", "korlu", " 5 \r\n", "once on load savedgame.wav +400 c", 400, true, "1.wav", {}},
      {"korlu other keys, then C", "korlu", " 5 \r\n", other_keys + "once on load savedgame.wav +2000 c", 2000, false,
       "1.wav", {}},
      {"korlu shift+R is R", "korlu", " 9 \r\n", "once on load savedgame.wav +400 shift+r", 400, true, "championship", {}},
      {"vennor R during", "vennor", " 3  2 \r\n", "once on load savedgame.wav +400 r", 400, true, "3.wav",
       {"startingatlevel.wav", "03.wav", "with.wav", "02.wav", "minuterounds.wav", "leaving.wav"}},
      {"vennor other keys, then R", "vennor", " 7 , 1 \r\n", other_keys + "once on load savedgame.wav +2000 r", 2000,
       false, "7.wav", {"startingatlevel.wav", "07.wav", "with.wav", "01.wav", "minuterounds.wav", "leaving.wav"}},
      {"vennor C after", "vennor", " 3  2 \r\n", "once on load savedgame.wav +1500 c\nonce on load mr.wav +100 1", 1500,
       false, "1.wav", {"01.wav", "minuterounds.wav", "leaving.wav"}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CareerFixture fx(c.game, 200, kLengths);
    fx.WriteSave(c.save);
    const CareerRun run = fx.Run(kSkipTitle + c.keys);
    const Tick prompt = LoadTime(run, "savedgame.wav", "GCue");
    const Tick decided = prompt + c.decided_after;

    // Nothing moved before R or C: the prompt was not cut short by other keys.
    EXPECT_EQ(StoppedAt(run, "GCue", decided), c.during);
    for (const Event& e : run.events) {
      if (e.time > prompt && e.time < decided) {
        EXPECT_FALSE(e.Is(Kind::kStop) || e.Is(Kind::kLoad)) << e.line;
      }
    }
    const bool new_vennor_career = std::string(c.game) == "vennor" && std::string(c.level) == "1.wav";
    EXPECT_EQ(run.FindLoad("mr.wav").has_value(), new_vennor_career);
    if (std::string(c.game) == "vennor") {
      EXPECT_EQ(run.Loads("GVoice"), c.voice);
    }
    EXPECT_EQ(BoutLevel(run), c.level);
  }
}

// The resumed career is announced sound after sound, each to its end, and the
// pause before the bout follows the last of them.
TEST(CareerStart, VennorAnnouncesTheResumedCareerInOrder) {
  CareerFixture fx("vennor", 200, {{"introduction.wav", 3000}, {"crowd.wav", 3000}, {"with.wav", 500}});
  fx.WriteSave(" 4  3 \r\n");
  const CareerRun run = fx.Run(kSkipTitle + "once on load savedgame.wav +50 r");
  std::vector<Event> voice;
  for (const Event& e : run.events) {
    if (e.Is(Kind::kLoad, "GVoice")) voice.push_back(e);
  }
  ASSERT_EQ(voice.size(), 6u) << run.Text();
  const std::vector<std::pair<std::string, int>> expected{
      {"startingatlevel.wav", 0}, {"04.wav", 201}, {"with.wav", 201}, {"03.wav", 501}, {"minuterounds.wav", 201}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(voice[i].text, expected[i].first);
    if (i > 0) {
      EXPECT_NEAR(voice[i].time - voice[i - 1].time, expected[i].second, 1) << voice[i].line;
    }
  }
  EXPECT_NEAR(LoadTime(run, "crowd.wav"), voice[4].time + 201 + 1000, 2);
  EXPECT_EQ(BoutLevel(run), "4.wav");
}

// The keys 1, 2 and 3 of the main keyboard choose the round length, with or
// without Shift; the keypad's digits and other keys are ignored.
TEST(CareerStart, VennorRoundLengthPrompt) {
  struct Case {
    const char* keys;  // relative to the prompt's start
    Tick chosen_after;
    const char* minutes;
  };
  const Case cases[] = {
      {"once on load mr.wav +300 1", 300, "01.wav"},
      {"once on load mr.wav +300 2", 300, "02.wav"},
      {"once on load mr.wav +1500 3", 1500, "03.wav"},
      {"once on load mr.wav +300 shift+2", 300, "02.wav"},
      {"once on load mr.wav +100 kp2\nonce on load mr.wav +200 4\nonce on load mr.wav +300 kp1\n"
       "once on load mr.wav +400 esc\nonce on load mr.wav +1400 kp3\nonce on load mr.wav +1800 3",
       1800, "03.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    CareerFixture fx("vennor", 200, kLengths);
    const CareerRun run = fx.Run(kSkipTitle + c.keys);
    const Tick prompt = LoadTime(run, "mr.wav", "GCue");
    const Tick chosen = prompt + c.chosen_after;
    // Ignored keys leave the prompt alone; the chosen key silences it.
    for (const Event& e : run.events) {
      if (e.time > prompt && e.time < chosen) {
        EXPECT_FALSE(e.Is(Kind::kStop) || e.Is(Kind::kLoad)) << e.line;
      }
    }
    EXPECT_TRUE(StoppedAt(run, "GCue", chosen)) << run.Text();
    const std::vector<std::string> voice = run.Loads("GVoice");
    ASSERT_GE(voice.size(), 2u);
    EXPECT_EQ(voice[0], c.minutes);
    EXPECT_EQ(voice[1], "minuterounds.wav");
    EXPECT_EQ(LoadTime(run, c.minutes, "GVoice"), chosen);
    EXPECT_EQ(BoutLevel(run), "1.wav");
  }
}

}  // namespace
}  // namespace ringcall::testing
