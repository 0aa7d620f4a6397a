#pragma once
// Running one program on the virtual host, as the tests and `simulate` do.
#include <ostream>
#include <string>
#include <vector>

#include "runtime/hosts/virtual/key_script.h"
#include "runtime/hosts/virtual/virtual_host.h"
#include "runtime/program.h"

namespace ringcall {

// Something that listens to the trace as it happens and may press keys: the
// key script's load triggers, or a bot that plays by ear.
class SimulationAgent : public TraceObserver {
 public:
  virtual void Attach(VirtualHost& host) { host_ = &host; }
  // Called once the run is over, however it ended (a report may be written here).
  virtual void Finish() {}

 protected:
  VirtualHost* host_ = nullptr;
};

// Presses the keys of the key script's `on load` lines.
class LoadTriggerAgent : public SimulationAgent {
 public:
  explicit LoadTriggerAgent(std::vector<LoadTrigger> triggers)
      : triggers_(std::move(triggers)), fired_(triggers_.size(), false) {}
  void OnTrace(const TraceEvent& event) override;

 private:
  std::vector<LoadTrigger> triggers_;
  std::vector<bool> fired_;
};

struct SimulationOptions {
  VirtualHostOptions host;
  KeyScript keys;
  std::ostream* trace = nullptr;         // trace lines, if wanted
  std::vector<SimulationAgent*> agents;  // not owned
};

enum class SimulationOutcome { kEnded, kTimedOut, kFailed };

struct SimulationResult {
  SimulationOutcome outcome = SimulationOutcome::kFailed;
  int exit_status = 1;  // 0 ended through EndProgram, 3 timed out, 1 failed
  std::string failure;  // the one-line report of a failure
  Tick end_time = 0;    // virtual ms at the end
};

SimulationResult Simulate(ProgramFactory make, const SimulationOptions& options);

}  // namespace ringcall
