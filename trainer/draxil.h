#pragma once
// draxil, the boxing trainer: a guided introduction, the punch scan and the
// punch drills.
#include <memory>
#include <string>
#include <vector>

#include "career/bot_options.h"
#include "runtime/hosts/virtual/simulation.h"
#include "runtime/program.h"

namespace ringcall::trainer {

std::unique_ptr<Program> MakeDraxil(Runtime& runtime);
// Every sound file the trainer can load, sorted, each once.
std::vector<std::string> DraxilSounds();
// The simulator's drill bot (and its report), as `options` ask.
std::vector<std::unique_ptr<SimulationAgent>> MakeDraxilAgents(const BotOptions& options);

}  // namespace ringcall::trainer
