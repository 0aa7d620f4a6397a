/*
 * Runs one program on a virtual host and sums up how the run ended. The script's keys are queued
 * and the agents attached before the program starts, so that even its first load reaches them. The
 * load triggers answer trace events by queueing more keys on the same host.
 */
#include "runtime/hosts/virtual/simulation.h"

#include <stdexcept>

namespace ringcall {

void LoadTriggerAgent::OnTrace(const TraceEvent& event) {
  if (event.kind != TraceEvent::Kind::kLoad || host_ == nullptr) return;
  for (std::size_t i = 0; i < triggers_.size(); ++i) {
    const LoadTrigger& t = triggers_[i];
    // `fired_` runs parallel to `triggers_`, so a `once` trigger is spent without being removed.
    if (t.sound != event.text || (t.once && fired_[i])) continue;
    fired_[i] = true;
    // Timed from the load itself: a load at 2000 with a delay of 300 presses at 2300.
    for (const KeyDown& k : t.keys) host_->ScheduleKey(event.time + t.delay, k);
  }
}

SimulationResult Simulate(ProgramFactory make, const SimulationOptions& options) {
  SimulationResult result;
  VirtualHost host(options.host);
  host.SetTraceOutput(options.trace);
  for (const TimedKey& k : options.keys.keys) {
    if (k.pause_ms > 0) {
      host.SchedulePause(k.at, k.pause_ms);
    } else {
      host.ScheduleKey(k.at, k.key);
    }
  }
  LoadTriggerAgent triggers(options.keys.triggers);
  triggers.Attach(host);
  host.AddObserver(&triggers);
  for (SimulationAgent* agent : options.agents) {
    agent->Attach(host);
    host.AddObserver(agent);
  }
  try {
    result.exit_status = RunProgram(host, make);
    result.outcome = result.exit_status == 0 ? SimulationOutcome::kEnded : SimulationOutcome::kFailed;
    result.failure = host.failure();
  } catch (const SimulationTimedOut&) {
    result.outcome = SimulationOutcome::kTimedOut;
    result.exit_status = 3;
    if (options.trace != nullptr) *options.trace << host.Now() << " timeout\n";
  }
  // Taken before the agents finish, so their reports cannot affect it.
  result.end_time = host.Now();
  for (SimulationAgent* agent : options.agents) agent->Finish();
  try {
    // Closing may throw, and a recording that could not be completed turns even a successful run
    // into a failed one.
    host.FinishRecording();
  } catch (const std::exception& e) {
    result.outcome = SimulationOutcome::kFailed;
    result.exit_status = 1;
    result.failure = e.what();
    if (options.host.errors != nullptr) *options.host.errors << e.what() << '\n';
  }
  return result;
}

}  // namespace ringcall
