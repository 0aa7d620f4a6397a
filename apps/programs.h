#pragma once
// The five programs by name, for the simulator and the tests.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "career/bot_options.h"
#include "runtime/hosts/virtual/simulation.h"
#include "runtime/program.h"

namespace ringcall {

// The simulator's bots and reports for a program: agents that listen to the trace.
using AgentFactory = std::vector<std::unique_ptr<SimulationAgent>> (*)(const BotOptions& options);

struct ProgramInfo {
  std::string_view name;
  ProgramFactory make;
  std::vector<std::string> (*sounds)();  // every sound file the program can load
  AgentFactory agents = nullptr;         // nullptr: no bot for this program
};

std::span<const ProgramInfo> AllPrograms();
// The program called `name`, or nullptr.
const ProgramInfo* FindProgram(std::string_view name);

}  // namespace ringcall
