// Not built yet: the program frame, title, career start and Ctrl+X.
#include "career/career_game.h"
#include "runtime/failure.h"

namespace ringcall::career {

void CareerGame::Run() { throw ProgramFailure(std::string(rules_.program) + " is not built yet"); }
void CareerGame::OnKey(KeyDown key) {
  GKeyCode = key.code;
  GShift = key.mask;
}
void CareerGame::OuterLoop() {}
void CareerGame::TitleSequence() {}
void CareerGame::CareerStart() {}
void CareerGame::CareerLoop() {}
void CareerGame::AnnounceCareer() {}
void CareerGame::Farewell() {}

std::vector<std::string> FrameSounds(const Ruleset&) { return {}; }

}  // namespace ringcall::career
