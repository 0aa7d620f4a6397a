/*
 * Builds the career game for either ruleset and lists the sound files each can load. Both games
 * are the same CareerGame class, told apart only by the Ruleset passed in. AllSounds asks each
 * part of the engine for its names under that ruleset, adds the player keys' sounds and merges
 * them into one sorted list.
 */
#include <algorithm>

#include "career/career_game.h"

namespace ringcall::career {

CareerGame::CareerGame(Runtime& runtime, const Ruleset& rules) : Program(runtime), rules_(rules) {
  // Otherwise both stay empty, so code must check this flag before dereferencing GVoice or
  // GFinalBell.
  if (rules_.own_voice_channels) {
    GVoice.emplace(runtime.sound(), "GVoice");
    GFinalBell.emplace(runtime.sound(), "GFinalBell");
  }
}

std::unique_ptr<Program> MakeKorlu(Runtime& runtime) { return std::make_unique<CareerGame>(runtime, KorluRules()); }
std::unique_ptr<Program> MakeVennor(Runtime& runtime) { return std::make_unique<CareerGame>(runtime, VennorRules()); }

namespace {
std::vector<std::string> AllSounds(const Ruleset& rules) {
  std::vector<std::string> names;
  for (auto part : {FrameSounds, IntroductionSounds, BoutSounds, ResultSounds}) {
    std::vector<std::string> more = part(rules);
    names.insert(names.end(), more.begin(), more.end());
  }
  const std::vector<std::string> player_keys = PlayerKeySounds(rules.program);
  names.insert(names.end(), player_keys.begin(), player_keys.end());
  // std::unique removes only neighbouring duplicates, so the sort has to come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}
}  // namespace

std::vector<std::string> CareerBackgroundSounds() {
  return {"introduction.wav", "crowd.wav", "endcrowdloop.wav", "endsong.wav"};
}

std::vector<std::string> KorluSounds() { return AllSounds(KorluRules()); }
std::vector<std::string> VennorSounds() { return AllSounds(VennorRules()); }

}  // namespace ringcall::career
