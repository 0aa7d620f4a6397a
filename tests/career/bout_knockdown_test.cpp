// Knockdowns, round breaks, the last bell and the end of a bout.
#include <gtest/gtest.h>

#include <set>

#include "tests/career/bout_harness.h"

namespace ringcall::testing {
namespace {

using TK = TraceEvent::Kind;

// The loads into `channel` at or after event `from`, up to (not including) the first load of `until`.
std::vector<std::string> LoadsBetween(const SimRun& run, std::string_view channel, std::size_t from,
                                      std::string_view until = {}) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < run.events.size(); ++i) {
    const Event& e = run.events[i];
    if (e.kind != TK::kLoad || e.channel != channel) continue;
    if (!until.empty() && e.text == until) break;
    out.push_back(e.text);
  }
  return out;
}

const std::vector<std::string> kCount{"one.wav", "two.wav",   "three.wav", "four.wav", "five.wav",
                                      "six.wav", "seven.wav", "eight.wav", "nine.wav", "ten.wav"};

TEST(KnockdownAndRise, FallCrowdCountFadeAndFight) {
  std::set<std::size_t> counted_to;
  // Each run has a seed of its own, so that the get-up counts of the four runs
  // are drawn independently and together cover every count.
  std::uint64_t seed = 0;
  for (const char* game : {"korlu", "vennor"}) {
    for (career::Floored floored : {career::Floored::kPlayer, career::Floored::kOpponent}) {
      const bool player = floored == career::Floored::kPlayer;
      SCOPED_TRACE(std::string(game) + (player ? " player down" : " opponent down"));
      CareerFixture fixture(game);
      const std::string fall_channel = std::string(game) == "korlu" ? "GCue" : "GVoice";
      const SimRun run = RunBout(
          fixture,
          [&](BoutHarness& h) {
            h.Prepare(1);
            for (int i = 0; i < 20; ++i) h.KnockdownAndRise(floored);
          },
          "", 600'000, ++seed);
      std::size_t from = 0;
      for (int i = 0; i < 20; ++i) {
        const auto fall = run.FindLoad("hitcanvas.wav", fall_channel, from);
        ASSERT_TRUE(fall);
        const Tick at = run.events[*fall].time;
        // The crowd erupts once the fall's 1200 ms are up, both copies at -50.
        const auto start_right = run.FindLoad("endcrowdstart.wav", "GArena", *fall);
        const auto start_left = run.FindLoad("endcrowdstart.wav", "GEcho", *fall);
        ASSERT_TRUE(start_right && start_left);
        EXPECT_EQ(run.events[*start_right].time, at + 1201);
        EXPECT_EQ(run.events[*start_left].time, at + 1203);
        EXPECT_EQ(run.events[*start_left + 2].line, std::to_string(at + 1203) + " GEcho volume -50");
        // The roar loops; its copies start together when the player is down.
        const auto loop_right = run.FindLoad("endcrowdloop.wav", "GArena", *fall);
        const auto loop_left = run.FindLoad("endcrowdloop.wav", "GEcho", *fall);
        ASSERT_TRUE(loop_right && loop_left);
        EXPECT_EQ(run.events[*loop_left].time - run.events[*loop_right].time, player ? 0 : 2);
        // The count, from one up to the get-up number, then the fade and "fight".
        std::vector<std::string> words = LoadsBetween(run, "GCue", *fall + 1, "fight.wav");
        ASSERT_GE(words.size(), 3u);
        ASSERT_LE(words.size(), 9u);
        EXPECT_EQ(words, std::vector<std::string>(kCount.begin(), kCount.begin() + static_cast<long>(words.size())));
        counted_to.insert(words.size());
        const auto fight = run.FindLoad("fight.wav", "GCue", *fall);
        ASSERT_TRUE(fight);
        std::vector<int> volumes;
        Tick last_word_end = 0;
        for (std::size_t j = *loop_left; j < *fight; ++j) {
          const Event& e = run.events[j];
          if (e.Is(TK::kVolume, "GArena")) volumes.push_back(e.value);
          if (e.IsLoad("GCue", words.back())) last_word_end = e.time + kTone + 251;
        }
        EXPECT_EQ(volumes, (std::vector<int>{-50, -350, -650, -950, -1250, -1550, -1850, -2150, -2450, -2750}));
        // Ten steps of 100 ms, then the 250 ms before "fight".
        EXPECT_EQ(run.events[*fight].time, last_word_end + 10 * 101 + 251);
        from = *fight;
      }
    }
  }
  EXPECT_EQ(counted_to, (std::set<std::size_t>{3, 4, 5, 6, 7, 8, 9}));
}

TEST(KnockdownAndRise, BothCountsFallWhoeverIsDown) {
  const struct {
    const char* game;
    std::int16_t level;
    career::Floored floored;
    std::int16_t landed, damage, landed_after, damage_after;
  } cases[] = {
      {"korlu", 3, career::Floored::kOpponent, 12, 3, 8, 0},   // recovery 4
      {"korlu", 9, career::Floored::kPlayer, 25, 31, 15, 21},  // recovery 10
      {"vennor", 1, career::Floored::kPlayer, 2, 16, 0, 11},   // recovery 5
      {"vennor", 8, career::Floored::kOpponent, 36, 20, 24, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " level " + std::to_string(c.level));
    CareerFixture fixture(c.game);
    std::int16_t landed = -1, damage = -1;
    RunBout(fixture, [&](BoutHarness& h) {
      h.Prepare(c.level);
      h->GLanded = c.landed;
      h->GDamage = c.damage;
      h.KnockdownAndRise(c.floored);
      landed = h->GLanded;
      damage = h->GDamage;
    });
    EXPECT_EQ(landed, c.landed_after);
    EXPECT_EQ(damage, c.damage_after);
  }
}

// In vennor at levels 7 and 8 a hit does more than a rise takes back: a player
// who rises can still be past the threshold, and the bout ends at once.
TEST(KnockdownAndRise, VennorPlayerRisenPastTheThresholdIsCountedOut) {
  const struct {
    std::int16_t level, landed, damage;
    bool over;
    std::int16_t damage_after_rise;
  } cases[] = {
      {7, 30, 31, true, 36},   // 31 + 16 = 47, ratio 0.64, rises at 36 (threshold 32)
      {8, 30, 13, true, 37},   // 13 + 36 = 49, ratio 0.61, rises at 37 (threshold 36)
      {6, 25, 29, false, 29},  // 29 + 10 = 39, rises at 29 (threshold 30): the bout goes on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    CareerFixture fixture("vennor");
    std::vector<std::int16_t> damage;
    const SimRun run = RunBout(fixture, [&](BoutHarness& h) {
      h.Prepare(c.level);
      h->GLanded = c.landed;
      h->GDamage = c.damage;
      h.StartRound();
      h.AttackCycle();  // the player does not defend
      damage.push_back(h->GDamage);
      if (c.over) {
        EXPECT_TRUE(h.BoutOver());
        h.EndBout();
      } else {
        EXPECT_FALSE(h.BoutOver());
      }
    });
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], c.damage_after_rise);
    const auto fight = run.FindLoad("fight.wav");
    ASSERT_TRUE(fight);
    if (c.over) {
      // "fight", then at once the fall again and the full count to ten.
      const auto fall = run.FindLoad("hitcanvas.wav", "GVoice", *fight);
      ASSERT_TRUE(fall);
      EXPECT_EQ(run.events[*fall].time, run.events[*fight].time + kTone);
      EXPECT_EQ(LoadsBetween(run, "GCue", *fall, "bell.wav"), kCount);
    }
  }
}

