#pragma once
// Runs a program on the virtual host and keeps its trace for the test to read.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/hosts/virtual/simulation.h"
#include "runtime/trace.h"

namespace ringcall::testing {

// One trace event, owning its strings.
struct Event {
  Tick time = 0;
  TraceEvent::Kind kind = TraceEvent::Kind::kEnd;
  std::string channel;
  std::string text;
  int value = 0;
  int mask = 0;
  std::string line;  // as `simulate --trace` writes it

  bool Is(TraceEvent::Kind k, std::string_view ch = {}) const { return kind == k && (ch.empty() || channel == ch); }
  bool IsLoad(std::string_view ch, std::string_view file) const {
    return kind == TraceEvent::Kind::kLoad && (ch.empty() || channel == ch) && text == file;
  }
};

// Keeps every trace event of a run, as it happens.
class TraceRecorder : public SimulationAgent {
 public:
  explicit TraceRecorder(std::vector<Event>& out) : out_(out) {}
  void OnTrace(const TraceEvent& e) override;

 private:
  std::vector<Event>& out_;
};

// Keeps the notes the program wrote with Warn, once the run is over.
class WarningCollector : public SimulationAgent {
 public:
  explicit WarningCollector(std::vector<std::string>& out) : out_(out) {}
  void OnTrace(const TraceEvent&) override {}
  void Finish() override { out_ = host_->warnings(); }

 private:
  std::vector<std::string>& out_;
};

struct SimRun {
  SimulationResult result;
  std::vector<Event> events;

  // Index of the first event at or after `from` that `match` accepts; nullopt if none.
  std::optional<std::size_t> Find(const std::function<bool(const Event&)>& match, std::size_t from = 0) const;
  // The first load of `file` (into channel `ch`, when given) at or after `from`.
  std::optional<std::size_t> FindLoad(std::string_view file, std::string_view ch = {}, std::size_t from = 0) const;
  // Files loaded, in order (into channel `ch`, when given).
  std::vector<std::string> Loads(std::string_view ch = {}) const;
  // Every trace line joined with newlines.
  std::string Text() const;
  // The trace lines of the events `keep` accepts (all of them by default).
  std::vector<std::string> Lines(const std::function<bool(const Event&)>& keep = {}) const;
  // The times of the events `match` accepts.
  std::vector<Tick> Times(const std::function<bool(const Event&)>& match) const;
};

struct SimSetup {
  std::string program;
  std::string folder;
  std::string keys;  // key script text
  std::uint64_t seed = 1;
  Tick max_ms = 3'600'000;
  std::vector<SimulationAgent*> agents;
  std::string settings{};  // the player's settings file; none if empty
  std::string wav{};       // render the run into this file, if set
};

SimRun RunSim(const SimSetup& setup);

}  // namespace ringcall::testing
