// Defence, counter-punching and scoring.
#include <gtest/gtest.h>

#include "tests/career/bout_harness.h"

namespace ringcall::testing {
namespace {

using TK = TraceEvent::Kind;

// The sounds loaded into GCue from event `from` on, with the frequency set right after each, if any.
std::vector<std::string> CueSounds(const SimRun& run, std::size_t from = 0) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < run.events.size(); ++i) {
    const Event& e = run.events[i];
    if (e.IsLoad("GCue", e.text)) out.push_back(e.text);
    if (e.Is(TK::kFrequency, "GCue") && !out.empty()) out.back() += "@" + std::to_string(e.value);
  }
  return out;
}

TEST(ResolveDefence, OnlyTheExactChordOfThePunchTypeDefends) {
  const struct {
    std::int16_t type;
    const char* chord;
    std::int16_t code, mask;
    std::string sound;  // what follows: the defence's sound, or the hit
  } cases[] = {
      {1, "ctrl+g", 71, 2, "block.wav"},
      {2, "shift+g", 71, 1, "block.wav"},
      {3, "ctrl+m", 77, 2, "misshead.wav@14000"},
      {4, "ctrl+y", 89, 2, "misshead.wav"},
      {5, "ctrl+j", 74, 2, "block.wav"},
      {6, "shift+j", 74, 1, "block.wav"},
      {7, "ctrl+v", 86, 2, "misshead.wav@14000"},
      {8, "ctrl+y", 89, 2, "misshead.wav"},
      {9, "shift+y", 89, 1, "misshead.wav"},
      // An extra modifier, the other modifier, another type's chord, no modifier, nothing.
      {1, "ctrl+shift+g", 71, 3, "hmmid.wav"},
      {1, "ctrl+alt+g", 71, 6, "hmmid.wav"},
      {1, "shift+g", 71, 1, "hmmid.wav"},
      {4, "ctrl+m", 77, 2, "hmhead.wav"},
      {9, "ctrl+y", 89, 2, "hmuc.wav"},
      {6, "j", 74, 0, "hmhead.wav"},
      {7, "none", 0, 0, "hmmid.wav"},
  };
  for (const char* game : {"korlu", "vennor"}) {
    CareerFixture fixture(game);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(game) + " type " + std::to_string(c.type) + " " + c.chord);
      std::int16_t hit = -1;
      const SimRun run = RunBout(fixture, [&](BoutHarness& h) {
        h.Prepare(2);
        h->GPunchType = c.type;
        h.Latch(c.code, c.mask);
        h.ResolveDefence();
        hit = h->GHitFlag;
      });
      const bool defended = c.sound.find("hm") != 0;
      EXPECT_EQ(hit, defended ? 0 : 1);
      const std::vector<std::string> sounds = CueSounds(run);
      ASSERT_FALSE(sounds.empty());
      EXPECT_EQ(sounds[0], c.sound);
      // A defence opens the counter window.
      if (defended) {
        EXPECT_EQ(sounds.at(1), "defense.wav");
      }
    }
  }
}

