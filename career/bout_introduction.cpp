// Not built yet: the bout introduction.
#include "career/career_game.h"

namespace ringcall::career {

void CareerGame::BoutIntroduction() {}

std::vector<std::string> IntroductionSounds(const Ruleset&) { return {}; }

}  // namespace ringcall::career
