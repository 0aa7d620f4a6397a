// The round clock and the attack cycle: rounds, pauses, the footstep and the
// punch, the reaction windows and the swing.
#include <gtest/gtest.h>

#include <set>

#include "tests/career/bout_harness.h"

namespace ringcall::testing {
namespace {

using career::PunchOf;

int PunchLength(const AttackTrace& a) { return a.punch_hz ? kBodyTone : kTone; }

TEST(BoutLoop, TheFirstPassAnnouncesRoundOneAndRingsTheBell) {
  for (const char* game : {"korlu", "vennor"}) {
    SCOPED_TRACE(game);
    CareerFixture fixture(game);
    const SimRun run = RunBout(
        fixture,
        [](BoutHarness& h) {
          h.Prepare(1);
          h.BoutLoop();
        },
        "", 6000);
    const auto right = run.FindLoad("r1.wav", "GCue");
    const auto left = run.FindLoad("r1.wav", "GEcho");
    const auto bell = run.FindLoad("bell.wav", "GCue");
    const auto step = run.FindLoad("step.wav");
    ASSERT_TRUE(right && left && bell && step);
    EXPECT_EQ(run.Loads("GCue").front(), "r1.wav");
    EXPECT_EQ(run.events[*left].time - run.events[*right].time, 41);  // the 40 ms gap runs out
    // The left copy to its end, then a second, then the bell to its end before the first attack.
    EXPECT_EQ(run.events[*bell].time, run.events[*left].time + kTone + 1001);
    EXPECT_GT(run.events[*step].time, run.events[*bell].time + kTone);
  }
}

// The pause before each attack, from the end of the attack before it: the
// player defends every punch and never counters, so the counts stay put.
std::vector<int> Pauses(CareerFixture& fixture, std::int16_t level, std::int16_t damage) {
  const bool korlu = fixture.game() == "korlu";
  Responder player(Defend());
  const SimRun run = RunBout(fixture,
                             [&](BoutHarness& h) {
                               h.Prepare(level);
                               h->GDamage = damage;
                               h.BoutLoop();
                             },
                             "", 60000, 7, {&player});
  const std::vector<AttackTrace> attacks = Attacks(run);
  std::vector<int> pauses;
  for (std::size_t i = 0; i + 1 < attacks.size(); ++i) {
    const AttackTrace& a = attacks[i];
    EXPECT_EQ(a.after.at(0).file, "defense.wav");
    const Tick window_end =
        a.after[0].at + (korlu ? career::KorluRules().counter_window[static_cast<std::size_t>(level)] + 1 : kTone);
    pauses.push_back(static_cast<int>(attacks[i + 1].step_at - window_end - 251 - 1));
  }
  return pauses;
}

TEST(BoutLoop, PauseBeforeEachAttack) {
  const struct {
    const char* game;
    std::int16_t level, damage;
    std::set<int> allowed;
    bool fixed;
  } cases[] = {
      // One point below the threshold (6, and 15 at level 4) the champion comes after 500 ms.
      {"korlu", 1, 5, {500}, true},
      {"korlu", 4, 14, {500}, true},
      {"korlu", 1, 4, {500, 750, 1000, 1250, 1500, 1750, 2000}, false},
      // At level 4 one hit (2 points) from the floor is not one point from it.
      {"korlu", 4, 13, {500, 750, 1000, 1250, 1500, 1750, 2000}, false},
      {"vennor", 1, 0, {100}, true},
      {"vennor", 4, 0, {100, 200, 300, 400}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " level " + std::to_string(c.level) + " damage " + std::to_string(c.damage));
    CareerFixture fixture(c.game);
    const std::vector<int> pauses = Pauses(fixture, c.level, c.damage);
    ASSERT_GE(pauses.size(), 8u);
    const std::set<int> seen(pauses.begin(), pauses.end());
    for (int p : seen) EXPECT_TRUE(c.allowed.count(p)) << p;
    if (!c.fixed) {
      EXPECT_GT(seen.size(), 2u);
    }
  }
}

// When the player presses keys during an attack, and whether the punch lands.
TEST(AttackCycle, OnlyTheLastKeyAfterTheFootstepDefends) {
  enum When { kFootstep, kPunch, kPunchThenLetterInSwing, kPunchThenShiftInSwing };
  const struct {
    When when;
    std::int16_t hit;
  } cases[] = {
      {kFootstep, 1},  // forgotten: the latch is cleared when the footstep ends
      {kPunch, 0},
      {kPunchThenLetterInSwing, 1},  // the latch holds the last key only
      {kPunchThenShiftInSwing, 1},
  };
  for (const char* game : {"korlu", "vennor"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(game) + " case " + std::to_string(c.when));
      CareerFixture fixture(game);
      Responder player([&](Responder& r, const Moment& m) {
        const career::Chord right = career::PunchOf(m.type).defence;
        if (m.kind == Moment::kFootstep && c.when == kFootstep) r.Press(m.at + 50, right);
        if (m.kind == Moment::kPunch && c.when != kFootstep) r.Press(m.at + 50, right);
        if (m.kind == Moment::kSwing && c.when == kPunchThenLetterInSwing) r.PressKey(m.at + 10, vk::Letter('A'), 0);
        if (m.kind == Moment::kSwing && c.when == kPunchThenShiftInSwing)
          r.PressKey(m.at + 10, vk::kShift, mask::kShift);
      });
      std::vector<std::int16_t> hits;
      RunBout(fixture,
              AttackSeries(
                  1, 5,
                  [&](BoutHarness& h) {
                    hits.push_back(h->GHitFlag);
                    h->GDamage = 0;
                  },
                  &player),
              "", 600000, 3, {&player});
      EXPECT_EQ(hits, std::vector<std::int16_t>(5, c.hit));
    }
  }
}

TEST(AttackCycle, KorluChordCutsThePunchAndEndsTheReactionWindow) {
  const struct {
    std::int16_t level;
    int window;
  } cases[] = {{1, 2000}, {3, 1500}, {4, 1500}, {5, 1250}, {7, 1000}, {8, 750}, {9, 500}};
  for (const auto& c : cases) {
    for (bool chord : {true, false}) {
      SCOPED_TRACE("level " + std::to_string(c.level) + (chord ? " chord" : " no chord"));
      CareerFixture fixture("korlu");
      Responder player(chord ? Defend(100) : Responder::Policy{});
      const SimRun run =
          RunBout(fixture, AttackSeries(c.level, 3, [](BoutHarness& h) { h->GDamage = 0; }), "", 600000, 1, {&player});
      for (const AttackTrace& a : Attacks(run)) {
        if (chord) {
          EXPECT_EQ(a.punch_stop, a.punch_at + 100);
          EXPECT_EQ(a.swing_at, a.punch_at + 100);
        } else {
          EXPECT_FALSE(a.punch_stop);
          EXPECT_EQ(a.swing_at, a.punch_at + PunchLength(a) + c.window + 1);
        }
      }
    }
  }
}

TEST(AttackCycle, VennorFirstWindowAlwaysRunsItsFullLength) {
  const struct {
    std::int16_t level;
    int window;  // 268 - 18 x level
  } cases[] = {{1, 250}, {4, 196}, {8, 124}};
  for (const auto& c : cases) {
    for (bool chord : {true, false}) {
      SCOPED_TRACE("level " + std::to_string(c.level) + (chord ? " chord" : " no chord"));
      CareerFixture fixture("vennor");
      Responder player(chord ? Defend(50) : Responder::Policy{});
      std::vector<std::int16_t> windows;
      const SimRun run = RunBout(fixture,
                                 AttackSeries(c.level, 3,
                                              [&](BoutHarness& h) {
                                                windows.push_back(h->GReactionWindow);
                                                h->GDamage = 0;
                                              }),
                                 "", 600000, 1, {&player});
      EXPECT_EQ(windows, std::vector<std::int16_t>(3, static_cast<std::int16_t>(c.window)));
      for (const AttackTrace& a : Attacks(run)) {
        // A chord silences the punch at once, yet the window runs on; then the
        // punch is cut off in any case, and a latched chord ends the second window.
        EXPECT_EQ(a.punch_stop, a.punch_at + (chord ? 50 : c.window + 1));
        EXPECT_EQ(a.swing_at, a.punch_at + c.window + 1 + (chord ? 0 : c.window + 1));
      }
    }
  }
}

// Every punch type sounds as the tables say: footstep side, punch sound and
// pitch, the sweep to its side, and the swing moving in; and the bot's ear
// tells each type from those sounds alone.
TEST(AttackCycle, EachPunchTypeSoundsAsItsTableSays) {
  const struct {
    const char* game;
    std::int16_t level;
    std::string swing;
    std::vector<int> left_steps;
  } cases[] = {
      {"korlu", 2, "swing75.wav", {-1500, -1350, -1200, -1050, -900, -750, -600, -450, -300}},
      {"korlu", 5, "swing50.wav", {-1500, -1300, -1100, -900, -700, -500, -300}},
      {"korlu", 8, "swing25.wav", {-1500, -1200, -900, -600, -300}},
      {"vennor", 3, "swing50.wav", {-1500, -1200, -900, -600, -300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " level " + std::to_string(c.level));
    CareerFixture fixture(c.game);
    const bool vennor = fixture.game() == "vennor";
    Responder player(Defend());
    std::vector<int> drawn;
    const SimRun run = RunBout(fixture,
                               AttackSeries(
                                   c.level, 40,
                                   [&](BoutHarness& h) {
                                     drawn.push_back(h->GPunchType);
                                     EXPECT_EQ(h->GAttackSide, career::PunchOf(h->GPunchType).side);
                                   },
                                   &player),
                               "", 3'600'000, 5, {&player});
    const std::vector<AttackTrace> attacks = Attacks(run);
    ASSERT_EQ(attacks.size(), drawn.size());
    EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), 9u);
    for (std::size_t i = 0; i < attacks.size(); ++i) {
      const AttackTrace& a = attacks[i];
      const career::Punch& t = career::PunchOf(drawn[i]);
      SCOPED_TRACE("type " + std::to_string(drawn[i]));
      EXPECT_EQ(player.punches().at(i).heard, drawn[i]);
      EXPECT_EQ(a.punch, t.sound);
      EXPECT_EQ(a.punch_hz, t.body ? std::optional<int>(14000) : std::nullopt);
      const int side = t.side == career::kRightSide ? -1 : 1;
      if (t.side == career::kCentre) {
        // The uppercut: footstep, punch and swing all in the centre.
        EXPECT_FALSE(a.step_pan);
        EXPECT_TRUE(a.punch_pans.empty());
        EXPECT_TRUE(a.swing_pans.empty());
        EXPECT_EQ(a.swing, vennor ? "swing25.wav" : c.swing);
        if (vennor) {
          EXPECT_EQ(a.answer_at, a.swing_at + 214 + 1);  // PlayFor the window at level 3, not stopped
          EXPECT_FALSE(a.swing_stop);
        }
        continue;
      }
      EXPECT_EQ(a.step_pan, -1000 * side);
      ASSERT_EQ(a.punch_pans.size(), 1801u);
      EXPECT_EQ(a.punch_pans.front(), 800 * side);
      EXPECT_EQ(a.punch_pans.back(), -1000 * side);
      EXPECT_EQ(a.swing, c.swing);
      std::vector<int> steps = c.left_steps;
      for (int& p : steps) p *= side;
      EXPECT_EQ(a.swing_pans, steps);
      // The swing starts 50 ms after its first position and goes on while the pan moves.
      ASSERT_FALSE(a.swing_plays.empty());
      EXPECT_EQ(a.swing_plays.front(), a.swing_at + 51);
      // vennor cuts the swing off once its window has passed: already at its last position.
      if (vennor) {
        EXPECT_EQ(a.swing_stop, a.swing_plays.back());
      }
    }
  }
}

