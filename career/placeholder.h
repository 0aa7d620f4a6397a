#pragma once
#include <memory>
#include <string>
#include <vector>

#include "runtime/program.h"

namespace ringcall::career {

// Not built yet: each stops at once with a clear report.
std::unique_ptr<Program> MakeKorlu(Runtime& runtime);
std::unique_ptr<Program> MakeVennor(Runtime& runtime);
std::vector<std::string> KorluSounds();
std::vector<std::string> VennorSounds();

}  // namespace ringcall::career
