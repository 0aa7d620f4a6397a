/*
 * Keeps one constant table that both functions read, so listing the programs and finding one by
 * name always agree.
 */
#include "apps/programs.h"

#include <array>

#include "career/career_bot.h"
#include "career/career_game.h"
#include "trainer/draxil.h"
#include "utilities/sound_browser.h"
#include "utilities/speaker_test.h"

namespace ringcall {

namespace {
// The last two rows leave out the agents, which then default to nullptr; test that field before
// calling it.
const std::array<ProgramInfo, 5> kPrograms{{
    {"korlu", career::MakeKorlu, career::KorluSounds, career::KorluAgents},
    {"vennor", career::MakeVennor, career::VennorSounds, career::VennorAgents},
    {"draxil", trainer::MakeDraxil, trainer::DraxilSounds, trainer::MakeDraxilAgents},
    {"korlusounds", utilities::MakeSoundBrowser, utilities::SoundBrowserSounds},
    {"duophon", utilities::MakeSpeakerTest, utilities::SpeakerTestSounds},
}};
}  // namespace

std::span<const ProgramInfo> AllPrograms() { return kPrograms; }

const ProgramInfo* FindProgram(std::string_view name) {
  for (const ProgramInfo& p : kPrograms) {
    // The match is exact and case-sensitive; the pointer leads into the static table, so callers
    // must not free it.
    if (p.name == name) return &p;
  }
  return nullptr;
}

}  // namespace ringcall
