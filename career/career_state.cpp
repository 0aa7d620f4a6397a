// The per-level tables, the reset between bouts and the save file.
#include <string>

#include "career/career_game.h"
#include "runtime/failure.h"

namespace ringcall::career {

// The word and sound tables copy views, not text, so the ruleset's strings must outlive the game.
void CareerGame::FillRuleset() {
  KnockoutThreshold = rules_.knockout_threshold;
  HitDamage = rules_.hit_damage;
  KnockdownRecovery = rules_.knockdown_recovery;
  LaughSound = rules_.laugh_sound;
  LevelWord = rules_.level_word;
  MinuteKey = rules_.minute_key;
  MinuteWord = rules_.minute_word;
}

// GRoundStart, GStandRatio and the attack's fields are not cleared here and keep their last
// values.
void CareerGame::ResetBout() {
  GLanded = 0;
  GDamage = 0;
  GRound = 0;
}

SaveRead CareerGame::ReadSaveFile() {
  const std::string file(rules_.save_file);
  const SaveFileContent content = ReadSaveFileAt(rules_, file);
  switch (content.status) {
    case SaveRead::kLoaded:
      GLevel = content.career.level;
      // GRoundLength still has to be worked out by the caller: for 2 saved minutes CareerStart
      // sets 120000 ms.
      if (rules_.player_chooses_round_length) GRoundMinutes = content.career.minutes;
      break;
    case SaveRead::kBad: Warn(UnusedSaveWarning(file, content)); break;
    case SaveRead::kMissing: break;
  }
  return content.status;
}

void CareerGame::CheckLevel(std::string_view when) const {
  // GLevel starts at 0, so a career whose level was never set is stopped here too.
  if (GLevel >= 1 && GLevel <= rules_.championship) return;
  throw ProgramFailure(std::string(rules_.program) + " has no level " + std::to_string(GLevel) +
                       " (its levels are 1 to " + std::to_string(rules_.championship) + "), so it cannot " +
                       std::string(when) + ". The career stops here; the save file is unchanged.");
}

bool CareerGame::WriteSaveFile() {
  // This must precede the write: it throws on a bad level, and its message promises an unchanged
  // save file.
  CheckLevel("save the career");
  const std::string file(rules_.save_file);
  const std::string error = ReplaceFile(file, SaveFileText(rules_, SavedCareer{GLevel, GRoundMinutes}));
  // An empty string from ReplaceFile means success; otherwise it holds the reason quoted in the
  // warning.
  if (error.empty()) return true;
  Warn("The career could not be saved: " + error + ". The save file " + file + " is unchanged.", true);
  return false;
}

}  // namespace ringcall::career
