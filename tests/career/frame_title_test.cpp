// The title sequence of both career games: its steps and times, and one Escape
// that ends it from anywhere within one step of the fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/career/career_fixture.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;

// Every sound is 200 ms long; the title music and the crowd loop are longer.
const std::map<std::string, int> kLengths{{"introduction.wav", 3000}, {"crowd.wav", 3000}};

Tick LoadTime(const SimRun& run, std::string_view file, std::string_view channel = {}) {
  const auto i = run.FindLoad(file, channel);
  EXPECT_TRUE(i.has_value()) << file << " never loaded\n" << run.Text();
  return i ? run.events[*i].time : -1;
}

// The last stop of `channel` at or before `until`.
std::optional<Tick> LastStop(const SimRun& run, std::string_view channel, Tick until) {
  std::optional<Tick> last;
  for (const Event& e : run.events) {
    if (e.time <= until && e.Is(Kind::kStop, channel)) last = e.time;
  }
  return last;
}

class TitleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(TitleTest, StepsFollowEachOtherAtTheirTimes) {
  CareerFixture fx(GetParam(), 200, kLengths);
  const CareerRun run = fx.Run("", 30'000);
  const bool vennor = GetParam() == "vennor";

  // The music on GCue at the right, and 1 ms later on GEcho at the left, both looping.
  const std::size_t cue = *run.FindLoad("introduction.wav", "GCue");
  EXPECT_EQ(run.events[cue].time, 0);
  EXPECT_EQ(run.events[cue + 1].line, "0 GCue pan 1800");
  EXPECT_EQ(run.events[cue + 2].line, "0 GCue play loop");
  const std::size_t echo = *run.FindLoad("introduction.wav", "GEcho");
  EXPECT_EQ(run.events[echo].time, 2);  // the first tick past the 1 ms gap
  EXPECT_EQ(run.events[echo + 1].line, "2 GEcho pan -1800");
  EXPECT_EQ(run.events[echo + 2].line, "2 GEcho play loop");

  // The title words on GCrowdRight: 7000 ms of music first, 1300 ms between them.
  const Tick quellbrand = LoadTime(run, "quellbrand.wav", "GCrowdRight");
  const Tick torvane = LoadTime(run, "torvane.wav", "GCrowdRight");
  EXPECT_NEAR(quellbrand, 2 + 7000, 2);
  EXPECT_NEAR(torvane, quellbrand + 200 + 1300, 3);
  Tick fade_start = 0;
  if (vennor) {
    const Tick sollery = LoadTime(run, "sollery.wav", "GCrowdRight");
    EXPECT_NEAR(sollery, torvane + 200 + 375, 3);
    fade_start = sollery + 200;
  } else {
    EXPECT_FALSE(run.FindLoad("sollery.wav"));
    fade_start = torvane + 200 + 2000;
  }

  // The fade: fifty steps of 100 ms from -50 to -2500 on both copies, then both stop.
  std::vector<int> volumes;
  Tick first_step = -1;
  for (const Event& e : run.events) {
    if (!e.Is(Kind::kVolume, "GCue")) continue;
    if (first_step < 0) first_step = e.time;
    volumes.push_back(e.value);
  }
  ASSERT_EQ(volumes.size(), 50u);
  EXPECT_EQ(volumes.front(), -50);
  EXPECT_EQ(volumes.back(), -2500);
  EXPECT_NEAR(first_step, fade_start, 3);
  const std::optional<Tick> stopped = LastStop(run, "GEcho", 30'000);
  ASSERT_TRUE(stopped);
  EXPECT_NEAR(*stopped, first_step + 50 * 101, 3);
  ASSERT_TRUE(LastStop(run, "GCue", 30'000));
  EXPECT_EQ(*LastStop(run, "GCue", 30'000), *stopped);
}

// One Escape, wherever it falls in the title, ends the title within one
// 100 ms step of the fade; the latch is then cleared, so the career start
// that follows is not skipped.
TEST_P(TitleTest, OneEscapeEndsTheTitleWithinAFadeStep) {
  const bool vennor = GetParam() == "vennor";
  struct Case {
    Tick at;
    const char* during;
  };
  const Case cases[] = {
      {1, "the 1 ms gap before the left copy"},
      {3000, "the music"},
      {7100, "quellbrand.wav"},
      {8000, "the 1300 ms pause"},
      {9800, "the pause before the fade (korlu) or sollery.wav (vennor)"},
      {12'000, "the fade"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.during);
    CareerFixture fx(GetParam(), 200, kLengths);
    const CareerRun run = fx.Run(std::to_string(c.at) + " esc", 30'000);

    // Both copies of the music are silent at most one fade step after the Escape.
    const std::optional<Tick> echo_stop = LastStop(run, "GEcho", c.at + 102);
    const std::optional<Tick> cue_stop = LastStop(run, "GCue", c.at + 102);
    ASSERT_TRUE(echo_stop && cue_stop) << run.Text();
    EXPECT_GE(*echo_stop, c.at);
    EXPECT_GE(*cue_stop, c.at);

    // The career start follows at once, and the Escape does not carry into it:
    // vennor's round-length prompt waits, korlu pauses 1000 ms before the crowd.
    if (vennor) {
      const Tick prompt = LoadTime(run, "mr.wav", "GCue");
      EXPECT_NEAR(prompt, *echo_stop, 1);
      EXPECT_FALSE(run.FindLoad("crowd.wav")) << "the prompt must wait for a key";
    } else {
      EXPECT_NEAR(LoadTime(run, "crowd.wav", "GCrowdRight"), *echo_stop + 1000, 2);
      const Tick ladies = LoadTime(run, "ladiesandgentlemen.wav", "GCue");
      EXPECT_NEAR(LoadTime(run, "bout.wav", "GCue"), ladies + 200, 2) << "the introduction is not skipped";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothGames, TitleTest, ::testing::Values("korlu", "vennor"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace ringcall::testing