// The round's time is tested once per pass: an attack begun in time is played
// in full, and the break follows at the next pass.
TEST(BoutLoop, RoundEndsAtTheFirstPassPastItsLength) {
  CareerFixture fixture("vennor");
  Responder player(Defend());
  const SimRun run = RunBout(fixture,
                             [&](BoutHarness& h) {
                               h.Prepare(1);
                               h.BoutLoop();
                             },
                             "", 70000, 2, {&player});
  const auto bell = run.FindLoad("bell.wav", "GCue");
  const auto break_bell = run.FindLoad("bell.wav", "GBell");
  ASSERT_TRUE(bell && break_bell);
  const Tick round_start = run.events[*bell].time + kTone;
  const std::vector<AttackTrace> attacks = Attacks(run);
  ASSERT_FALSE(attacks.empty());
  EXPECT_LT(attacks.back().step_at, round_start + 60000);
  EXPECT_GT(run.events[*break_bell].time, round_start + 60000);
  // The last attack ran to its end: its counter window and the 250 ms after it.
  EXPECT_EQ(attacks.back().after.at(0).file, "defense.wav");
  EXPECT_GE(run.events[*break_bell].time, attacks.back().after[0].at + kTone + 251 + 101);
}

}  // namespace
}  // namespace ringcall::testing
