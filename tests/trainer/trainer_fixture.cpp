/*
 * Fills a folder with one tone for each sound the program lists, runs the simulated program on a
 * key script, and reduces the trace to what tests compare. The folder is filled only in the
 * constructor and Run is const, so one fixture serves many runs. The index helpers supply bounds
 * for Actions: their SIZE_MAX gives an empty list as a start, and the whole rest of the trace as
 * an end.
 */
#include "tests/trainer/trainer_fixture.h"

#include <algorithm>

#include "apps/programs.h"

namespace ringcall::testing {

TrainerFixture::TrainerFixture(int default_ms, const std::map<std::string, int>& lengths) {
  // The program's own list decides which files exist, so a name in `lengths` that is not on it has
  // no effect.
  for (const std::string& name : FindProgram("draxil")->sounds()) {
    const auto it = lengths.find(name);
    sounds_.AddTone(name, ToneSpec{.ms = it == lengths.end() ? default_ms : it->second});
  }
}

SimRun TrainerFixture::Run(const std::string& keys, Tick max_ms, std::uint64_t seed,
                           std::vector<SimulationAgent*> agents) const {
  return RunSim(SimSetup{.program = "draxil",
                         .folder = sounds_.path(),
                         .keys = keys,
                         .seed = seed,
                         .max_ms = max_ms,
                         .agents = std::move(agents)});
}

std::vector<std::string> Actions(const SimRun& run, std::size_t from, std::size_t to) {
  std::vector<std::string> out;
  to = std::min(to, run.events.size());
  for (std::size_t i = from; i < to; ++i) {
    const Event& e = run.events[i];
    if (e.kind == TraceEvent::Kind::kKey) continue;
    if (e.kind == TraceEvent::Kind::kPan) {
      // A sweep: the pans set on one channel in one go.
      std::size_t last = i;
      // Only adjacent pans at one tick merge; a key or other event between them starts a new line.
      // From 800 to -1000, last - i + 1 is 1801.
      while (last + 1 < to && run.events[last + 1].Is(TraceEvent::Kind::kPan, e.channel) &&
             run.events[last + 1].time == e.time) {
        ++last;
      }
      std::string line = e.channel + " pan " + std::to_string(e.value);
      if (last > i) {
        line += ".." + std::to_string(run.events[last].value) + " (" + std::to_string(last - i + 1) + ")";
      }
      out.push_back(line);
      i = last;
      continue;
    }
    out.push_back(e.line.substr(e.line.find(' ') + 1));
  }
  return out;
}

Tick LoadTime(const SimRun& run, const std::string& file, const std::string& channel, int nth) {
  for (const Event& e : run.events) {
    // The && order matters: nth drops only on a matching load.
    if (e.IsLoad(channel, file) && nth-- == 0) return e.time;
  }
  return -1;
}

int LoadCount(const SimRun& run, const std::string& file, const std::string& channel) {
  int n = 0;
  for (const Event& e : run.events) n += e.IsLoad(channel, file) ? 1 : 0;
  return n;
}

std::size_t LoadIndex(const SimRun& run, const std::string& file, const std::string& channel, int nth) {
  for (std::size_t i = 0; i < run.events.size(); ++i) {
    if (run.events[i].IsLoad(channel, file) && nth-- == 0) return i;
  }
  return SIZE_MAX;
}

std::size_t KeyIndex(const SimRun& run, Tick at) {
  for (std::size_t i = 0; i < run.events.size(); ++i) {
    if (run.events[i].Is(TraceEvent::Kind::kKey) && run.events[i].time >= at) return i;
  }
  return SIZE_MAX;
}

}  // namespace ringcall::testing
