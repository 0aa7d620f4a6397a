// PLACEHOLDER until the bout itself is built: after the introduction the game
// waits here, pumping events, until the player leaves with Ctrl+X.
#include "career/career_game.h"

namespace ringcall::career {

void CareerGame::BoutLoop() {
  for (;;) WaitForKey(KeyTest{});
}
void CareerGame::StartRound() {}
void CareerGame::AttackCycle() {}

std::vector<std::string> BoutSounds(const Ruleset&) { return {}; }

}  // namespace ringcall::career