// The counter window: the chord latched when it closes decides.
TEST(TryCounter, RightWrongAndMissingCounters) {
  const struct {
    const char* game;
    std::int16_t level, type;
    const char* keys;  // pressed 50 ms into the window
    // shift_after: the kind of blow of a landed counter (1 head, 2 body, 3
    // uppercut), else the modifier mask left in the latch.
    std::int16_t result, shift_after, landed;
    std::vector<std::string> sounds;  // after "defense.wav"; "block|miss" for either
  } cases[] = {
      {"korlu", 1, 1, "shift+j", 1, 1, 1, {"hhhead1.wav"}},
      {"korlu", 3, 2, "ctrl+j", 1, 2, 1, {"hhmid1.wav"}},
      {"korlu", 4, 5, "shift+g", 1, 1, 1, {"hhhead2.wav"}},
      {"korlu", 9, 8, "ctrl+j", 1, 2, 1, {"hhmid2.wav"}},
      // Shift+H is the uppercut: right only against the uppercut, and a blow of the third kind.
      {"korlu", 2, 9, "shift+h", 1, 3, 1, {"hhuc1.wav"}},
      {"vennor", 6, 9, "shift+h", 1, 3, 1, {"hhuc2.wav"}},
      {"korlu", 2, 1, "shift+h", 0, 1, 0, {"block|miss"}},
      {"vennor", 2, 4, "shift+j", 0, 1, 0, {"block|miss"}},
      {"vennor", 1, 6, "ctrl+g", 1, 2, 1, {"hhmid1.wav"}},
      // A modifier alone, a letter alone, nothing: no counter at all.
      {"korlu", 1, 1, "shift", 2, 0, 0, {}},
      {"vennor", 1, 1, "ctrl", 2, 0, 0, {}},
      {"korlu", 1, 1, "j", 2, 0, 0, {}},
      {"korlu", 1, 3, "", 2, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " level " + std::to_string(c.level) + " type " + std::to_string(c.type) + " " +
                 c.keys);
    CareerFixture fixture(c.game);
    std::int16_t result = -1, shift = -1, landed = -1;
    const std::string keys = *c.keys ? std::string("on load defense.wav +50 ") + c.keys : "";
    const SimRun run = RunBout(
        fixture,
        [&](BoutHarness& h) {
          h.Prepare(c.level);
          h->GPunchType = c.type;
          h.TryCounter();
          result = static_cast<std::int16_t>(h->GCounterResult);
          shift = h->GCounterResult == career::CounterResult::kLanded ? static_cast<std::int16_t>(h->landed_blow)
                                                                      : h.shift();
          landed = h->GLanded;
        },
        keys);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(shift, c.shift_after);
    EXPECT_EQ(landed, c.landed);
    std::vector<std::string> sounds = CueSounds(run);
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.front(), "defense.wav");
    sounds.erase(sounds.begin());
    if (c.sounds == std::vector<std::string>{"block|miss"}) {
      ASSERT_EQ(sounds.size(), 1u);
      EXPECT_TRUE(sounds[0] == "block.wav" || sounds[0].find("misshead.wav") == 0) << sounds[0];
    } else {
      // A landed counter one time in four brings the crowd's cheer, on other channels.
      EXPECT_EQ(sounds, c.sounds);
    }
  }
}

// korlu's window is a time that a chord cuts short; vennor's is defense.wav itself.
TEST(TryCounter, WindowLength) {
  const struct {
    const char* game;
    std::int16_t level;
    bool chord;
    int window;  // from the start of "defense.wav" to the judgement
  } cases[] = {
      {"korlu", 1, false, 1001}, {"korlu", 5, false, 826},    {"korlu", 9, false, 501},
      {"korlu", 9, true, 100},   {"vennor", 3, false, kTone}, {"vennor", 3, true, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " level " + std::to_string(c.level) + (c.chord ? " chord" : ""));
    CareerFixture fixture(c.game);
    std::int16_t window = 0;
    // A wrong chord, judged at once; without one the 250 ms of no counter follow.
    const SimRun run = RunBout(
        fixture,
        [&](BoutHarness& h) {
          h.Prepare(c.level);
          h->GPunchType = 1;
          h.TryCounter();
          window = h->GCounterWindow;
        },
        c.chord ? "on load defense.wav +100 ctrl+g" : "");
    const auto defense = run.FindLoad("defense.wav");
    ASSERT_TRUE(defense);
    const Tick start = run.events[*defense].time;
    if (std::string(c.game) == "korlu") {
      EXPECT_EQ(window, career::KorluRules().counter_window[static_cast<std::size_t>(c.level)]);
    }
    if (c.chord) {
      const auto stop = run.Find([](const Event& e) { return e.Is(TK::kStop, "GCue"); }, *defense);
      ASSERT_TRUE(stop);
      EXPECT_EQ(run.events[*stop].time, start + c.window);
      EXPECT_EQ(run.events[*stop + 1].time, start + c.window);  // the block or miss
      EXPECT_TRUE(run.events[*stop + 1].Is(TK::kLoad, "GCue"));
    } else {
      EXPECT_EQ(run.events.back().time, start + c.window + 251);
    }
  }
}