// The break waits for any key, a modifier alone included, without limit; in
// vennor the champion then starts fresh and the challenger carries the rounds.
TEST(RoundBreak, WaitsForAnyKeyThenVennorResetsTheCounts) {
  const struct {
    const char* game;
    const char* key;
    Tick key_at;  // after "continue.wav" starts
    std::int16_t round, landed_after, damage_after;
  } cases[] = {
      // clang-format off
      {"korlu", "shift", 5000, 3, 7, 5},    {"korlu", "space", 100000, 11, 7, 5},
      {"vennor", "ctrl", 300, 1, 1, 0},     {"vennor", "a", 2000, 11, 11, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " " + c.key);
    CareerFixture fixture(c.game);
    std::int16_t landed = -1, damage = -1;
    Tick round_start = -1;
    const SimRun run = RunBout(
        fixture,
        [&](BoutHarness& h) {
          h.Prepare(2);
          h->GRound = c.round;
          h->GRoundStart = 1234;
          h->GLanded = 7;
          h->GDamage = 5;
          h.RoundBreak();
          landed = h->GLanded;
          damage = h->GDamage;
          round_start = h->GRoundStart;
        },
        "on load continue.wav +" + std::to_string(c.key_at) + " " + c.key);
    const auto bell = run.FindLoad("bell.wav", "GBell");
    const auto prompt = run.FindLoad("continue.wav", "GCue");
    ASSERT_TRUE(bell && prompt);
    EXPECT_EQ(run.events[*prompt].time, run.events[*bell].time + kTone);
    const Tick key = run.events[*prompt].time + c.key_at;
    const auto stop = run.Find([](const Event& e) { return e.Is(TK::kStop, "GCue"); }, *prompt);
    ASSERT_TRUE(stop);
    EXPECT_EQ(run.events[*stop].time, key);
    EXPECT_EQ(round_start, 0);
    EXPECT_EQ(landed, c.landed_after);
    EXPECT_EQ(damage, c.damage_after);
  }
}

