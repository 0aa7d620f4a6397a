// The bout introduction of both games: the cues and their times at
// representative levels, the roster at every level, the stretches that one
// Escape skips, and the crowd's two copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/career/career_fixture.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;

const std::map<std::string, int> kLengths{{"introduction.wav", 3000}, {"crowd.wav", 3000}};

// Starts the career at `level`: Escape ends the title; a saved level above 1 is resumed.
std::string StartAt(CareerFixture& fx, int level) {
  if (level > 1) {
    fx.WriteSave(" " + std::to_string(level) + "  2 \r\n");
    return "100 esc\nonce on load savedgame.wav r\n";
  }
  return "100 esc\nonce on load mr.wav 2\n";
}

// Everything the introduction loads, from the crowd to the first round's number.
std::vector<Event> IntroductionLoads(const SimRun& run) {
  std::vector<Event> loads;
  const auto crowd = run.FindLoad("crowd.wav", "GCrowdRight");
  if (!crowd) return loads;
  for (std::size_t i = *crowd; i < run.events.size(); ++i) {
    const Event& e = run.events[i];
    if (e.kind != Kind::kLoad) continue;
    loads.push_back(e);
    if (e.text == "r1.wav") break;
  }
  return loads;
}

// One cue of the introduction: its channel, its file, and the ms from the
// previous cue's start to its own (each tone lasts 200 ms, played 201 ms).
struct Cue {
  const char* channel;
  const char* file;
  Tick after;
};

void ExpectCues(const SimRun& run, const std::vector<Cue>& expected) {
  const std::vector<Event> loads = IntroductionLoads(run);
  ASSERT_EQ(loads.size(), expected.size()) << run.Text();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(loads[i].line);
    EXPECT_EQ(loads[i].channel, expected[i].channel);
    EXPECT_EQ(loads[i].text, expected[i].file);
    if (i > 0) {
      EXPECT_NEAR(loads[i].time - loads[i - 1].time, expected[i].after, 2);
    }
  }
}

// The opening, the same at every level but the championship: crowd, 4000 ms,
// "ladies and gentlemen", "bout", the level.
std::vector<Cue> Opening(const char* number) {
  return {{"GCrowdRight", "crowd.wav", 0}, {"GCrowdLeft", "crowd.wav", 2}, {"GCue", "ladiesandgentlemen.wav", 4001},
          {"GCue", "bout.wav", 201},       {"GCue", number, 201},          {"GCue", "introducing.wav", 201},
          {"GCue", "bluecorner.wav", 201}};
}