// A wrong counter that the opponent evades sounds at the file's own rate after
// Shift or Ctrl+Alt, at 14000 Hz after any other modifiers.
TEST(TryCounter, EvadedWrongCounterFrequencyFollowsTheModifiers) {
  const struct {
    const char* chord;
    bool own_rate;
  } cases[] = {{"shift+g", true}, {"ctrl+alt+g", true},   {"ctrl+g", false},          {"ctrl+shift+j", false},
               {"alt+j", false},  {"shift+alt+j", false}, {"ctrl+shift+alt+j", false}};
  CareerFixture fixture("korlu");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chord);
    const SimRun run = RunBout(
        fixture,
        [&](BoutHarness& h) {
          h.Prepare(1);
          h->GPunchType = 1;  // countered by Shift+J
          for (int i = 0; i < 12; ++i) h.TryCounter();
        },
        std::string("on load defense.wav +50 ") + c.chord);
    int evaded = 0, blocked = 0;
    for (const std::string& s : CueSounds(run)) {
      if (s == "block.wav") ++blocked;
      if (s.find("misshead.wav") != 0) continue;
      ++evaded;
      EXPECT_EQ(s, c.own_rate ? "misshead.wav" : "misshead.wav@14000");
    }
    EXPECT_GT(evaded, 0);
    EXPECT_GT(blocked, 0);
    EXPECT_EQ(evaded + blocked, 12);
  }
}

// A landed blow's sound, and one time in four the crowd's cheer: the blow is
// started 150 ms before it by a hold that restarts it (two starts) or plays it
// once, and the cheer's wait follows the cheer.
TEST(LandedBlows, SoundsHoldsAndCheers) {
  const struct {
    const char* game;
    std::int16_t level, type;
    bool counter;  // the player lands it (with the type's counter chord)
    std::string sound;
    int starts_before_cheer;
    int cheer_wait;
  } cases[] = {
      {"korlu", 1, 1, false, "hmmid.wav", 2, 500},  {"vennor", 1, 5, false, "hmmid.wav", 2, 500},
      {"korlu", 1, 2, false, "hmhead.wav", 2, 600}, {"vennor", 1, 8, false, "hmhead.wav", 1, 600},
      {"korlu", 1, 9, false, "hmuc.wav", 2, 450},   {"vennor", 1, 9, false, "hmuc.wav", 1, 450},
      {"korlu", 3, 1, true, "hhhead1.wav", 2, 590}, {"vennor", 3, 1, true, "hhhead1.wav", 1, 590},
      {"korlu", 4, 1, true, "hhhead2.wav", 1, 740}, {"korlu", 2, 2, true, "hhmid1.wav", 1, 530},
      {"vennor", 7, 2, true, "hhmid2.wav", 1, 650}, {"korlu", 1, 9, true, "hhuc1.wav", 1, 590},
      {"vennor", 4, 9, true, "hhuc2.wav", 1, 670},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " " + c.sound);
    CareerFixture fixture(c.game);
    const career::Punch& type = career::PunchOf(c.type);
    std::string keys;
    if (c.counter) {
      keys = std::string("on load defense.wav +20 vk") + std::to_string(type.counter.key) + "/" +
             std::to_string(type.counter.modifier);
    }
    const SimRun run = RunBout(
        fixture,
        [&](BoutHarness& h) {
          h.Prepare(c.level);
          h->GPunchType = c.type;
          for (int i = 0; i < 16; ++i) {
            c.counter ? h.TryCounter() : h.TakeHit();
            h->GDamage = 0;
            h->GLanded = 0;
          }
        },
        keys);
    int cheers = 0, plain = 0;
    for (std::size_t i = 0; i < run.events.size(); ++i) {
      if (!run.events[i].IsLoad("GCue", c.sound)) continue;
      const Tick at = run.events[i].time;
      const auto cheer = run.Find([](const Event& e) { return e.IsLoad("GCheerRight", "cheer4.wav"); }, i);
      const auto next = run.Find([](const Event& e) { return e.Is(TK::kLoad, "GCue") || e.kind == TK::kEnd; }, i + 1);
      ASSERT_TRUE(next);
      if (!cheer || *cheer > *next) {
        ++plain;
        EXPECT_EQ(run.events[*next].time, at + kTone);  // to its end
        continue;
      }
      ++cheers;
      int starts = 0;
      for (std::size_t j = i; j < *cheer; ++j) starts += run.events[j].Is(TK::kPlayOnce, "GCue");
      EXPECT_EQ(starts, c.starts_before_cheer);
      EXPECT_EQ(run.events[*cheer].time, at + 151);
      const auto left = run.FindLoad("cheer4.wav", "GCheerLeft", *cheer);
      ASSERT_TRUE(left);
      EXPECT_EQ(run.events[*left].time, at + 153);
      EXPECT_EQ(run.events[*next].time, at + 153 + c.cheer_wait + 1);
    }
    EXPECT_GT(cheers, 0);
    EXPECT_GT(plain, cheers);
  }
}

