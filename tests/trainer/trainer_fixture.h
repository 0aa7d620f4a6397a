#pragma once
// A program folder holding every sound the trainer can load, as tones of known
// length, and helpers that read a run's trace the way the tests compare it.
#include <map>
#include <string>
#include <vector>

#include "tests/support/sim_run.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {

class TrainerFixture {
 public:
  // Every sound of the trainer's catalogue is a tone of `default_ms`;
  // `lengths` overrides single files ("intro1.wav" -> 5000).
  explicit TrainerFixture(int default_ms = 200, const std::map<std::string, int>& lengths = {});

  const SoundFolder& sounds() const { return sounds_; }

  SimRun Run(const std::string& keys, Tick max_ms = 60'000, std::uint64_t seed = 1,
             std::vector<SimulationAgent*> agents = {}) const;

 private:
  SoundFolder sounds_;
};

// The events from index `from` up to (not including) `to` as trace lines
// without their times, leaving out the keys. The pans one sweep sets on a
// channel in one go become one line: "GEffect pan 800..-1000 (1801)".
std::vector<std::string> Actions(const SimRun& run, std::size_t from = 0, std::size_t to = SIZE_MAX);

// The time of the nth (from 0) load of `file` into `channel`; -1 if there is none.
Tick LoadTime(const SimRun& run, const std::string& file, const std::string& channel = {}, int nth = 0);

// How many times `file` was loaded (into `channel`, when given).
int LoadCount(const SimRun& run, const std::string& file, const std::string& channel = {});

// The index of the nth (from 0) load of `file` (into `channel`, when given);
// SIZE_MAX if there is none.
std::size_t LoadIndex(const SimRun& run, const std::string& file, const std::string& channel = {}, int nth = 0);

// The index of the first key-down event at or after virtual time `at`; SIZE_MAX if none.
std::size_t KeyIndex(const SimRun& run, Tick at);

}  // namespace ringcall::testing
