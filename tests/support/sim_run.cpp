/*
 * Runs a named program in the simulation and keeps its trace as a list of events that tests can
 * search. RunSim gives a TraceRecorder a reference to the result's own list, so events land there
 * while Simulate runs. The query methods then scan that list in order and leave it unchanged.
 */
#include "tests/support/sim_run.h"

#include <stdexcept>

#include "apps/programs.h"

namespace ringcall::testing {

void TraceRecorder::OnTrace(const TraceEvent& e) {
  // The strings are copied and the line is formatted at once, so the stored event depends on
  // nothing from the caller after this returns.
  out_.push_back(
      Event{e.time, e.kind, std::string(e.channel), std::string(e.text), e.value, e.mask, FormatTraceLine(e)});
}

// To step through several matches, pass the last index plus one as `from`; a start past the end
// gives nullopt.
std::optional<std::size_t> SimRun::Find(const std::function<bool(const Event&)>& match, std::size_t from) const {
  for (std::size_t i = from; i < events.size(); ++i) {
    if (match(events[i])) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> SimRun::FindLoad(std::string_view file, std::string_view ch, std::size_t from) const {
  // IsLoad takes the channel before the file, the reverse of this method's order.
  return Find([&](const Event& e) { return e.IsLoad(ch, file); }, from);
}

std::vector<std::string> SimRun::Loads(std::string_view ch) const {
  std::vector<std::string> out;
  for (const Event& e : events) {
    if (e.kind == TraceEvent::Kind::kLoad && (ch.empty() || e.channel == ch)) out.push_back(e.text);
  }
  return out;
}

std::vector<std::string> SimRun::Lines(const std::function<bool(const Event&)>& keep) const {
  std::vector<std::string> lines;
  for (const Event& e : events) {
    // Calling an empty std::function throws, so the default filter has to be tested for first.
    if (!keep || keep(e)) lines.push_back(e.line);
  }
  return lines;
}

std::vector<Tick> SimRun::Times(const std::function<bool(const Event&)>& match) const {
  std::vector<Tick> times;
  for (const Event& e : events) {
    if (match(e)) times.push_back(e.time);
  }
  return times;
}

std::string SimRun::Text() const {
  std::string text;
  for (const Event& e : events) text += e.line + '\n';
  return text;
}

SimRun RunSim(const SimSetup& setup) {
  const ProgramInfo* program = FindProgram(setup.program);
  if (program == nullptr) throw std::invalid_argument("unknown program " + setup.program);
  SimRun run;
  // Holds a reference to `run.events`, so both must stay in place until Simulate returns.
  TraceRecorder recorder(run.events);
  SimulationOptions options;
  options.host.folder = setup.folder;
  options.host.seed = setup.seed;
  options.host.max_ms = setup.max_ms;
  options.host.settings_path = setup.settings;
  options.host.wav_path = setup.wav;
  options.keys = ParseKeyScript(setup.keys);
  options.agents = setup.agents;
  // The recorder goes ahead of the test's own agents in this copy of the list; the one in `setup`
  // is not altered.
  options.agents.insert(options.agents.begin(), &recorder);
  run.result = Simulate(program->make, options);
  return run;
}

}  // namespace ringcall::testing