// Each blow is counted; one blow from the threshold the boxer's dizzy warning
// sounds; at the threshold the ratio of the other boxer's count to his own,
// rounded to four decimals, lets him rise only when above one half.
TEST(Scoring, DizzyWarningsThresholdsAndTheStandRatio) {
  const struct {
    const char* game;
    std::int16_t level;
    bool counter;  // the player lands a counter; otherwise he is hit
    std::int16_t landed, damage;
    bool dizzy, knockdown, over;
    std::int64_t ratio;  // ten-thousandths, when the threshold is reached
    std::int16_t landed_after, damage_after;
  } cases[] = {
      // korlu level 1: threshold 6, one point a hit, recovery 2.
      {"korlu", 1, false, 0, 3, false, false, false, 0, 0, 4},
      {"korlu", 1, false, 0, 4, true, false, false, 0, 0, 5},
      {"korlu", 1, false, 3, 5, false, false, true, 5000, 3, 6},  // exactly one half stays down
      {"korlu", 1, false, 4, 5, false, true, false, 6667, 2, 4},
      // korlu level 7: 3 a hit carries the damage past the threshold of 24; recovery 8.
      {"korlu", 7, false, 20, 23, false, true, false, 7692, 12, 18},
      {"korlu", 7, false, 5, 20, true, false, false, 0, 5, 23},
      // korlu level 4: 2 a hit, threshold 15: dizzy from 13 on.
      {"korlu", 4, false, 0, 10, false, false, false, 0, 0, 12},
      {"korlu", 4, false, 0, 11, true, false, false, 0, 0, 13},
      // vennor level 8: every hit reaches the threshold of 36, and no warning comes.
      {"vennor", 8, false, 0, 0, false, false, true, 0, 0, 36},
      {"vennor", 8, false, 30, 0, false, true, false, 8333, 18, 24},
      // The opponent: warned only at threshold - 1.
      {"korlu", 1, true, 3, 0, false, false, false, 0, 4, 0},
      {"korlu", 1, true, 4, 0, true, false, false, 0, 5, 0},
      {"korlu", 1, true, 5, 3, false, false, true, 5000, 6, 3},
      {"korlu", 1, true, 5, 4, false, true, false, 6667, 4, 2},
      {"korlu", 1, true, 5, 0, false, false, true, 0, 6, 0},
      {"vennor", 2, true, 19, 0, true, false, false, 0, 20, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " level " + std::to_string(c.level) + (c.counter ? " counter" : " hit") +
                 " landed " + std::to_string(c.landed) + " damage " + std::to_string(c.damage));
    CareerFixture fixture(c.game);
    std::int16_t landed = -1, damage = -1;
    std::int64_t ratio = -1;
    bool over = false;
    const SimRun run = RunBout(
        fixture,
        [&](BoutHarness& h) {
          h.Prepare(c.level);
          h->GLanded = c.landed;
          h->GDamage = c.damage;
          h->GPunchType = 1;
          c.counter ? h.TryCounter() : h.TakeHit();
          landed = h->GLanded;
          damage = h->GDamage;
          ratio = h->GStandRatio.ten_thousandths();
          over = h.BoutOver();
        },
        c.counter ? "on load defense.wav +20 shift+j" : "");
    EXPECT_EQ(run.FindLoad("dizzy.wav").has_value(), c.dizzy);
    EXPECT_EQ(run.FindLoad("hitcanvas.wav").has_value(), c.knockdown);
    EXPECT_EQ(over, c.over);
    EXPECT_EQ(ratio, c.ratio);
    EXPECT_EQ(landed, c.landed_after);
    EXPECT_EQ(damage, c.damage_after);
  }
}

}  // namespace
}  // namespace ringcall::testing
