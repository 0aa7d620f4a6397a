/*
 * Loads a sound and leaves its timing and skipping to PlayFor.
 */
#include "career/career_game.h"

namespace ringcall::career {

void CareerGame::HoldCue(SoundChannel& channel, std::string_view name, int ms, const Skip& skip) {
  LoadSound(channel, name);
  PlayFor(channel, ms, skip);
}

}  // namespace ringcall::career
