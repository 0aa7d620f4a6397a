// Not built yet: defence, counter and scoring.
#include "career/career_game.h"

namespace ringcall::career {

void CareerGame::ResolveDefence() {}
void CareerGame::TakeHit() {}
void CareerGame::TryCounter() {}
void CareerGame::CrowdCheer(int) {}

}  // namespace ringcall::career
