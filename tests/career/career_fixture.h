#pragma once
// A program folder holding every sound a career game can load, as tones, and
// a current directory of its own for the save files.
#include <map>
#include <string>
#include <vector>

#include "tests/support/sim_run.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {

// A simulated run of a career game, with the notes it wrote with Warn.
struct CareerRun : SimRun {
  std::vector<std::string> warnings;
};

class CareerFixture {
 public:
  // `game` is "korlu" or "vennor". Every sound of the game's catalogue is a
  // tone of `default_ms`; `lengths` overrides single files ("bell.wav" -> 300).
  explicit CareerFixture(const std::string& game, int default_ms = 200, const std::map<std::string, int>& lengths = {});
  CareerFixture(const CareerFixture&) = delete;
  CareerFixture& operator=(const CareerFixture&) = delete;

  const std::string& game() const { return game_; }
  SoundFolder& sounds() { return sounds_; }
  // The current directory while a run is simulated (the save file lives here).
  const std::string& work_dir() const { return work_dir_.path(); }
  std::string SavePath() const;
  // Writes the save file with exactly `content`.
  void WriteSave(const std::string& content) const;
  // The save file's bytes, or nullopt when there is none.
  std::optional<std::string> ReadSave() const;

  // Runs the game with `keys`, from inside the work folder.
  CareerRun Run(const std::string& keys, Tick max_ms = 600'000, std::uint64_t seed = 1,
                std::vector<SimulationAgent*> agents = {}) const;

 private:
  std::string game_;
  SoundFolder sounds_;
  TempFolder work_dir_;
};

}  // namespace ringcall::testing
