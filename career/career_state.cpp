// Not built yet: the tables, the reset between bouts and the save file.
#include "career/career_game.h"

namespace ringcall::career {

void CareerGame::FillRuleset() {}
void CareerGame::ResetBout() {}
void CareerGame::ReadSaveFile() {}
void CareerGame::WriteSaveFile() {}

}  // namespace ringcall::career