std::vector<Cue> Join(std::vector<Cue> a, const std::vector<Cue>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<Cue> kBlackCornerWords{{"GCue", "introducing.wav", 0},
                                         {"GCue", "blackcorner.wav", 201},
                                         {"GCue", "thechampionof.wav", 201},
                                         {"GCue", "level.wav", 201}};

std::vector<Cue> BlackCornerWords(Tick after_previous) {
  std::vector<Cue> words = kBlackCornerWords;
  words[0].after = after_previous;
  return words;
}

// "Clean fight" 1500 ms after the last cue of the black corner, then 1000 ms
// before the first round.
std::vector<Cue> Closing(Tick after_previous) {
  return {{"GCue", "cleanfight.wav", after_previous + 1501}, {"GCue", "r1.wav", 201 + 1001}};
}

TEST(Introduction, KorluCuesAndTimes) {
  struct Case {
    int level;
    std::vector<Cue> cues;
  };
  const std::vector<Cue> blue{{"GCue", "dane.wav", 201}, {"GArena", "cheer1.wav", 1251}};
  const Case cases[] = {
      // clang-format off
      {1, Join(Join(Join(Opening("1.wav"), blue), BlackCornerWords(201)),
               Join({{"GCue", "1.wav", 201}, {"GCue", "scarecrow.wav", 201}, {"GArena", "cheer2.wav", 1751},
                     {"GCue", "lol01.wav", 4751}},
                    Closing(201)))},
      // The level number is held 1840 ms at level 2 and 2190 ms at level 4.
      {2, Join(Join(Join(Opening("2.wav"), blue), BlackCornerWords(201)),
               Join({{"GCue", "2.wav", 201}, {"GCue", "fivepack.wav", 1841}, {"GArena", "cheer2.wav", 1501},
                     {"GCue", "lol02.wav", 4751}},
                    Closing(201)))},
      {4, Join(Join(Join(Opening("4.wav"), blue), BlackCornerWords(201)),
               Join({{"GCue", "4.wav", 201}, {"GCue", "iceberg.wav", 2191}, {"GArena", "cheer2.wav", 1001},
                     {"GCue", "lol04.wav", 4751}},
                    Closing(201)))},
      // The championship: one sound for the bout, one for the champion.
      {9, Join({{"GCrowdRight", "crowd.wav", 0},
                {"GCrowdLeft", "crowd.wav", 2},
                {"GCue", "ladiesandgentlemen.wav", 4001},
                {"GCue", "thechampionshipbout.wav", 201},
                {"GCue", "introducing.wav", 201},
                {"GCue", "bluecorner.wav", 201},
                {"GCue", "dane.wav", 201},
                {"GArena", "cheer1.wav", 1251},
                {"GCue", "ibc9core.wav", 201},
                {"GArena", "cheer2.wav", 16501},
                {"GCue", "lol09.wav", 4751}},
               Closing(201))},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    CareerFixture fx("korlu", 200, kLengths);
    ExpectCues(fx.Run(StartAt(fx, c.level) + "once on load r1.wav ctrl+x"), c.cues);
  }
}

TEST(Introduction, VennorCuesAndTimes) {
  struct Case {
    int level;
    std::vector<Cue> cues;
  };
  // The challenger's laugh is followed by a pause of 1000 ms.
  const std::vector<Cue> black{{"GCue", "dangerous.wav", 201}, {"GArena", "cheer1.wav", 2501}};
  const Case cases[] = {
      // clang-format off
      {1, Join(Join(Join(Opening("1.wav"), {{"GCue", "fivepack.wav", 201},
                                            {"GArena", "cheer2.wav", 1501},
                                            {"GCue", "laugh01.wav", 4751}}),
                    BlackCornerWords(201 + 1001)),
               Join(Join({{"GCue", "1.wav", 201}}, black), Closing(201)))},
      {4, Join(Join(Join(Opening("4.wav"), {{"GCue", "bronto.wav", 201},
                                            {"GArena", "cheer2.wav", 1251},
                                            {"GCue", "laugh04.wav", 4751}}),
                    BlackCornerWords(201 + 1001)),
               Join({{"GCue", "4.wav", 201}, {"GCue", "dangerous.wav", 2191}, {"GArena", "cheer1.wav", 2501}},
                    Closing(201)))},
      // The championship: the champion's single sound, then his cheer held 4750 ms.
      {8, Join({{"GCrowdRight", "crowd.wav", 0},
                {"GCrowdLeft", "crowd.wav", 2},
                {"GCue", "ladiesandgentlemen.wav", 4001},
                {"GCue", "thechampionshipbout.wav", 201},
                {"GCue", "introducing.wav", 201},
                {"GCue", "bluecorner.wav", 201},
                {"GCue", "core.wav", 201},
                {"GArena", "cheer2.wav", 2501},
                {"GCue", "laugh08.wav", 4751},
                {"GCue", "ibc8dangerous.wav", 201 + 1001},
                {"GArena", "cheer1.wav", 16001}},
               Closing(4751))},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    CareerFixture fx("vennor", 200, kLengths);
    ExpectCues(fx.Run(StartAt(fx, c.level) + "once on load r1.wav ctrl+x"), c.cues);
  }
}

// At every level the corners hold the boxers of the roster: in korlu the
// player challenges the level's champion, who laughs; in vennor the level's
// challenger laughs in the blue corner and the player holds the title.
TEST(Introduction, RosterAtEveryLevel) {
  const std::array<const char*, 10> korlu_champion{
      "",           "scarecrow.wav", "fivepack.wav", "congo.wav",    "iceberg.wav",
      "bronto.wav", "blackjack.wav", "rhino.wav",    "mastadon.wav", "ibc9core.wav"};
  const std::array<const char*, 9> vennor_challenger{"",           "fivepack.wav",  "congo.wav", "iceberg.wav",
                                                     "bronto.wav", "blackjack.wav", "rhino.wav", "mastadon.wav",
                                                     "core.wav"};
  for (int level = 1; level <= 9; ++level) {
    SCOPED_TRACE("korlu level " + std::to_string(level));
    CareerFixture fx("korlu", 200, kLengths);
    const CareerRun run = fx.Run(StartAt(fx, level) + "once on load r1.wav ctrl+x");
    const auto blue = run.FindLoad("bluecorner.wav");
    ASSERT_TRUE(blue) << run.Text();
    const auto player = run.FindLoad("dane.wav", "GCue", *blue);
    const auto champion = run.FindLoad(korlu_champion[level], "GCue", *blue);
    ASSERT_TRUE(player && champion);
    EXPECT_LT(*player, *champion);
    char laugh[16];
    std::snprintf(laugh, sizeof laugh, "lol%02d.wav", level);
    const auto laughed = run.FindLoad(laugh, "GCue");
    ASSERT_TRUE(laughed);
    EXPECT_GT(*laughed, *champion);
    EXPECT_TRUE(run.FindLoad("r1.wav", "GCue", *laughed));
  }
  for (int level = 1; level <= 8; ++level) {
    SCOPED_TRACE("vennor level " + std::to_string(level));
    CareerFixture fx("vennor", 200, kLengths);
    const CareerRun run = fx.Run(StartAt(fx, level) + "once on load r1.wav ctrl+x");
    const auto blue = run.FindLoad("bluecorner.wav");
    ASSERT_TRUE(blue) << run.Text();
    const auto challenger = run.FindLoad(vennor_challenger[level], "GCue", *blue);
    char laugh[16];
    std::snprintf(laugh, sizeof laugh, "laugh%02d.wav", level);
    const auto laughed = run.FindLoad(laugh, "GCue", *blue);
    const auto champion = run.FindLoad(level == 8 ? "ibc8dangerous.wav" : "dangerous.wav", "GCue", *blue);
    ASSERT_TRUE(challenger && laughed && champion);
    EXPECT_LT(*challenger, *laughed);
    EXPECT_LT(*laughed, *champion);
    EXPECT_TRUE(run.FindLoad("r1.wav", "GCue", *champion));
  }
}

// Whether `file` was loaded into `channel` and silenced in the same ms (cut
// short by a latched Escape after one pass).
bool CutAtOnce(const SimRun& run, std::string_view file, std::string_view channel) {
  const auto load = run.FindLoad(file, channel);
  if (!load) return false;
  const auto stop = run.Find([&](const Event& e) { return e.Is(Kind::kStop, channel); }, *load);
  return stop && run.events[*stop].time == run.events[*load].time;
}

Tick LoadTime(const SimRun& run, std::string_view file, std::string_view channel, std::size_t from = 0) {
  const auto i = run.FindLoad(file, channel, from);
  EXPECT_TRUE(i) << file;
  return i ? run.events[*i].time : -1;
}

// One Escape skips the rest of the stretch it falls in, and only that stretch.
TEST(Introduction, EscapeSkipsOnlyItsStretch) {
  {
    SCOPED_TRACE("korlu level 3: Escape during \"ladies and gentlemen\" also cuts the bout's number");
    CareerFixture fx("korlu", 200, kLengths);
    const CareerRun run = fx.Run(StartAt(fx, 3) +
                                 "once on load ladiesandgentlemen.wav +50 esc\n"
                                 "once on load r1.wav ctrl+x");
    const Tick esc = LoadTime(run, "ladiesandgentlemen.wav", "GCue") + 50;
    EXPECT_TRUE(CutAtOnce(run, "bout.wav", "GCue"));
    EXPECT_TRUE(CutAtOnce(run, "3.wav", "GCue"));
    EXPECT_EQ(LoadTime(run, "introducing.wav", "GCue"), esc);
    EXPECT_NEAR(LoadTime(run, "bluecorner.wav", "GCue"), esc + 201, 1) << "the blue corner plays in full";
    EXPECT_FALSE(CutAtOnce(run, "dane.wav", "GCue"));
  }
  {
    SCOPED_TRACE("vennor level 2: Escape in the blue corner skips the laugh and the pause");
    CareerFixture fx("vennor", 200, kLengths);
    const CareerRun run = fx.Run(StartAt(fx, 2) +
                                 "once on load bluecorner.wav +50 esc\n"
                                 "once on load r1.wav ctrl+x");
    const Tick esc = LoadTime(run, "bluecorner.wav", "GCue") + 50;
    EXPECT_TRUE(CutAtOnce(run, "congo.wav", "GCue"));
    EXPECT_TRUE(CutAtOnce(run, "cheer2.wav", "GArena"));
    EXPECT_TRUE(CutAtOnce(run, "laugh02.wav", "GCue"));
    const auto black = run.FindLoad("blackcorner.wav");
    ASSERT_TRUE(black);
    EXPECT_EQ(LoadTime(run, "introducing.wav", "GCue", *black - 2), esc) << "the pause is skipped too";
    EXPECT_NEAR(run.events[*black].time, esc + 201, 1) << "the black corner plays in full";
    EXPECT_NEAR(LoadTime(run, "dangerous.wav", "GCue"), LoadTime(run, "2.wav", "GCue", *black) + 1841, 1);
  }
  for (const char* game : {"korlu", "vennor"}) {
    SCOPED_TRACE(std::string(game) + " level 4: Escape silences \"4.wav\", but its 2190 ms run out");
    CareerFixture fx(game, 200, kLengths);
    // The first Escape cuts the bout's number short, and is cleared with its stretch.
    const CareerRun run = fx.Run(StartAt(fx, 4) + "on load 4.wav +100 esc\nonce on load r1.wav ctrl+x");
    const auto black = run.FindLoad("blackcorner.wav");
    ASSERT_TRUE(black);
    const Tick four = LoadTime(run, "4.wav", "GCue", *black);
    EXPECT_TRUE(run.Find([&](const Event& e) { return e.time == four + 100 && e.Is(Kind::kStop, "GCue"); }));
    const char* name = std::string(game) == "korlu" ? "iceberg.wav" : "dangerous.wav";
    const auto named = run.FindLoad(name, "GCue", *black);
    ASSERT_TRUE(named);
    EXPECT_NEAR(run.events[*named].time, four + 2191, 1);
    // The name that follows ends after one pass, since Escape is still latched.
    EXPECT_EQ(run.events[*named + 1].kind, Kind::kPlayOnce);
    EXPECT_EQ(run.events[*named + 2].line, std::to_string(run.events[*named].time) + " GCue stop");
  }
  {
    SCOPED_TRACE("the 1500 ms pause, \"clean fight\" and the last 1000 ms cannot be skipped");
    CareerFixture fx("korlu", 200, kLengths);
    const CareerRun run = fx.Run(StartAt(fx, 1) +
                                 "once on load lol01.wav +300 esc\n"
                                 "once on load cleanfight.wav +50 esc\n"
                                 "once on load cleanfight.wav +400 esc\n"
                                 "once on load r1.wav ctrl+x");
    const Tick laugh = LoadTime(run, "lol01.wav", "GCue");
    const Tick clean = LoadTime(run, "cleanfight.wav", "GCue");
    EXPECT_NEAR(clean, laugh + 201 + 1501, 1);
    EXPECT_FALSE(CutAtOnce(run, "cleanfight.wav", "GCue"));
    EXPECT_NEAR(LoadTime(run, "r1.wav", "GCue"), clean + 201 + 1001, 1);
  }
}

// vennor's right copy of the crowd is set 6 dB down before it starts; korlu's are equal.
TEST(Introduction, CrowdCopies) {
  for (const char* game : {"korlu", "vennor"}) {
    SCOPED_TRACE(game);
    CareerFixture fx(game, 200, kLengths);
    const CareerRun run = fx.Run(StartAt(fx, 1) + "once on load ladiesandgentlemen.wav ctrl+x");
    std::vector<std::string> crowd;
    for (const Event& e : run.events) {
      if (e.channel == "GCrowdRight" || e.channel == "GCrowdLeft") crowd.push_back(e.line.substr(e.line.find(' ') + 1));
    }
    std::vector<std::string> expected{"GCrowdRight load crowd.wav", "GCrowdRight pan 1800"};
    if (std::string(game) == "vennor") expected.push_back("GCrowdRight volume -600");
    expected.insert(expected.end(), {"GCrowdRight play loop", "GCrowdLeft load crowd.wav", "GCrowdLeft pan -1800",
                                     "GCrowdLeft play loop"});
    // The title words played on GCrowdRight before the crowd.
    const auto first = std::find(crowd.begin(), crowd.end(), "GCrowdRight load crowd.wav");
    EXPECT_EQ(std::vector<std::string>(first, crowd.end()), expected);
  }
}

}  // namespace
}  // namespace ringcall::testing
