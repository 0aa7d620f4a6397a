#pragma once
// A player for the drills who plays by ear: it hears each punch in the trace
// (its sound, its pitch and the side its sweep leaves it on), and answers with
// the defence chord, and in the counter window with the counter chord, each
// with the probability of its skill. Questions and prompts are left to the key
// script.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "career/bot_options.h"
#include "runtime/hosts/virtual/simulation.h"
#include "runtime/random_source.h"
#include "trainer/trainer_tables.h"

namespace ringcall::trainer {

class DrillBot final : public SimulationAgent {
 public:
  // What the bot pressed and what the trainer answered.
  struct Tally {
    int punches = 0;         // drill punches heard
    int defence_chords = 0;  // defence chords pressed
    int good_defences = 0;   // blocks and misses
    int counter_chords = 0;  // counter chords pressed
    int hits = 0;            // counters that landed
    int landed = 0;          // punches that landed on the player
  };

  explicit DrillBot(const BotOptions& options);

  void OnTrace(const TraceEvent& event) override;
  // Writes the report, when one was asked for.
  void Finish() override;

  const Tally& tally() const { return tally_; }

 private:
  // A punch being heard: what is known of it so far.
  struct Heard {
    Tick start = 0;
    std::string sound;
    int pitch = 0;
    int pans = 0;
  };

  void OnPan(const TraceEvent& event);
  void Answer(int type);
  // Presses the chord (modifier key first, as a player holds it) at `at`.
  void Press(Tick at, std::int16_t key, std::int16_t mask);
  bool Draw(double probability);

  BotOptions options_;
  RandomSource random_;
  bool in_drill_ = false;
  std::optional<Heard> heard_;
  int last_type_ = 0;  // the punch whose counter window may open next
  Tally tally_;
};

}  // namespace ringcall::trainer
