/*
 * Fills one folder with a tone for each sound in the game's catalogue, and simulates the game from
 * a second folder that holds its save file. A test may call WriteSave before Run and ReadSave
 * after it; one fixture's runs share both folders.
 */
#include "tests/career/career_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "apps/programs.h"
#include "tests/support/child_process.h"

namespace ringcall::testing {

CareerFixture::CareerFixture(const std::string& game, int default_ms, const std::map<std::string, int>& lengths)
    : game_(game) {
  const ProgramInfo* program = FindProgram(game);
  if (program == nullptr) throw std::invalid_argument("unknown game " + game);
  for (const std::string& name : program->sounds()) {
    // The catalogue drives the lookup, so a name found only in `lengths` adds no tone.
    const auto it = lengths.find(name);
    sounds_.AddTone(name, ToneSpec{.ms = it == lengths.end() ? default_ms : it->second});
  }
}

std::string CareerFixture::SavePath() const { return work_dir_.PathOf(game_ + ".com"); }

void CareerFixture::WriteSave(const std::string& content) const {
  // Opening truncates an earlier save, and binary mode keeps "\r\n" exactly as given.
  std::ofstream out(SavePath(), std::ios::binary);
  out << content;
}

std::optional<std::string> CareerFixture::ReadSave() const {
  if (!std::filesystem::exists(SavePath())) return std::nullopt;
  return ReadAll(SavePath());
}

CareerRun CareerFixture::Run(const std::string& keys, Tick max_ms, std::uint64_t seed,
                             std::vector<SimulationAgent*> agents) const {
  const std::filesystem::path before = std::filesystem::current_path();
  // The current directory belongs to the whole process, so both the normal and the throwing exit
  // restore it.
  std::filesystem::current_path(work_dir_.path());
  CareerRun run;
  WarningCollector warnings(run.warnings);
  agents.push_back(&warnings);
  try {
    // Assigns only the SimRun base, leaving `run.warnings` untouched.
    static_cast<SimRun&>(run) = RunSim(SimSetup{.program = game_,
                                                .folder = sounds_.path(),
                                                .keys = keys,
                                                .seed = seed,
                                                .max_ms = max_ms,
                                                .agents = std::move(agents)});
  } catch (...) {
    std::filesystem::current_path(before);
    throw;
  }
  std::filesystem::current_path(before);
  return run;
}

}  // namespace ringcall::testing
