#pragma once
#include <memory>
#include <string>
#include <vector>

#include "runtime/program.h"

namespace ringcall::trainer {

// Not built yet: stops at once with a clear report.
std::unique_ptr<Program> MakeDraxil(Runtime& runtime);
std::vector<std::string> DraxilSounds();

}  // namespace ringcall::trainer
