#pragma once
// Players and listeners for simulated career bouts. They hear what a blind
// player hears, and nothing more: the trace of sounds as they are loaded,
// panned, pitched and started. From the footstep's side, the punch sound and
// its pitch they tell the punch type, as a player learns to.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "career/bot_options.h"
#include "career/ruleset.h"
#include "runtime/hosts/virtual/simulation.h"
#include "runtime/random_source.h"

namespace ringcall::career {

struct Chord;

// Follows the bout by ear and calls its hooks when something happens that a
// player answers with keys.
class BoutListener : public SimulationAgent {
 public:
  void OnTrace(const TraceEvent& event) override;

 protected:
  // The footstep before a punch was loaded at `at`.
  virtual void OnFootstep(Tick /*at*/) {}
  // A punch of `type` (1..9) started at `at`.
  virtual void OnPunch(int /*type*/, Tick /*at*/) {}
  // The counter window after a defence opened at `at` ("defense.wav" started).
  virtual void OnCounterWindow(Tick /*at*/) {}
  // The round break's prompt "continue.wav" started at `at`.
  virtual void OnRoundBreak(Tick /*at*/) {}
  // The opponent's swing was loaded at `at`.
  virtual void OnSwing(Tick /*at*/) {}

  // Presses a chord at `at`: the modifier key, then the key with the modifier held.
  void Press(Tick at, const Chord& chord);
  void PressKey(Tick at, std::int16_t code, std::int16_t mask);

  // The punch type heard last (0 before the first).
  int last_type() const { return last_type_; }

 private:
  enum class Stage { kIdle, kFootstep, kPunchLoaded, kDefence };
  Stage stage_ = Stage::kIdle;
  std::int16_t side_ = 0;  // kLeftSide, kRightSide or kCentre
  std::string sound_;      // the punch sound loaded after the footstep
  bool body_ = false;
  int last_type_ = 0;
};

// The player of `simulate --bot`: defends with probability `skill` (else
// presses a wrong chord), counters with probability `counter_skill`, and ends
// every round break with a key. Draws only from its own generator.
class CareerBot : public BoutListener {
 public:
  explicit CareerBot(const BotOptions& options);

 protected:
  void OnPunch(int type, Tick at) override;
  void OnCounterWindow(Tick at) override;
  void OnRoundBreak(Tick at) override;

 private:
  bool Chance(double p) { return p > 0 && random_.RandomUnit() < p; }

  double skill_;
  double counter_skill_;
  int delay_ms_;
  RandomSource random_;
};

// One summary line per bout, derived from the trace alone, written when the
// run is over: to `path`, or to stderr when `path` is "-".
//   game=korlu level=1 rounds=2 end=knockout result=won landed=6 hits=0 damage=0
// end is knockout or distance (the last bell); result is won or lost for the
// player; an interrupted bout reads end=unfinished result=none.
class BoutReporter : public SimulationAgent {
 public:
  BoutReporter(const Ruleset& rules, std::string path);
  void OnTrace(const TraceEvent& event) override;
  void Finish() override;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  struct Bout {
    int level = 0;
    bool awaiting_level = false;
    int rounds = 0;
    bool knockout = false;
    int landed = 0;
    int hits = 0;
  };
  void Close(const char* end, const char* result);

  const Ruleset& rules_;
  std::string path_;
  std::unique_ptr<Bout> bout_;
  std::vector<std::string> lines_;
};

// The simulator's agents for each game: the bot when --bot is given, the
// reporter when --report is.
std::vector<std::unique_ptr<SimulationAgent>> KorluAgents(const BotOptions& options);
std::vector<std::unique_ptr<SimulationAgent>> VennorAgents(const BotOptions& options);

}  // namespace ringcall::career
