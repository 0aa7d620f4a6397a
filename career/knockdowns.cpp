// Not built yet: knockdowns, counts and the end of a bout.
#include "career/career_game.h"

namespace ringcall::career {

void CareerGame::KnockdownAndRise(Floored) {}
void CareerGame::RoundBreak() {}
void CareerGame::LastRoundBell() {}
bool CareerGame::BoutOver() const { return true; }
void CareerGame::EndBout() {}

}  // namespace ringcall::career
