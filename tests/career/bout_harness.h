#pragma once
// Runs single steps of a career bout from a chosen state, on the virtual host:
// a test sets the level and the counts, then calls the steps it wants to hear.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "career/attack_tables.h"
#include "career/career_bot.h"
#include "career/career_game.h"
#include "tests/career/career_fixture.h"

namespace ringcall::testing {

// How long the fixture's sounds play: a 200 ms tone at 22050 Hz ends in the
// mixer's 201st ms at its own rate, and in the 316th at 14000 Hz.
constexpr int kTone = 201;
constexpr int kBodyTone = 316;

// The career game with its protected part opened for the harness: the state
// and the single steps of a bout.
class SteppedGame final : public career::CareerGame {
 public:
  using CareerGame::CareerGame;
  using CareerGame::state;
  using CareerGame::FillRuleset;
  using CareerGame::ResetBout;
  using CareerGame::CareerLoop;
  using CareerGame::BoutLoop;
  using CareerGame::StartRound;
  using CareerGame::AttackCycle;
  using CareerGame::ResolveDefence;
  using CareerGame::TakeHit;
  using CareerGame::TryCounter;
  using CareerGame::KnockdownAndRise;
  using CareerGame::RoundBreak;
  using CareerGame::LastRoundBell;
  using CareerGame::BoutOver;
  using CareerGame::EndBout;
  using CareerGame::BoutResult;
  using CareerGame::OptionsMenu;
  using CareerGame::GCrowdRight;
  using CareerGame::GCrowdLeft;
  using CareerGame::GKeyCode;
  using CareerGame::GShift;
  using CareerGame::Reseed;
  using CareerGame::GetTickCount;
  using CareerGame::StereoPair;
};

class BoutHarness {
 public:
  explicit BoutHarness(SteppedGame& game) : g_(game) {}

  // The game's state, to set before a step and read after it.
  career::GameState& game() { return g_.state(); }
  career::GameState* operator->() { return &g_.state(); }

  // What the frame and the bout introduction leave behind: the tables filled,
  // the level set, the counts at 0, the crowd looping; vennor with 1-minute rounds.
  void Prepare(std::int16_t level);

  void BoutLoop() { g_.BoutLoop(); }
  void StartRound() { g_.StartRound(); }
  void AttackCycle() { g_.AttackCycle(); }
  void ResolveDefence() { g_.ResolveDefence(); }
  void TakeHit() { g_.TakeHit(); }
  void TryCounter() { g_.TryCounter(); }
  void KnockdownAndRise(career::Floored floored) { g_.KnockdownAndRise(floored); }
  void RoundBreak() { g_.RoundBreak(); }
  void LastRoundBell() { g_.LastRoundBell(); }
  bool BoutOver() const { return g_.BoutOver(); }
  void EndBout() { g_.EndBout(); }
  void BoutResult() { g_.BoutResult(); }
  void OptionsMenu() { g_.OptionsMenu(); }
  // The frame's loop of bouts, from the level set.
  void CareerLoop() { g_.CareerLoop(); }
  void ResetBout() { g_.ResetBout(); }

  Tick Now() { return g_.GetTickCount(); }
  // The key latch.
  std::int16_t key_code() const { return g_.GKeyCode; }
  std::int16_t shift() const { return g_.GShift; }
  // Latches a key as the key handler would.
  void Latch(std::int16_t code, std::int16_t mask) {
    g_.GKeyCode = code;
    g_.GShift = mask;
  }

 private:
  SteppedGame& g_;
};

using BoutScenario = std::function<void(BoutHarness&)>;

// A moment of a bout that a player may answer with keys.
struct Moment {
  enum Kind { kFootstep, kPunch, kSwing, kCounterWindow, kRoundBreak };
  Kind kind;
  Tick at;
  int type;  // the punch type: as heard at kPunch; at the other moments as the game drew it
};

// A test player: hears the bout as the bot does and answers each moment by
// its policy. Watching the game, it also knows the type already at the
// footstep, and it notes which type it heard at each punch.
class Responder : public career::BoutListener {
 public:
  using Policy = std::function<void(Responder&, const Moment&)>;
  explicit Responder(Policy policy) : policy_(std::move(policy)) {}

  void Watch(const career::GameState& game) { game_ = &game; }
  using career::BoutListener::Press;
  using career::BoutListener::PressKey;

  struct Punch {
    int heard = 0;
    int drawn = 0;
    Tick at = 0;
  };
  const std::vector<Punch>& punches() const { return punches_; }

 protected:
  void OnFootstep(Tick at) override { Answer(Moment::kFootstep, at); }
  void OnPunch(int type, Tick at) override {
    punches_.push_back({type, Drawn(), at});
    if (policy_) policy_(*this, Moment{Moment::kPunch, at, type});
  }
  void OnSwing(Tick at) override { Answer(Moment::kSwing, at); }
  void OnCounterWindow(Tick at) override { Answer(Moment::kCounterWindow, at); }
  void OnRoundBreak(Tick at) override { Answer(Moment::kRoundBreak, at); }

 private:
  int Drawn() const { return game_ != nullptr ? game_->GPunchType : 0; }
  void Answer(Moment::Kind kind, Tick at) {
    if (policy_) policy_(*this, Moment{kind, at, Drawn()});
  }

  Policy policy_;
  const career::GameState* game_ = nullptr;
  std::vector<Punch> punches_;
};

// Policies: the right defence `delay` ms into the punch; and with it the
// right counter `delay` ms into the counter window.
Responder::Policy Defend(int delay = 60);
Responder::Policy DefendAndCounter(int delay = 60);

// A round started at `level` and `attacks` attack cycles in it, `after_each`
// called after each cycle (to read the game, or to clear the damage so that no
// knockdown cuts the series short). A `watcher` watches the game from the start.
BoutScenario AttackSeries(std::int16_t level, int attacks, const BoutScenario& after_each,
                          Responder* watcher = nullptr);

// One attack as the trace shows it, from its footstep to the next footstep.
struct AttackTrace {
  Tick step_at = 0;
  std::optional<int> step_pan;
  std::string punch;
  std::optional<int> punch_hz;
  Tick punch_at = 0;
  std::vector<int> punch_pans;  // the sweep
  std::optional<Tick> punch_stop;
  std::string swing;
  Tick swing_at = 0;
  std::vector<int> swing_pans;
  std::vector<Tick> swing_plays;
  std::optional<Tick> swing_stop;
  std::string answer;  // the first sound after the swing: block, miss or hit
  Tick answer_at = 0;
  struct Load {
    std::string file;
    Tick at = 0;
  };
  std::vector<Load> after;  // every later load on GCue before the next footstep
};
std::vector<AttackTrace> Attacks(const SimRun& run);

// Runs `scenario` in `fixture`'s game (and its folders) on the virtual host,
// with the key script `keys` and the extra agents; the program ends when the
// scenario returns.
SimRun RunBout(CareerFixture& fixture, const BoutScenario& scenario, const std::string& keys = "",
               Tick max_ms = 600'000, std::uint64_t seed = 1, std::vector<SimulationAgent*> agents = {});

}  // namespace ringcall::testing