// After a break the next pass opens the next round.
TEST(RoundBreak, NextPassStartsTheNextRound) {
  CareerFixture fixture("korlu");
  Responder player(Defend());
  const SimRun run = RunBout(fixture,
                             [&](BoutHarness& h) {
                               h.Prepare(1);
                               h.BoutLoop();
                             },
                             "on load continue.wav +400 shift", 400000, 4, {&player});
  const auto r2 = run.FindLoad("r2.wav", "GCue");
  const auto prompt = run.FindLoad("continue.wav");
  ASSERT_TRUE(r2 && prompt);
  EXPECT_EQ(run.events[*r2].time, run.events[*prompt].time + 400);
  EXPECT_TRUE(run.FindLoad("r3.wav"));
}

TEST(LastRoundBell, TheTitleholderWinsWithoutFallCountOrClosingBells) {
  const struct {
    const char* game;
    std::int16_t landed_after, damage_after;  // level 5: threshold 18 / 28
    std::vector<std::string> crowd;           // loads into GArena
    Tick pause;
  } cases[] = {
      {"korlu", 0, 18, {"endcrowdstart.wav", "endcrowdloop.wav"}, 1},
      {"vennor", 28, 0, {"endcrowdloop.wav"}, 1001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    CareerFixture fixture(c.game);
    const bool korlu = std::string(c.game) == "korlu";
    std::int16_t round = -1, landed = -1, damage = -1;
    bool over = false;
    const SimRun run = RunBout(fixture, [&](BoutHarness& h) {
      h.Prepare(5);
      h->GRound = 12;
      h->GLanded = 9;
      h->GDamage = 4;
      h.LastRoundBell();
      round = h->GRound;
      landed = h->GLanded;
      damage = h->GDamage;
      over = h.BoutOver();
      h.EndBout();
    });
    EXPECT_EQ(round, 13);
    EXPECT_EQ(landed, c.landed_after);
    EXPECT_EQ(damage, c.damage_after);
    EXPECT_TRUE(over);
    // Four bells of 250 ms, each cut by the next; the fifth rings out.
    std::vector<Tick> bells;
    for (const Event& e : run.events) {
      if (e.text == "bell.wav" && e.kind == TK::kLoad) bells.push_back(e.time);
    }
    ASSERT_EQ(bells.size(), 5u);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(bells[i] - bells[i - 1], 251);
    const auto crowd = run.Find([](const Event& e) { return e.IsLoad("GArena", e.text); });
    ASSERT_TRUE(crowd);
    if (korlu) {
      EXPECT_EQ(run.Loads("GCue").back(), "bell.wav");
      EXPECT_EQ(run.events[*crowd].time, bells[4] + kTone + 1371);
    } else {
      EXPECT_EQ(run.Loads("GFinalBell"), std::vector<std::string>{"bell.wav"});
      EXPECT_EQ(run.events[*crowd].time, bells[4] + 176);
    }
    EXPECT_EQ(run.Loads("GArena"), c.crowd);
    EXPECT_FALSE(run.FindLoad("hitcanvas.wav"));
    EXPECT_FALSE(run.FindLoad("one.wav"));
    // The crowd loops stop; a winner hears "cheer3" and a pause of a second, a loser no pause.
    const auto stop = run.Find([](const Event& e) { return e.Is(TK::kStop, "GCrowdLeft"); });
    ASSERT_TRUE(stop);
    const Tick end = run.events.back().time;
    EXPECT_EQ(end, run.events[*stop].time + (korlu ? 0 : 751) + c.pause);
    EXPECT_EQ(run.FindLoad("cheer3.wav", "GCheerRight").has_value(), !korlu);
  }
}

// A boxer who stayed down: the fall, the crowd, the full count, the crowd's
// reaction, five bells, and a pause of a second only when the player won.
TEST(EndBout, KnockoutSequence) {
  const struct {
    const char* game;
    bool player_won;
  } cases[] = {{"korlu", true}, {"korlu", false}, {"vennor", true}, {"vennor", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + (c.player_won ? " won" : " lost"));
    CareerFixture fixture(c.game);
    const bool korlu = std::string(c.game) == "korlu";
    const SimRun run = RunBout(fixture, [&](BoutHarness& h) {
      h.Prepare(2);
      h->GRound = 4;
      if (c.player_won) {
        h->GLanded = h->KnockoutThreshold[2];
      } else {
        h->GDamage = h->KnockoutThreshold[2];
      }
      h.EndBout();
    });
    const auto fall = run.FindLoad("hitcanvas.wav", korlu ? "GCue" : "GVoice");
    ASSERT_TRUE(fall);
    EXPECT_EQ(run.Loads("GArena"), korlu ? (std::vector<std::string>{"endcrowdstart.wav", "endcrowdloop.wav"})
                                         : std::vector<std::string>{"endcrowdloop.wav"});
    std::vector<std::string> cue = LoadsBetween(run, "GCue", 0);
    if (korlu) cue.erase(cue.begin());  // the fall
    std::vector<std::string> expected = kCount;
    for (int i = 0; i < 5; ++i) expected.push_back("bell.wav");
    EXPECT_EQ(cue, expected);
    // The crowd's reaction between "ten" and the bells.
    const auto ten = run.FindLoad("ten.wav");
    const auto first_bell = run.FindLoad("bell.wav");
    ASSERT_TRUE(ten && first_bell);
    const Tick ten_end = run.events[*ten].time + kTone;
    if (c.player_won) {
      EXPECT_TRUE(run.FindLoad("cheer3.wav", "GCheerRight"));
      EXPECT_EQ(run.events[*first_bell].time, ten_end + 751);
    } else {
      EXPECT_TRUE(run.FindLoad("cheer4.wav", "GCheerLeft"));
      EXPECT_EQ(run.events[*first_bell].time, ten_end + 2 + 751);
    }
    // The last bell rings out; then the pause.
    Tick last_bell_end = 0;
    for (const Event& e : run.events) {
      if (e.IsLoad("GCue", "bell.wav")) last_bell_end = e.time + kTone;
    }
    EXPECT_EQ(run.events.back().time, last_bell_end + (c.player_won ? 1001 : 1));
  }
}

}  // namespace
}  // namespace ringcall::testing
