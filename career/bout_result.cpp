// Not built yet: the result announcements, the conquest and the options menu.
#include "career/career_game.h"

namespace ringcall::career {

void CareerGame::BoutResult() { ++GLevel; }

std::vector<std::string> ResultSounds(const Ruleset&) { return {}; }

}  // namespace ringcall::career
