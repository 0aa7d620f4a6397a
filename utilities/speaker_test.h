#pragma once
// duophon: the left, centre and right speakers in turn, then the program ends.
#include <memory>
#include <string>
#include <vector>

#include "runtime/program.h"

namespace ringcall::utilities {

std::unique_ptr<Program> MakeSpeakerTest(Runtime& runtime);
std::vector<std::string> SpeakerTestSounds();

}  // namespace ringcall::utilities
