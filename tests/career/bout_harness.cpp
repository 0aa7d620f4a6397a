/*
 * Runs a test's scenario as the body of a simulated program and turns the recorded trace into data
 * that tests can check. RunBout stores the rules and scenario in file-level pointers, starts the
 * simulator, and the factory builds a program whose Run hands the scenario a harness around a real
 * game. Scenarios call Prepare before driving bout steps, and AttackSeries packages that order.
 * The Responder policies supply timed key presses, while Attacks reads the finished event list
 * afterwards.
 */
#include "tests/career/bout_harness.h"

#include <filesystem>

#include "career/ruleset.h"

namespace ringcall::testing {

namespace {

// The program the simulator runs: a career game whose load script is the scenario.
class HarnessProgram final : public Program {
 public:
  HarnessProgram(Runtime& runtime, const career::Ruleset& rules, const BoutScenario& scenario)
      : Program(runtime), game_(runtime, rules), scenario_(scenario) {}

  int BufferFlags() const override { return game_.BufferFlags(); }
  void OnKey(KeyDown key) override { game_.OnKey(key); }
  void Run() override {
    BoutHarness harness(game_);
    scenario_(harness);
    // Reached once the scenario returns, so a run lasts as long as the scenario unless the
    // simulator stops it first.
    EndProgram();
  }

 private:
  SteppedGame game_;
  // Held by reference: the caller's scenario has to outlive the simulation.
  const BoutScenario& scenario_;
};

// The factory is a plain function: the run's game and scenario wait here.
const career::Ruleset* g_rules = nullptr;
// Set only for the duration of a run, so two runs cannot overlap or nest.
const BoutScenario* g_scenario = nullptr;

std::unique_ptr<Program> MakeHarnessProgram(Runtime& runtime) {
  return std::make_unique<HarnessProgram>(runtime, *g_rules, *g_scenario);
}

}  // namespace

void BoutHarness::Prepare(std::int16_t level) {
  g_.FillRuleset();
  g_.ResetBout();
  g_.state().GLevel = level;
  g_.Reseed();  // as every pass of the bout loop does: each run's seed gives its own draws
  // No prompt is played here, so the length the player would choose is fixed at one minute.
  if (g_.rules().player_chooses_round_length) {
    g_.state().GRoundMinutes = 1;
    g_.state().GRoundLength = career::kMinuteMs;
  }
  PairOptions crowd;
  crowd.gap_ms = 1;
  crowd.loop = true;
  g_.StereoPair(g_.GCrowdRight, g_.GCrowdLeft, "crowd.wav", crowd);
}

// The press is timed from the moment itself: with a delay of 100, a punch at 5000 is answered at
// 5100.
Responder::Policy Defend(int delay) {
  return [delay](Responder& r, const Moment& m) {
    if (m.kind == Moment::kPunch) r.Press(m.at + delay, career::PunchOf(m.type).defence);
  };
}

Responder::Policy DefendAndCounter(int delay) {
  return [delay](Responder& r, const Moment& m) {
    const career::Punch& p = career::PunchOf(m.type);
    if (m.kind == Moment::kPunch) r.Press(m.at + delay, p.defence);
    // Timed from the window's opening, not from the punch, so the same delay applies afresh to
    // each press.
    if (m.kind == Moment::kCounterWindow) r.Press(m.at + delay, p.counter);
  };
}

std::vector<AttackTrace> Attacks(const SimRun& run) {
  using Kind = TraceEvent::Kind;
  std::vector<AttackTrace> attacks;
  // Starting in kAfter is harmless, since events before the first step.wav are skipped while the
  // list is empty.
  enum { kStep, kPunch, kSwing, kAfter } stage = kAfter;
  for (const Event& e : run.events) {
    if (e.IsLoad("GCue", "step.wav")) {
      attacks.emplace_back();
      attacks.back().step_at = e.time;
      stage = kStep;
      continue;
    }
    if (attacks.empty()) continue;
    AttackTrace& a = attacks.back();
    if (stage == kStep && e.channel == "GCue") {
      if (e.kind == Kind::kPan) a.step_pan = e.value;
      if (e.kind == Kind::kLoad) a.punch = e.text;
      if (e.kind == Kind::kFrequency) a.punch_hz = e.value;
      // The step's own start also arrives in this stage; only a start after another sound was
      // loaded marks the punch.
      if (e.kind == Kind::kPlayOnce && !a.punch.empty()) {
        a.punch_at = e.time;
        stage = kPunch;
      }
    } else if (stage == kPunch && e.channel == "GCue") {
      if (e.kind == Kind::kPan) a.punch_pans.push_back(e.value);
      // Keeps the first stop only, whereas swing_stop below ends up with the last one seen before
      // the answer.
      if (e.kind == Kind::kStop && !a.punch_stop) a.punch_stop = e.time;
    } else if (stage != kAfter && e.channel == "GEcho") {
      if (e.kind == Kind::kLoad) {
        a.swing = e.text;
        a.swing_at = e.time;
        stage = kSwing;
      }
      if (e.kind == Kind::kPan) a.swing_pans.push_back(e.value);
      if (e.kind == Kind::kPlayOnce) a.swing_plays.push_back(e.time);
      if (e.kind == Kind::kStop) a.swing_stop = e.time;
    } else if (stage == kSwing && e.kind == Kind::kLoad && e.channel == "GCue") {
      a.answer = e.text;
      a.answer_at = e.time;
      stage = kAfter;
    } else if (stage == kAfter && e.kind == Kind::kLoad && e.channel == "GCue") {
      a.after.push_back({e.text, e.time});
    }
  }
  return attacks;
}

BoutScenario AttackSeries(std::int16_t level, int attacks, const BoutScenario& after_each, Responder* watcher) {
  // Copies after_each into the returned scenario, but watcher stays a bare pointer and must live
  // until the run ends.
  return [=](BoutHarness& h) {
    if (watcher != nullptr) watcher->Watch(h.game());
    h.Prepare(level);
    h.StartRound();
    for (int i = 0; i < attacks; ++i) {
      h.AttackCycle();
      after_each(h);
    }
  };
}

SimRun RunBout(CareerFixture& fixture, const BoutScenario& scenario, const std::string& keys, Tick max_ms,
               std::uint64_t seed, std::vector<SimulationAgent*> agents) {
  g_rules = fixture.game() == "korlu" ? &career::KorluRules() : &career::VennorRules();
  g_scenario = &scenario;
  SimRun run;
  TraceRecorder recorder(run.events);
  SimulationOptions options;
  options.host.folder = fixture.sounds().path();
  options.host.seed = seed;
  options.host.max_ms = max_ms;
  options.keys = ParseKeyScript(keys);
  options.agents = std::move(agents);
  // The recorder goes ahead of the caller's agents in the list.
  options.agents.insert(options.agents.begin(), &recorder);

  // The working directory belongs to the whole process, so it is restored on both the normal and
  // the throwing path; otherwise later tests would resolve relative paths in this fixture's
  // folder.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(fixture.work_dir());
  try {
    run.result = Simulate(MakeHarnessProgram, options);
  } catch (...) {
    std::filesystem::current_path(before);
    throw;
  }
  std::filesystem::current_path(before);
  g_scenario = nullptr;
  return run;
}

}  // namespace ringcall::testing
